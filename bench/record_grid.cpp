// The record grid of the sheet window on a sheet larger than any shop's, on the
// offscreen platform.
//
// BM_GridTakesRows: a model of 100,000 rows of seven columns is reset under the
// grid and the grid is drawn once, as when a sheet has been read.
//   /0: a plain table view, the floor;
//   /1: the record grid with its row header and its frozen first column,
//       whose second view takes the same rows.
// BM_GridScrolls: the grid drawn after a step down by a page and across to
// the last column, a hundred such steps, the same two ways.
#include "widgets/RecordGrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QPixmap>
#include <QScrollBar>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 7;

// Rows of text made on demand, as the sheet's model gives them.
class Rows : public QAbstractTableModel
{
public:
    void setRows(int rows)
    {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : kColumns; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return index.column() == 0
                   ? QVariant(QString::number(index.row() + 1))
                   : QVariant(QStringLiteral("TPS433B%1/TPS315A%2").arg(index.row()).arg(index.column()));
    }

private:
    int m_rows = 0;
};

std::unique_ptr<QTableView> makeView(bool recordGrid, QAbstractItemModel *model)
{
    std::unique_ptr<QTableView> view(recordGrid ? new RecordGrid : new QTableView);
    view->setModel(model);
    if (auto *grid = dynamic_cast<RecordGrid *>(view.get()))
        grid->setFirstColumnFrozen(true);
    const int widths[kColumns] = {50, 80, 220, 210, 110, 130, 80};
    for (int c = 0; c < kColumns; ++c)
        view->setColumnWidth(c, widths[c]);
    view->resize(800, 500);
    view->show();
    return view;
}

void BM_GridTakesRows(benchmark::State &state)
{
    Rows model;
    const auto view = makeView(state.range(0) != 0, &model);
    for (auto _ : state) {
        state.PauseTiming();
        model.setRows(0);
        QApplication::processEvents();
        state.ResumeTiming();
        model.setRows(kRows);
        benchmark::DoNotOptimize(view->grab());
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_GridTakesRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GridScrolls(benchmark::State &state)
{
    Rows model;
    model.setRows(kRows);
    const auto view = makeView(state.range(0) != 0, &model);
    benchmark::DoNotOptimize(view->grab());
    for (auto _ : state) {
        for (int step = 0; step < 100; ++step) {
            QScrollBar *down = view->verticalScrollBar();
            down->setValue((down->value() + down->pageStep()) % qMax(1, down->maximum()));
            QScrollBar *across = view->horizontalScrollBar();
            across->setValue(step % 2 ? 0 : across->maximum());
            benchmark::DoNotOptimize(view->grab());
        }
    }
}
BENCHMARK(BM_GridScrolls)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
