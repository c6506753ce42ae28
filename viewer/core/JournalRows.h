#pragma once

#include "common/JournalReader.h"

#include "viewer/core/JournalStore.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The journal of programmed sensors as rows, read from a file that Burnix keeps
// appending to: a reading goes on from where the last one ended, or starts
// anew when the file shrank or its beginning changed (a file put in its place).
namespace JournalRows {

// Where a file was read up to, to go on from there.
struct Position
{
    JournalReader::Reached reached;
    QByteArray head; // the file's first bytes when last read
};

struct Chunk
{
    bool ok = true;
    QString error;
    bool anew = false;       // the rows replace all rows read before
    std::vector<Pack> packs; // the rows in file order, full packs but the last
    Position position;

    qsizetype rowCount() const;
};

// Reads what `path` holds beyond `from`; everything when the file is no longer
// the one `from` was read from. Never waits on the file: a FIFO or device is
// an error. A last line still being written is left for the next call.
Chunk read(const QString &path, const Position &from);

} // namespace JournalRows
