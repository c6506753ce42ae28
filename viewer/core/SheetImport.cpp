/*
 * Stores a sheet file's data records in the catalogue database. The constructor prepares one
 * insert statement and picks the reader. An import reads the whole sheet first, then runs that
 * statement once per record.
 */
#include "viewer/core/SheetImport.h"

#include "viewer/core/Catalogue.h"
#include "viewer/core/CatalogueDatabase.h"

SheetData SheetImport::readSheet(const QString &path, const std::function<bool()> &stopRequested)
{
    return SheetFile::OpenCSVFile(path, false, QString(), {}, stopRequested);
}

SheetImport::SheetImport(Database::Connection &connection, Reader reader)
    : m_insert(connection.prepare(CatalogueSql::insertRow())),
      m_reader(reader ? std::move(reader) : readSheet)
{
}

qint64 SheetImport::ImportCsvFile(const QString &path, const QString &DirName, const QString &FileName,
                                  const std::function<void(int percent)> &loading,
                                  const std::function<bool()> &stopRequested)
{
    const SheetData sheet = m_reader(path, stopRequested);
    if (sheet.records <= 1)
        return 0;

    int shown = 0;
    loading(0);
    const auto report = [&](int percent) {
        if (percent != shown)
            loading(shown = percent);
    };
    report(SheetFile::progressPercent(1, sheet.CsvSumLineNum)); // the header
    // Parameters 1 and 2 are bound once for all rows, so they must outlast each reset().
    m_insert.bind(1, DirName);
    m_insert.bind(2, CatalogueNames::ExtractFileNameNoExt(FileName));
    qint64 stored = 0;
    for (int r = 1; r < sheet.records && !stopRequested(); ++r) {
        m_insert.bind(3, qint64(r));
        // Cells 1 to 6 go to parameters 4 to 9; r stands in for cell 0.
        for (int i = 1; i < SheetFile::kColumns; ++i)
            m_insert.bind(3 + i, sheet.cell(r, i));
        m_insert.step();
        m_insert.reset();
        ++stored;
        // r + 1 counts the header too: record 1 of 4 lines reports 50.
        report(SheetFile::progressPercent(r + 1, sheet.CsvSumLineNum));
    }
    return stored;
}
