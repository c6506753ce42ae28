#pragma once

#include <QByteArray>
#include <QStringList>

#include <random>

// Catalogue data for the benchmarks, the same for every one of them.
namespace BenchCells {

// Cells like the demo catalogue's: Chinese and Latin model names with variants,
// years and frequency, two to four part numbers, the sensor's printed number,
// its maker and the learning type. The same seed gives the same rows.
class CellMaker
{
public:
    explicit CellMaker(unsigned seed) : m_random(seed) {}

    // The six cells after the record marker.
    QStringList next();

private:
    int below(int n) { return int(m_random() % unsigned(n)); }
    QString digits(int n);

    std::mt19937 m_random;
};

// The header line of a sheet, its titles as the demo catalogue has them.
QByteArray headerLine();

// A sheet of `lines` lines: the header, then data lines of CellMaker(seed).
QByteArray sheet(int lines, unsigned seed = 42);

// The process's resident set (RSS) in MB (10^6 bytes); 0 where the system
// does not say.
double residentMB();

} // namespace BenchCells
