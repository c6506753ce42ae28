/*
 * Holds the flasher's built-in words in two constant tables: message texts by BurnixText value and
 * window captions by component name. A message row gives the enumerator, the section and key in a
 * language file, the start-up text, then the text for a missing key. The last two differ for Title
 * and Equipment, so a loaded file without those keys still changes what is shown. The SharedTexts
 * rows take their wording from common code and supply only the enumerator here. BurnixTexts starts
 * from the message table, while the captions are reached through two free functions.
 */
#include "flasher/core/BurnixTexts.h"

namespace {

using T = BurnixText;

// clang-format off
const std::array<BurnixTextEntry, static_cast<size_t>(T::Count)> kTable{{
    {T::Title,           "Burnix", "Title",           kBurnixTitle,                     u"TPMS 固件刷机"},
    {T::ConnTo,          "Burnix", "ConnTo",          u"连接到",                        u"连接到"},
    {T::NoFound,         "Burnix", "NoFound",         u"未发现",                        u"未发现"},
    {T::Equipment,       "Burnix", "Equipment",       u"TPMS刷机设备 ",                 u"TPMS刷机设备:"},
    {T::TranFirmware,    "Burnix", "TranFirmware",    u"下发固件",                      u"下发固件"},
    {T::CheckFirmware,   "Burnix", "CheckFirmware",   u"校验固件",                      u"校验固件"},
    {T::Flashtxt,        "Burnix", "Flashtxt",        u"刷机",                          u"刷机"},
    {T::FailTxt,         "Burnix", "FailTxt",         u"失败",                          u"失败"},
    {T::FinishTxt,       "Burnix", "FinishTxt",       u"完成",                          u"完成"},
    {T::SuccessTxt,      "Burnix", "SuccessTxt",      u"成功",                          u"成功"},
    {T::FlashFail,       "Burnix", "FlashFail",       u"刷机故障！故障代码：",          u"刷机故障！故障代码："},
    {T::DataForErr,      "Burnix", "DataForErr",      u"第 %s 行数据格式不正确",        u"第 %s 行数据格式不正确"},
    {T::CheckCode,       "Burnix", "CheckCode",       u"检验码:",                       u"检验码:"},
    {T::DataReadComp,    "Burnix", "DataReadComp",    u"数据读取完成，共 %s 行数据;",   u"数据读取完成，共 %s 行数据;"},
    {T::ConnDevBef,      "Burnix", "ConnDevBef",      u"请先连接TPMS刷机设备后再刷机",  u"请先连接TPMS刷机设备后再刷机"},
    {T::SelFirmware,     "Burnix", "SelFirmware",     u"请选择合适的固件文件",          u"请选择合适的固件文件"},
    {T::OpenFirmware,    "Burnix", "OpenFirmware",    u"打开固件：",                    u"打开固件："},
    {T::NoFoundFirmware, "Burnix", "NoFoundFirmware", u"固件未发现：",                  u"固件未发现："},
    {T::Refreshing,      "Burnix", "Refreshing",      u"正在刷机,不能更换固件文件！",   u"正在刷机,不能更换固件文件！"},
    SharedTexts::resFileMiss(T::ResFileMiss),
    SharedTexts::resFileInva(T::ResFileInva),
    {T::FirmIncomplete,  "Burnix", "FirmIncomplete",  u"固件不完整：共 %s 行数据，应为 %s 行", u"固件不完整：共 %s 行数据，应为 %s 行"},
    {T::InvalidID,       "Burnix", "InvalidID",       u"设备ID无效：",                  u"设备ID无效："},
    {T::JournalFail,     "Burnix", "JournalFail",     u"刷机记录无法写入：",            u"刷机记录无法写入："},
    {T::LoadFirmBef,     "Burnix", "LoadFirmBef",     u"请先载入固件后再刷机",          u"请先载入固件后再刷机"},
    {T::NoFirmLoaded,    "Burnix", "NoFirmLoaded",    u"未载入固件",                    u"未载入固件"},
    {T::LastSensor,      "Burnix", "LastSensor",      u"已刷入 ID：%s（%s）",           u"已刷入 ID：%s（%s）"},
    {T::PortsTried,      "Burnix", "PortsTried",      u"已试端口：",                    u"已试端口："},
    {T::PortNoAnswer,    "Burnix", "PortNoAnswer",    u"无应答",                        u"无应答"},
    {T::PortBadAnswer,   "Burnix", "PortBadAnswer",   u"应答错误",                      u"应答错误"},
    {T::NextSensor,      "Burnix", "NextSensor",      u"[%s/%s] 按回车刷下一个传感器",  u"[%s/%s] 按回车刷下一个传感器"},
    {T::VehicleTxt,      "Burnix", "VehicleTxt",      u"车型：",                        u"车型："},
    {T::DeviceLost,      "Burnix", "DeviceLost",      u"设备已断开，下次操作时重新连接", u"设备已断开，下次操作时重新连接"},
    SharedTexts::codePageTxt(T::CodePageTxt),
    {T::HexCharTxt,      "Burnix", "HexCharTxt",      u"十六进制字符串中有非法字符",    u"十六进制字符串中有非法字符"},
    {T::IdHexLongTxt,    "Burnix", "IdHexLongTxt",    u"“%s” 超过 8 位十六进制数字",    u"“%s” 超过 8 位十六进制数字"},
    {T::IdNotIntTxt,     "Burnix", "IdNotIntTxt",     u"“%s” 不是有效的整数",           u"“%s” 不是有效的整数"},
    {T::AllFilesTxt,     "Burnix", "AllFilesTxt",     u"所有文件",                      u"所有文件"},
    {T::CommOpenTxt,     "Burnix", "CommOpenTxt",     u"打开 %s 端口错误",              u"打开 %s 端口错误"},
    {T::CommNameTxt,     "Burnix", "CommNameTxt",     u"定义端口名 %s 错误",            u"定义端口名 %s 错误"},
    {T::CommBufferTxt,   "Burnix", "CommBufferTxt",   u"不能建立 %s 缓冲区",            u"不能建立 %s 缓冲区"},
    {T::CommThreadTxt,   "Burnix", "CommThreadTxt",   u"不能创建端口的读写线程",        u"不能创建端口的读写线程"},
    {T::HelpTxt,         "Burnix", "HelpTxt",         u"帮助",                          u"帮助"},
    {T::HelpMissingTxt,  "Burnix", "HelpMissingTxt",  u"帮助文件未找到：%s",            u"帮助文件未找到：%s"},
    SharedTexts::wheelNamesTxt(T::WheelNamesTxt),
    SharedTexts::jobCardTitleTxt(T::JobCardTitleTxt),
    SharedTexts::jobCardFieldsTxt(T::JobCardFieldsTxt),
    SharedTexts::jobCardOkTxt(T::JobCardOkTxt),
    SharedTexts::jobCardPrintTxt(T::JobCardPrintTxt),
    SharedTexts::jobCardPdfTxt(T::JobCardPdfTxt),
    SharedTexts::jobCardNameTxt(T::JobCardNameTxt),
    SharedTexts::jobCardFailTxt(T::JobCardFailTxt),
}};

// The names are the keys by which a caption is looked up, so a name changed here no longer matches
// its control. The five empty captions belong to controls that are filled at run time and must
// stay empty, since that is what marks them. The size is written out here and in the accessor's
// return type: a new row needs both raised, and a row too many does not compile.
const std::array<BurnixControlCaption, 25> kCaptions{{
    {"LabTitle",           u"TPMS 固件刷机"},
    {"GBSelectFir",        u"1、选择固件文件"},
    {"RL_FileName",        u""},
    {"RL_FirmwareFile",    u""},
    {"RBB_SelectFirmware", u"选择固件"},
    {"GBDevID",            u"2、设置设备ID"},
    {"RE_OLDUID",          u""},
    {"LabOldID",           u"初始码："},
    {"LabNewID",           u"新 ID号："},
    {"RBB_Generate",       u"生成 ID"},
    {"RCB_UIDType",        u"Hex格式"},
    {"RCB_AutoGen",        u"自动生成"},
    {"LabWheel",           u"轮位："},
    {"RBB_JobCard",        u"打印作业单"},
    {"GBFlash",            u"3、刷机操作"},
    {"RBB_ConnCom",        u"连接设备"},
    {"RBB_AutoProgram",    u"自动刷机"},
    {"RBB_CheckLib",       u"校库"},
    {"RBB_Program",        u"刷机"},
    {"RCB_AutoProgram",    u"自动"},
    {"RBB_Write32B",       u"下发"},
    {"SPanDataSend",       u"数据下发"},
    {"SPanFlashProgress",  u"刷机进度"},
    {"LabEMail",           u""},
    {"LabWelcome",         u""},
}};
// clang-format on

} // namespace

