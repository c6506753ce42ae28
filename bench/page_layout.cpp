// The rich-text welcome browser's layout of the heaviest pages it is allowed to
// show: each kind of page grown until one step more would pass the bounds of
// PageLayoutBounds, then laid out in the real browser (WelcomeTextView) from
// the request to the page shown. These times are what the bounds promise; each
// should stay well under a second on a loaded machine.
//
//   BM_WorstAllowed/<kind>: the page's characters, its nesting (elements open
//   at once and tables in tables) and its work as the bounds count them are
//   reported beside the time.
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM names another.
#include "tests/support/widgets/WindowTests.h"

#include "viewer/core/PageLayoutBounds.h"
#include "viewer/core/WelcomePage.h"
#include "viewer/ui/WelcomeTextView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

using Page = std::function<QString(int)>; // the page of one kind with n repeats

QString repeated(const QString &piece, int times)
{
    return piece.repeated(times);
}

QString nested(int levels, const QString &inner)
{
    return repeated(QStringLiteral("<table border=1><tr><td>side</td><td>"), levels) + inner;
}

const QString kParagraph = QStringLiteral("<p>Sensors for every car, programmed while you wait, with the "
                                          "firmware of the maker.</p>\n");

struct Kind
{
    const char *name;
    Page page;
};

const Kind kKinds[] = {
    {"paragraphs", [](int n) { return repeated(kParagraph, n); }},
    {"text in 1 table", [](int n) { return nested(1, repeated(kParagraph, n)); }},
    {"text in 4 tables", [](int n) { return nested(4, repeated(kParagraph, n)); }},
    {"text in 7 tables", [](int n) { return nested(7, repeated(kParagraph, n)); }},
    {"table of 2 columns",
     [](int n) {
         return QStringLiteral("<table>") +
                repeated(QStringLiteral("<tr><td>part</td><td>1234</td></tr>"), n);
     }},
    {"table of 10 columns",
     [](int n) {
         return QStringLiteral("<table>") +
                repeated(QStringLiteral("<tr>") + repeated(QStringLiteral("<td>cell</td>"), 10), n);
     }},
    {"table in 3 tables",
     [](int n) {
         return nested(3, QStringLiteral("<table>") +
                              repeated(QStringLiteral("<tr><td>a</td><td>b</td></tr>"), n));
     }},
    {"empty cells",
     [](int n) { return QStringLiteral("<table>") + repeated(QStringLiteral("<tr><td><td>"), n); }},
    {"line breaks", [](int n) { return repeated(QStringLiteral("<br>"), n); }},
    {"short words", [](int n) { return repeated(QStringLiteral("w "), n); }},
    {"pictures on a line", [](int n) { return repeated(QStringLiteral("<img src=logo.png>"), n); }},
    {"nested lists",
     [](int n) {
         return repeated(repeated(QStringLiteral("<ul><li>"), 20) + QStringLiteral("x") +
                             repeated(QStringLiteral("</li></ul>"), 20),
                         n);
     }},
    {"nested inline elements",
     [](int n) {
         return repeated(repeated(QStringLiteral("<span>"), 63) + QStringLiteral("x") +
                             repeated(QStringLiteral("</span>"), 63),
                         n);
     }},
};

// The kind's page with the most repeats that still fits.
QString worstAllowed(const Page &page)
{
    int low = 0;
    int high = int(PageLayoutBounds::kMaxWork);
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (PageLayoutBounds::fits(page(middle), true))
            low = middle;
        else
            high = middle - 1;
    }
    return page(low);
}

void BM_WorstAllowed(benchmark::State &state, const Kind &kind)
{
    QTemporaryDir dir;
    const QString html = worstAllowed(kind.page);
    const QString path = dir.filePath(QStringLiteral("page.html"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(html.toUtf8()) < 0) {
        state.SkipWithError("cannot write the page");
        return;
    }
    file.close();

    QWidget frame;
    frame.resize(880, 560);
    WelcomePage page(&frame);
    WelcomeTextView view(page, &frame);
    view.resize(frame.size());
    frame.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        view.clear();
        QCoreApplication::processEvents();
        QEventLoop loop;
        bool shown = false;
        const auto connection = QObject::connect(&view, &WelcomeTextView::loadFinished, &loop, [&](bool ok) {
            shown = ok;
            loop.quit();
        });
        QElapsedTimer timer;
        timer.start();
        page.OpenWelcomePage(path);
        loop.exec();
        view.viewport()->repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        QObject::disconnect(connection);
        if (!shown) {
            state.SkipWithError("the page was not shown");
            return;
        }
    }
    const PageLayoutBounds::Cost cost = PageLayoutBounds::htmlCost(html);
    state.counters["chars"] = double(html.size());
    state.counters["depth"] = cost.depth;
    state.counters["tables"] = cost.tables;
    state.counters["work"] = double(cost.work);
}

} // namespace

int main(int argc, char **argv)
{
    TestSupport::prepareWindowEnvironment();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    for (const Kind &kind : kKinds) {
        benchmark::RegisterBenchmark((std::string("BM_WorstAllowed/") + kind.name).c_str(), BM_WorstAllowed,
                                     kind)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
