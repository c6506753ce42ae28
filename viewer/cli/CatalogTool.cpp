#include "viewer/cli/CatalogTool.h"

#include "viewer/cli/CatalogSession.h"
#include "viewer/core/SheetFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace CatalogTool {

namespace {

const QString kPrefix = QStringLiteral("tpms-catalog: ");

// A cell on a tab-separated line: the characters that would break the line
// into other cells or lines are escaped, and so is the escape character itself.
QString tsvCell(const QString &text)
{
    QString cell;
    cell.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            cell += QLatin1String("\\\\");
            break;
        case u'\t':
            cell += QLatin1String("\\t");
            break;
        case u'\n':
            cell += QLatin1String("\\n");
            break;
        case u'\r':
            cell += QLatin1String("\\r");
            break;
        default:
            cell += c;
        }
    }
    return cell;
}

// The grid's seven columns of a row; fields beyond them are never shown.
QStringList shownCells(const QStringList &row)
{
    QStringList cells = row.mid(0, SheetFile::kColumns);
    while (cells.size() < SheetFile::kColumns)
        cells.append(QString());
    return cells;
}

// The sheet file that `target` names, or why there is none.
struct SheetTarget
{
    QString path;
    QString error;
};

SheetTarget findSheet(CatalogSession &s, const QString &target)
{
    const QFileInfo info(target);
    // Only a regular file: a FIFO or a device could hold the reader for ever.
    if (info.isFile())
        return {info.absoluteFilePath(), {}};

    // Region folders and maker names hold no "/", so one "/" parts them.
    const QStringList parts = target.split(u'/');
    const bool navigatorName = parts.size() == 2 && !parts.at(0).isEmpty() && !parts.at(1).isEmpty();
    if (navigatorName) {
        const Catalogue &catalogue = s.catalogue();
        const auto [groupTag, itemTag] = catalogue.find(parts.at(0), parts.at(1));
        if (const TFileData *file = catalogue.file(groupTag, itemTag))
            return {file->PathFilename, {}};
    }

    if (info.exists()) {
        return {{},
                info.isDir() ? QStringLiteral("'%1' is a folder, not a sheet file").arg(target)
                             : QStringLiteral("'%1' is not a regular file").arg(target)};
    }
    QString error = QStringLiteral("no sheet '%1': no such file").arg(target);
    if (navigatorName) {
        const std::vector<TTpmsDataDir> &regions = s.catalogue().DataDirs();
        const bool regionFound = std::any_of(regions.begin() + 1, regions.end(),
                                             [&](const TTpmsDataDir &r) { return r.DirName == parts.at(0); });
        error += regionFound
                     ? QStringLiteral(", and region '%1' has no maker '%2'").arg(parts.at(0), parts.at(1))
                     : QStringLiteral(", and the catalogue in '%1' has no region '%2'")
                           .arg(QDir::toNativeSeparators(s.folder()), parts.at(0));
    }
    return {{}, error};
}

} // namespace

int regions(const CatalogOptions &options)
{
    CatalogSession s(options.dir);
    const Catalogue &catalogue = s.catalogue();
    QJsonArray list;
    for (int k = 1; k <= catalogue.DataDirCount(); ++k) {
        const TTpmsDataDir &region = catalogue.region(k);
        QJsonArray makers;
        if (!options.json)
            s.out << region.DirName << '\n';
        for (int n = 1; n <= region.ExcelFileNum && n < int(region.FileList.size()); ++n) {
            const QString &maker = region.FileList[size_t(n)].FileName;
            if (options.json)
                makers.append(maker);
            else
                s.out << "  " << maker << '\n';
        }
        if (options.json)
            list.append(
                QJsonObject{{QStringLiteral("name"), region.DirName}, {QStringLiteral("makers"), makers}});
    }
    if (options.json)
        s.out
            << QJsonDocument(QJsonObject{{QStringLiteral("regions"), list}}).toJson(QJsonDocument::Indented);
    s.out.flush();
    return 0;
}

int sheet(const CatalogOptions &options)
{
    CatalogSession s(options.dir);
    const SheetTarget target = findSheet(s, options.target);
    if (!target.error.isEmpty()) {
        s.err << kPrefix << target.error << Qt::endl;
        return 1;
    }
    const SheetData data = SheetFile::OpenCSVFile(target.path, false, s.texts()[CarvioText::IDTxt]);
    if (!data.opened) {
        QString reason;
        QFile file(target.path);
        if (!file.open(QIODevice::ReadOnly))
            reason = QStringLiteral(": ") + file.errorString();
        s.err << kPrefix << QStringLiteral("cannot read '%1'").arg(QDir::toNativeSeparators(target.path))
              << reason << Qt::endl;
        return 1;
    }

    // The header row, then the records; the blank rows that skipped lines leave
    // at the grid's end are no records. A grid without rows shows a blank header.
    const QStringList header = shownCells(data.rows.empty() ? QStringList() : data.rows.front());
    const size_t end = std::min(size_t(std::max(data.records, 0)), data.rows.size());
    if (options.json) {
        QJsonArray rows;
        for (size_t r = 1; r < end; ++r)
            rows.append(QJsonArray::fromStringList(shownCells(data.rows[r])));
        const QJsonObject sheet{{QStringLiteral("header"), QJsonArray::fromStringList(header)},
                                {QStringLiteral("rows"), rows}};
        s.out << QJsonDocument(sheet).toJson(QJsonDocument::Indented);
    } else {
        const auto line = [&s](const QStringList &cells) {
            QStringList escaped;
            for (const QString &cell : cells)
                escaped.append(tsvCell(cell));
            s.out << escaped.join(u'\t') << '\n';
        };
        line(header);
        for (size_t r = 1; r < end; ++r)
            line(shownCells(data.rows[r]));
    }
    s.out.flush();
    return 0;
}

} // namespace CatalogTool