// Hands out the table itself, not a copy; it lives as long as the program, so callers may keep
// references to its rows.
const std::array<BurnixControlCaption, 25> &burnixControlCaptions()
{
    return kCaptions;
}

// Goes through the captions from the top and returns the first whose name is equal, letter case
// included: "LabWheel" finds its caption, "labwheel" finds none.
QString burnixControlCaption(const QString &name)
{
    for (const BurnixControlCaption &c : kCaptions) {
        if (name == QLatin1String(c.name))
            return QString::fromUtf16(c.caption);
    }
    // An unknown name looks the same to isEmpty() as a run-time control: RL_FileName has an empty
    // caption and also gives an empty string.
    return {};
}

// The rows stand in the order of the enumerators, and the length comes from BurnixText::Count. A
// new text therefore needs its enumerator before Count and its row at the same place; an
// enumerator added without a row still compiles and leaves an empty entry at the end.
const std::array<BurnixTextEntry, static_cast<size_t>(BurnixText::Count)> &burnixTextTable()
{
    return kTable;
}

// Starts from the table above with no language applied. BurnixLanguage::LanguageSearch relies on
// this: it assigns a fresh BurnixTexts to drop the language in force before it looks for another.
BurnixTexts::BurnixTexts() : TextTable<BurnixText>(kTable) {}

// Picks the title, field, wheel and "ok" texts out of this object at the time of the call, so
// labels taken earlier do not follow a later change of language.
JobCard::Labels BurnixTexts::jobCardLabels() const
{
    return JobCards::labels(*this, BurnixText::JobCardTitleTxt, BurnixText::JobCardFieldsTxt,
                            BurnixText::WheelNamesTxt, BurnixText::JobCardOkTxt);
}
