#include "viewer/core/PageLayoutBounds.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using PageLayoutBounds::kMaxWork;

QString repeated(const char *piece, int times)
{
    return QString::fromLatin1(piece).repeated(times);
}

// The bundled welcome page: a shop's page as it really looks.
QString bundledPage()
{
    QFile file(QStringLiteral(TPMS_ASSETS_DIR "/Welcome.html"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// A table of `rows` rows of `columns` cells, each holding a short word.
QString table(int rows, int columns)
{
    return u"<table>"_s + (u"<tr>"_s + repeated("<td>cell</td>", columns) + u"</tr>"_s).repeated(rows) +
           u"</table>"_s;
}

struct FitCase
{
    const char *name;
    QString page;
    bool fits;
};

class PageLayoutFits : public testing::TestWithParam<FitCase>
{
};

TEST_P(PageLayoutFits, asTheLayoutWouldCostIt)
{
    EXPECT_EQ(PageLayoutBounds::fits(GetParam().page, true), GetParam().fits);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageLayoutFits,
    testing::Values(
        FitCase{"bundledPage", bundledPage(), true}, FitCase{"emptyPage", QString(), true},
        // A layout of tables in tables, as old shop pages were built.
        FitCase{"sixNestedTables", repeated("<table border=1><tr><td>side</td><td>", 6) + u"text"_s, true},
        FitCase{"twentyFiveNestedTables", repeated("<table><tr><td>", 25), false},
        FitCase{"nestedTablesUppercase", repeated("<TABLE><TR><TD>", 25), false},
        FitCase{"nestedTablesClosedLater",
                repeated("<table><tr><td>", 25) + repeated("</td></tr></table>", 25), false},
        // Without a table tag: a cell outside any row brings its own table.
        FitCase{"nestedImpliedTables", u"<table>"_s + repeated("<caption><td>", 25), false},
        FitCase{"threeThousandNestedTables", repeated("<table><tr><td>", 3000), false},
        FitCase{"tablesSideBySide", repeated("<table><tr><td>x</td></tr></table>", 25), true},
        FitCase{"tablesAfterTheLastCell", repeated("<td></tr><td></table>", 12), false},
        FitCase{"fewHundredCells", table(100, 5), true}, FitCase{"thousandCells", table(100, 10), true},
        FitCase{"ninetyThousandRows", table(90000, 2), false},
        // Rows and cells left open are closed by the next one, as the parser does.
        FitCase{"unclosedCells", u"<table>"_s + repeated("<tr><td>a<td>b", 300), true},
        FitCase{"unclosedListItems", u"<ul>"_s + repeated("<li>item", 1000), true},
        FitCase{"unclosedParagraphs", repeated("<p><b>text", 1000), true},
        FitCase{"deepInlineNesting", repeated("<b>", 65), false},
        // An element the parser does not know holds what follows it, closed or not.
        FitCase{"unknownElementsOpen", repeated("<input>", 65), false},
        FitCase{"unknownElementsClosed", repeated("<input/>", 65), true},
        FitCase{"emptyElements", repeated("<br>", 65), true},
        FitCase{"longPage", repeated("<p>Some words of the page.</p>\n", 3000), true},
        FitCase{"manyShortLines", repeated("<br>", 20000), false},
        FitCase{"tooMuchText", repeated("<p>Some words of the page.</p>\n", 5000), false},
        FitCase{"hundredPictures", repeated("<img src=logo.png>", 100), true},
        FitCase{"thousandsOfPictures", repeated("<img src=logo.png>", 2000), false},
        // Markup the parser reads as no tags at all.
        FitCase{"tagsInAComment", u"<!-- "_s + repeated("<table><tr><td>", 25) + u" -->"_s, true},
        FitCase{"commentLeftOpen", u"<!-- "_s + repeated("<table><tr><td>", 25), true},
        FitCase{"tagsInAttributeValues",
                u"<p title=\""_s + repeated("<table><tr><td>", 25) + u"\" alt='"_s +
                    repeated("<table><tr><td>", 25) + u"'>text</p>"_s,
                true},
        // A declaration ends at its first '>': the tags after it count.
        FitCase{"tagsAfterAMarkedSection", u"<![CDATA[ x ]]>"_s + repeated("<table><tr><td>", 25), false},
        FitCase{"tagsInsideAMarkedSection", repeated("<![CDATA[<table>]]>", 25), true}),
    [](const testing::TestParamInfo<FitCase> &info) { return std::string(info.param.name); });

struct DepthCase
{
    const char *name;
    const char *page;
    int depth; // worked out by hand from how the parser nests it
};

class PageLayoutDepth : public testing::TestWithParam<DepthCase>
{
};

TEST_P(PageLayoutDepth, followsTheParsersNesting)
{
    EXPECT_EQ(PageLayoutBounds::htmlCost(QString::fromLatin1(GetParam().page)).depth, GetParam().depth);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageLayoutDepth,
    testing::Values(DepthCase{"text", "plain words", 0}, DepthCase{"oneCell", "<table><tr><td>x", 3},
                    DepthCase{"strayCell", "<td>x", 3}, DepthCase{"strayRow", "<tr><td>x", 3},
                    DepthCase{"sectionsOfATable", "<table><tbody><tr><td>x", 4},
                    DepthCase{"cellAfterCell", "<table><tr><td><b>x<td><i>y", 4},
                    DepthCase{"rowAfterRow", "<table><tr><td><div>x<tr><td>y", 4},
                    DepthCase{"listItems", "<ul><li>a<li>b<li><b>c", 3},
                    DepthCase{"itemInBoldItem", "<ul><li><b>a<li>b", 4},
                    DepthCase{"paragraphClosesBold", "<p><b>a<p><b>b", 2},
                    DepthCase{"boldAroundParagraphs", "<b><p>a<p>b", 2},
                    DepthCase{"termsOfAList", "<dl><dt>a<dd><b>b<dt>c", 3},
                    DepthCase{"closeTagFindsItsElement", "<div><span><b>x</span><i>y", 3},
                    DepthCase{"closeTagWithoutElement", "<div>x</table></b><b>y", 2},
                    DepthCase{"upperCase", "<DIV><Span>x</SPAN></div><p>", 2},
                    DepthCase{"selfClosed", "<div/><span />x<a href=x/>", 0},
                    DepthCase{"emptyElements", "<div><br><img src=a.png><hr><meta>", 1},
                    DepthCase{"quotedGreaterThan", "<a title=\">\"><b>x", 2},
                    DepthCase{"lessThanInText", "a < b and c > d", 1},
                    DepthCase{"doctypeAndComment", "<!DOCTYPE html><!-- <div> --><p>", 1}),
    [](const testing::TestParamInfo<DepthCase> &info) { return std::string(info.param.name); });

struct TablesCase
{
    const char *name;
    const char *page;
    int tables; // the nesting of tables in the document the toolkit builds from the page
};

class PageLayoutTables : public testing::TestWithParam<TablesCase>
{
};

TEST_P(PageLayoutTables, followTheDocumentsNesting)
{
    EXPECT_EQ(PageLayoutBounds::htmlCost(QString::fromLatin1(GetParam().page)).tables, GetParam().tables);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageLayoutTables,
    testing::Values(
        TablesCase{"none", "words", 0}, TablesCase{"one", "<table><tr><td>x", 1},
        TablesCase{"strayCell", "<td>x", 1}, TablesCase{"strayHeaderCell", "<th>x", 0},
        TablesCase{"strayRow", "<tr><td>x", 1},
        TablesCase{"tableInACell", "<table><tr><td><table><tr><td>x</table>y</table>", 2},
        TablesCase{"twoTablesInACell",
                   "<table><tr><td><table><tr><td>a</table><table><tr><td>b</table></table>", 2},
        TablesCase{
            "tablesInCellsOfDifferentRows",
            "<table><tr><td>a<td><table><tr><td>b</table></td></tr><tr><td><table><tr><td>c</table></table>",
            2},
        TablesCase{"tableBetweenRows", "<table><tr><td>a</td></tr><table><tr><td>b</table><tr><td>c</table>",
                   2},
        // A table put between rows after the last cell of the table around it
        // is built into the last cell of the table before it.
        TablesCase{"tablesAfterTheLastCell", "<td></tr><td></table><td></tr><td></table>y", 4}),
    [](const testing::TestParamInfo<TablesCase> &info) { return std::string(info.param.name); });

// Text inside tables costs more the deeper it lies: the same text that fits
// on its own does not fit inside many tables.
TEST(PageLayoutBounds, textCostsMoreInsideTables)
{
    const QString text = repeated("word ", 1000);
    const qint64 flat = PageLayoutBounds::htmlCost(text).work;
    EXPECT_EQ(flat, text.size());
    const qint64 inOne = PageLayoutBounds::htmlCost(u"<table><tr><td>"_s + text).work;
    EXPECT_GT(inOne, 2 * flat);
    EXPECT_TRUE(PageLayoutBounds::fits(repeated("<table><tr><td>", 3) + text, true));
    EXPECT_FALSE(PageLayoutBounds::fits(repeated("<table><tr><td>", 8) + text, true));
}

// Plain text is not read as markup; only its length counts.
TEST(PageLayoutBounds, plainTextCountsItsLength)
{
    EXPECT_TRUE(PageLayoutBounds::fits(repeated("<table><tr><td>", 25), false));
    EXPECT_TRUE(PageLayoutBounds::fits(QString(kMaxWork, u'x'), false));
    EXPECT_FALSE(PageLayoutBounds::fits(QString(kMaxWork + 1, u'x'), false));
}

} // namespace
