#pragma once

#include "viewer/core/Database.h"
#include "viewer/core/SheetFile.h"

#include <QString>

#include <functional>

// The import of one sheet into the table of a catalogue being built: the sheet
// read whole by the sheet reader, then its records stored through one INSERT,
// prepared once for every sheet of the build and rebound for each row.
class SheetImport
{
public:
    // Reads the sheet at a path as OpenCSVFile does (hex-coded cells); reading
    // ends early, as a failure, once `stopRequested` says true.
    using Reader = std::function<SheetData(const QString &path, const std::function<bool()> &stopRequested)>;
    static SheetData readSheet(const QString &path, const std::function<bool()> &stopRequested);

    // Prepares the INSERT on `connection`, which holds TpmsTable and outlives
    // this import; throws Database::Error. An empty `reader` is readSheet.
    explicit SheetImport(Database::Connection &connection, Reader reader = {});

    // Stores the records of the sheet at `path` under the region `DirName` and
    // the maker of `FileName` (its name without the extension): the header and
    // lines whose first field is empty are not stored; OldId numbers the
    // stored lines 1, 2, 3 ... A sheet that is missing, cannot be read or has
    // no record stores nothing and says nothing.
    //
    // `loading` hears the percentage of the sheet's lines done, once the sheet
    // was read and holds records: 0 first, then the header's share, then after
    // each stored row whenever the value changes. `stopRequested` is asked
    // before every line read and every row stored: once it says true the
    // import ends. Rows stored; throws Database::Error when an insert fails.
    qint64 ImportCsvFile(const QString &path, const QString &DirName, const QString &FileName,
                         const std::function<void(int percent)> &loading,
                         const std::function<bool()> &stopRequested);

    // The statement goes before the connection's close.
    void finalize() { m_insert.finalize(); }

private:
    Database::Statement m_insert;
    Reader m_reader;
};
