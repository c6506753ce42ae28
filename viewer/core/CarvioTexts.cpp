#include "viewer/core/CarvioTexts.h"

#include <QByteArrayView>

namespace {

using T = CarvioText;

// clang-format off
const std::array<CarvioTextEntry, static_cast<size_t>(T::Count)> kTable{{
    {T::Title,       "Carvio", "Title",      u"TPMS查询系统", u"TPMS 查询系统"},
    {T::CreatDBTxt,  "Carvio", "CreatDBTxt", u"数据库创建失败！请关闭所有查询后再执行数据整理。",
                                             u"数据库创建失败！请关闭所有查询后再执行数据整理。"},
    SharedTexts::resFileMiss(T::ResFileMiss),
    // The same key a second time: a file that sets Title gives both windows one
    // caption, and the main window finds the search window by it.
    {T::SearchTitle, "Carvio", "Title",      u"数据检索查询", u"数据检索查询"},
    {T::TitleHint,   "Carvio", "TitleHint",  u"请进入菜单[车型库]中进行[整理资料]后,再打开数据检索[查询]",
                                             u"请进入菜单[车型库]中进行[整理资料]后,再打开数据检索[查询]"},
    {T::WriteTxt,    "Carvio", "WriteTxt",   u"写入", u"写入"},
    {T::IDTxt,       "Carvio", "IDTxt",      u"序号", u"序号"},
    SharedTexts::resFileInva(T::ResFileInva),
    // The database is never written in the clear: without its password the
    // build does not start.
    {T::NoPasswordTxt, "Carvio", "NoPasswordTxt", u"Carvio.ini 中没有设置资料库密码 DbPassword，无法整理资料。",
                                                  u"Carvio.ini 中没有设置资料库密码 DbPassword，无法整理资料。"},
    // The status panes of a sheet's loading and of the database build; the
    // last one follows a file name.
    {T::LoadingTxt,  "Carvio", "LoadingTxt",  u"数据加载中.....", u"数据加载中....."},
    {T::LoadFileTxt, "Carvio", "LoadFileTxt", u"文件打开加载数据", u"文件打开加载数据"},
    {T::LoadDataTxt, "Carvio", "LoadDataTxt", u"表数据加载中...", u"表数据加载中..."},
    // Beside them during the build: the sheet being loaded, of how many.
    {T::SheetOfTxt,  "Carvio", "SheetOfTxt",  u"第 %s 个表，共 %s 个", u"第 %s 个表，共 %s 个"},
    // Catalogue names that read in no way: the paths follow, one a line.
    {T::NameUnreadTxt, "Carvio", "NameUnreadTxt", u"以下文件夹或表格的名称无法识别（既非 UTF-8 也非本机代码页），未列出：",
                                                  u"以下文件夹或表格的名称无法识别（既非 UTF-8 也非本机代码页），未列出："},
    // The database build beside the old catalogue, and the search's answers.
    // A build that did not finish says what happened, then what is left (the
    // old catalogue, or none), then the system's words.
    {T::BuildFailedTxt,    "Carvio", "BuildFailedTxt",    u"数据整理失败。", u"数据整理失败。"},
    {T::BuildStoppedTxt,   "Carvio", "BuildStoppedTxt",   u"数据整理已中断。", u"数据整理已中断。"},
    {T::OldDbKeptTxt,      "Carvio", "OldDbKeptTxt",      u"原资料库保持不变，仍可查询。",
                                                          u"原资料库保持不变，仍可查询。"},
    {T::NoDbMadeTxt,       "Carvio", "NoDbMadeTxt",       u"未生成资料库。", u"未生成资料库。"},
    {T::BuildRunningTxt,   "Carvio", "BuildRunningTxt",   u"资料库正在整理中，请等整理完成后再试。",
                                                          u"资料库正在整理中，请等整理完成后再试。"},
    // The status bar after a build that put its catalogue in place (%s: its
    // rows), the count early: a narrow pane cuts the end.
    {T::BuildDoneTxt,      "Carvio", "BuildDoneTxt",      u"资料库：%s 条记录（已整理）",
                                                          u"资料库：%s 条记录（已整理）"},
    {T::DbPasswordTxt,     "Carvio", "DbPasswordTxt",
                           u"Carvio.ini 中的资料库密码 DbPassword 打不开资料库：密码不符，或文件不是本程序生成的资料库。",
                           u"Carvio.ini 中的资料库密码 DbPassword 打不开资料库：密码不符，或文件不是本程序生成的资料库。"},
    // %s: the most bytes a keyword may have.
    {T::KeywordTooLongTxt, "Carvio", "KeywordTooLongTxt", u"查询关键字过长：最多 %s 字节（UTF-8）。",
                                                          u"查询关键字过长：最多 %s 字节（UTF-8）。"},
    // The hand-off to Burnix: a Burnix that cannot start, or ends at once with an
    // error. The firmware name, Burnix's file and the reason (the system's
    // word, or one of the two texts after it).
    {T::HandOffFailTxt,  "Carvio", "HandOffFailTxt",  u"无法把固件 %s 交给刷机程序 %s：%s",
                                                      u"无法把固件 %s 交给刷机程序 %s：%s"},
    {T::HandOffExitTxt,  "Carvio", "HandOffExitTxt",  u"刷机程序启动后即退出，退出码 %s",
                                                      u"刷机程序启动后即退出，退出码 %s"},
    {T::HandOffCrashTxt, "Carvio", "HandOffCrashTxt", u"刷机程序启动后异常终止",
                                                      u"刷机程序启动后异常终止"},
    SharedTexts::codePageTxt(T::CodePageTxt),
    // The status bar's word when the welcome page's web engine cannot start
    // and the page shows in the plain rich-text browser; %s: the engine's
    // helper program that is missing.
    {T::WebEngineRootTxt,   "Carvio", "WebEngineRootTxt",
                            u"以 root 身份运行时网页引擎的沙箱无法启动：欢迎页以简易方式显示（不运行脚本）。以普通用户运行 Carvio 可显示完整页面。",
                            u"以 root 身份运行时网页引擎的沙箱无法启动：欢迎页以简易方式显示（不运行脚本）。以普通用户运行 Carvio 可显示完整页面。"},
    {T::WebEngineHelperTxt, "Carvio", "WebEngineHelperTxt",
                            u"找不到网页引擎的辅助程序 %s：欢迎页以简易方式显示（不运行脚本）。",
                            u"找不到网页引擎的辅助程序 %s：欢迎页以简易方式显示（不运行脚本）。"},
    // Ctrl+End in a search result not read to its end: the rows read so far.
    {T::ReadRestTxt, "Carvio", "ReadRestTxt", u"正在读取其余的查询结果：已读 %s 行",
                                              u"正在读取其余的查询结果：已读 %s 行"},
    {T::CancelTxt,   "Carvio", "CancelTxt",   u"取消", u"取消"},
    // The About window's caption; a Carvio.dat that is no readable PNG: its
    // path and the reader's words.
    {T::AboutTitleTxt,   "Carvio", "AboutTitleTxt",   u"关于 Carvio", u"关于 Carvio"},
    {T::AboutPictureTxt, "Carvio", "AboutPictureTxt", u"“%s” 不是可读的 PNG 图片：%s",
                                                      u"“%s” 不是可读的 PNG 图片：%s"},
    // The search window while a search runs, and when it has ended: the rows
    // found; the keyword that nothing was found for and the captions of the
    // conditions it was searched in, joined by the list separator. Then while
    // the keyword box or the ticks say something other than the result shown.
    {T::SearchingTxt, "Carvio", "SearchingTxt", u"正在搜索…", u"正在搜索…"},
    {T::FoundTxt,     "Carvio", "FoundTxt",     u"共 %s 条", u"共 %s 条"},
    {T::NotFoundTxt,  "Carvio", "NotFoundTxt",  u"没有找到“%s”（查询条件：%s）", u"没有找到“%s”（查询条件：%s）"},
    {T::ListSepTxt,   "Carvio", "ListSepTxt",   u"、", u"、"},
    {T::NotSearchedTxt, "Carvio", "NotSearchedTxt", u"尚未查询：按回车键查询", u"尚未查询：按回车键查询"},
    {T::NoFirmwareTxt, "Carvio", "NoFirmwareTxt", u"无固件", u"无固件"},
    {T::CheckingFirmwareTxt, "Carvio", "CheckingFirmwareTxt", u"正在查找固件…", u"正在查找固件…"},
    // The journal window: its caption; its column captions, cut at every ","
    // (time, vehicle, firmware, check code, identifier, result); the filter's
    // label; today's count (programmed, failed); the export button; the line
    // shown without a journal; a journal that cannot be read (%s: the
    // reason) and an export that failed (the file, the system's reason).
    {T::JournalTitleTxt,      "Carvio", "JournalTitleTxt",      u"操作记录", u"操作记录"},
    {T::JournalColumnsTxt,    "Carvio", "JournalColumnsTxt",    u"时间,车型,轮位,固件,校验码,ID号,结果",
                                                                u"时间,车型,轮位,固件,校验码,ID号,结果"},
    {T::JournalFilterTxt,     "Carvio", "JournalFilterTxt",     u"筛选（ID号、固件、车型、日期）：",
                                                                u"筛选（ID号、固件、车型、日期）："},
    {T::JournalTodayTxt,      "Carvio", "JournalTodayTxt",      u"今日已刷 %s 个，失败 %s 个",
                                                                u"今日已刷 %s 个，失败 %s 个"},
    {T::JournalExportTxt,     "Carvio", "JournalExportTxt",     u"导出", u"导出"},
    {T::JournalNoneTxt,       "Carvio", "JournalNoneTxt",
                              u"没有操作记录：在 Burnix.ini 中设置 Journal（如 Journal=journal.csv）即可开启。",
                              u"没有操作记录：在 Burnix.ini 中设置 Journal（如 Journal=journal.csv）即可开启。"},
    {T::JournalReadTxt,       "Carvio", "JournalReadTxt",       u"操作记录无法读取：%s", u"操作记录无法读取：%s"},
    {T::JournalExportFailTxt, "Carvio", "JournalExportFailTxt", u"无法导出到 %s：%s", u"无法导出到 %s：%s"},
    // The name an export proposes begins with this (the date and ".csv"
    // follow); an export onto the journal itself is refused (%s: the file).
    {T::JournalExportNameTxt, "Carvio", "JournalExportNameTxt", u"操作记录", u"操作记录"},
    {T::JournalExportSelfTxt, "Carvio", "JournalExportSelfTxt",
                              u"%s 是操作记录本身：导出会以显示的记录替换其中全部记录，因此未导出。请另选文件名。",
                              u"%s 是操作记录本身：导出会以显示的记录替换其中全部记录，因此未导出。请另选文件名。"},
    // The shop's guide (帮助目录, F1) is missing: %s is the file looked for.
    {T::HelpMissingTxt,       "Carvio", "HelpMissingTxt",       u"帮助文件未找到：%s", u"帮助文件未找到：%s"},
    SharedTexts::wheelNamesTxt(T::WheelNamesTxt),
    SharedTexts::jobCardTitleTxt(T::JobCardTitleTxt),
    SharedTexts::jobCardFieldsTxt(T::JobCardFieldsTxt),
    SharedTexts::jobCardOkTxt(T::JobCardOkTxt),
    SharedTexts::jobCardTxt(T::JobCardTxt),
    SharedTexts::jobCardPrintTxt(T::JobCardPrintTxt),
    SharedTexts::jobCardPdfTxt(T::JobCardPdfTxt),
    SharedTexts::jobCardNameTxt(T::JobCardNameTxt),
    SharedTexts::jobCardFailTxt(T::JobCardFailTxt),
}};

constexpr const char *kMenu = "CarvioMDIMenu";
constexpr const char *kMenuHint = "CarvioMDIMenuHint";
constexpr const char *kTool = "CarvioMDITool";
constexpr const char *kToolHint = "CarvioMDIToolHint";
constexpr const char *kSearch = "CarvioSearch";

// A separator's caption: a language file that gives it another caption turns it
// into an ordinary item.
constexpr const char16_t *kSeparator = u"-";

const ControlCaption kCaptions[] = {
    {kMenu, "LabMarketClassSelect", u"市场分类选择"},

    {kMenu, "MenuModelData",        u"车型库(&K)"},
    {kMenu, "MenuDataCollation",    u"整理资料"},
    {kMenu, "N1",                   kSeparator},
    {kMenu, "MenuBrowse",           u"浏览"},
    {kMenu, "MenuSearch",           u"查询"},
    {kMenu, "N4",                   kSeparator},
    {kMenu, "MenuExit",             u"退出(&X)"},

    {kMenu, "MenuHelp",             u"帮助(&H)"},
    {kMenu, "MenuLng",              u"语言"},
    {kMenu, "MenuHelpList",         u"帮助目录"},
    {kMenu, "MenuUserSurvey",       u"用户调查(&D)"},
    {kMenu, "MenuLog",              u"操作记录(&F)"},
    {kMenu, "N20",                  kSeparator},
    {kMenu, "MenuAbout",            u"关于(&A)"},

    {kMenu, "MenuWin",              u"窗口(&W)"},
    {kMenu, "MenuTop",              u"置于顶层"},
    {kMenu, "N6",                   kSeparator},
    {kMenu, "MenuCascade",          u"层叠"},
    {kMenu, "MenuTileHorizontally", u"横向平铺"},
    {kMenu, "MenuTileVertically",   u"纵向平铺"},
    {kMenu, "MenuMinimizeAll",      u"全部最小化"},
    {kMenu, "MenuArrange",          u"排列图标"},
    {kMenu, "N7",                   kSeparator},
    {kMenu, "MenuClose",            u"关闭所有窗口"},

    // The hints of the menu items that have one (the status line shows them);
    // the search has none.
    {kMenuHint, "MenuDataCollation", u"重新生成资料库"},
    {kMenuHint, "MenuBrowse",        u"浏览数据"},
    {kMenuHint, "MenuExit",          u"退出"},
    {kMenuHint, "MenuAbout",         u"关于"},

    {kTool, "ToolBrowse", u"浏览"},
    {kTool, "ToolSearch", u"查询"},
    {kTool, "ToolAbout",  u"关于(&A)"},
    {kTool, "ToolExit",   u"退出(&X)"},

    {kToolHint, "ToolBrowse", u"浏览数据"},
    {kToolHint, "ToolAbout",  u"关于"},
    {kToolHint, "ToolExit",   u"退出"},

    {kSearch, "LabQueryKeywords",          u"查询关键字："},
    {kSearch, "BtnSearch",                 u"查询"},
    {kSearch, "ChkGupSearchCondition",     u"查询条件"},
    // The eight conditions in column order, with the blanks that pad some of
    // them; the search window cuts the text at every ",".
    {kSearch, "ChkGupSearchConditionItem", u"按市场分类,按车商,按车型    ,按年份频率    ,按配件号   ,"
                                           u"按印刷号   ,按原厂   ,按学习类型   "},
    {kSearch, "FDQuery1ID",                u"序号"},
    {kSearch, "FDQuery1DirName",           u"市场分类"},
    {kSearch, "FDQuery1FileName",          u"车商"},
    {kSearch, "FDQuery1OldId",             u"原序列号"},
    {kSearch, "FDQuery1CarModel",          u"车型"},
    {kSearch, "FDQuery1Year_rate",         u"年份频率"},
    {kSearch, "FDQuery1OE_Part_Number",    u"配件号 OE Part Number"},
    {kSearch, "FDQuery1Sensor",            u"印刷号 Number On Sensor"},
    {kSearch, "FDQuery1OE_Manufactuer",    u"原厂OE Manufactuer"},
    {kSearch, "FDQuery1Learn_type",        u"学习类型"},
};
// clang-format on

// Sections and component names match in any letter case, as a language file's
// sections and keys do.
bool sameName(const char *a, const char *b)
{
    return QByteArrayView(a).compare(QByteArrayView(b), Qt::CaseInsensitive) == 0;
}

} // namespace

const std::array<CarvioTextEntry, static_cast<size_t>(CarvioText::Count)> &carvioTextTable()
{
    return kTable;
}

CarvioTexts::CarvioTexts() : TextTable<CarvioText>(kTable) {}

std::span<const ControlCaption> carvioControlCaptions()
{
    return kCaptions;
}

QString builtInCaption(const char *section, const char *name)
{
    if (!section || !name)
        return {};
    for (const ControlCaption &c : kCaptions) {
        if (sameName(c.section, section) && sameName(c.name, name))
            return QString::fromUtf16(c.caption);
    }
    return {};
}
