/*
 * Makes random catalogue rows and joins them into the bytes of a CSV sheet, and reads the
 * process's resident memory. CellMaker draws each row's cells from the fixed word lists and its
 * own generator, so every draw shifts the ones after it. The sheet builder puts the header first,
 * then one encoded line per row.
 */
#include "BenchCells.h"

#include "viewer/core/SheetWriter.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace BenchCells {

namespace {

const QStringList &models()
{
    static const QStringList list{QStringLiteral("哈弗H6"),   QStringLiteral("坦克300"),
                                  QStringLiteral("驱逐舰05"), QStringLiteral("Grand Cherokee"),
                                  QStringLiteral("5 Series"), QStringLiteral("帝豪")};
    return list;
}

const QStringList &variants()
{
    // Each suffix brings its own leading space, because next() appends it straight to the model
    // name.
    static const QStringList list{QString(), QStringLiteral(" 1.5T"), QStringLiteral(" 四驱"),
                                  QStringLiteral(" 新能源"), QStringLiteral(" Hybrid")};
    return list;
}

const QStringList &makers()
{
    static const QStringList list{QStringLiteral("华感电子"), QStringLiteral("川野精工"),
                                  QStringLiteral("Veltrix")};
    return list;
}

const QStringList &learnTypes()
{
    static const QStringList list{QStringLiteral("自学习"), QStringLiteral("OBD"), QStringLiteral("手动")};
    return list;
}

const QStringList &firmware()
{
    // next() indexes this list, the makers and the learning types with a literal 3, so a shorter
    // list would be read out of range and a fourth entry never drawn.
    static const QStringList list{QStringLiteral("TPS315A1"), QStringLiteral("TPS433B2"),
                                  QStringLiteral("TPS433C7")};
    return list;
}

} // namespace

// Builds the text digit by digit, so leading zeros stay: 0, 4, 7 gives "047".
QString CellMaker::digits(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'0' + below(10));
    return s;
}

QStringList CellMaker::next()
{
    // Start years run from 2004 to 2023; a draw of 12 gives the span 2016-2019.
    const int start = 2004 + below(20);
    QStringList oe{firmware().at(below(3))};
    for (int n = 1 + below(3); n > 0; --n)
        oe << QStringLiteral("3641100") + QChar(u'A' + below(26)) + digits(3);
    // A braced list is evaluated left to right: the draws keep their order.
    return {models().at(below(int(models().size()))) + variants().at(below(int(variants().size()))),
            QStringLiteral("%1-%2 %3MHz").arg(start).arg(start + 3).arg(below(2) ? 433 : 315),
            oe.join(u'/'),
            QStringLiteral("HG") + digits(3) + u'-' + digits(4),
            makers().at(below(3)),
            learnTypes().at(below(3))};
}

QByteArray headerLine()
{
    return SheetFile::headerLine({QStringLiteral("序号"), QStringLiteral("车型"), QStringLiteral("年份频率"),
                                  QStringLiteral("配件号 OE Part Number"),
                                  QStringLiteral("印刷号 Number On Sensor"),
                                  QStringLiteral("原厂OE Manufactuer"), QStringLiteral("学习类型")});
}

// The header counts as a line: 100,000 lines hold 99,999 data rows, and 1 or less still gives the
// header.
QByteArray sheet(int lines, unsigned seed)
{
    CellMaker cells(seed);
    QByteArray bytes = headerLine();
    for (int l = 1; l < lines; ++l)
        bytes += SheetFile::dataLine(cells.next());
    return bytes;
}

double residentMB()
{
#ifdef Q_OS_LINUX
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    // The second field counts resident pages: 25,600 pages of 4,096 bytes give about 104.9.
    return double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / 1e6;
#else
    return 0;
#endif
}

} // namespace BenchCells
