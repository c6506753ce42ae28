#include "viewer/core/CarvioTexts.h"

namespace {
using T = CarvioText;
// clang-format off
const std::array<CarvioTextEntry, static_cast<size_t>(T::Count)> kTable{{
    {T::Title,       "Carvio", "Title",       u"TPMS查询系统", u"TPMS 查询系统"},
    {T::CreatDBTxt,  "Carvio", "CreatDBTxt",  u"", u""},
    SharedTexts::resFileMiss(T::ResFileMiss),
    {T::SearchTitle, "Carvio", "Title",       u"数据检索查询", u"数据检索查询"},
    {T::TitleHint,   "Carvio", "TitleHint",   u"", u""},
    {T::WriteTxt,    "Carvio", "WriteTxt",    u"写入", u"写入"},
    {T::IDTxt,       "Carvio", "IDTxt",       u"序号", u"序号"},
    SharedTexts::resFileInva(T::ResFileInva),
}};
// clang-format on
} // namespace

const std::array<CarvioTextEntry, static_cast<size_t>(CarvioText::Count)> &carvioTextTable()
{
    return kTable;
}

CarvioTexts::CarvioTexts() : TextTable<CarvioText>(kTable) {}

std::span<const ControlCaption> carvioControlCaptions()
{
    return {};
}

QString builtInCaption(const char *, const char *)
{
    return {};
}
