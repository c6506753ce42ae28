// The journal reader: any file is read to its end, every record with the
// journal's seven fields and the lines in order; and what the journal writes
// reads back as it was, whatever its fields hold, as long as a record fits the
// reader's bounds (lines of at most 64 KiB, at most 8 of them).

#include "FuzzSupport.h"

#include "common/JournalReader.h"
#include "flasher/core/SensorJournal.h"

#include <QDateTime>

#include <vector>

namespace {

struct Reading
{
    bool ok = false;
    std::vector<JournalReader::Record> records;
    std::vector<qint64> passedOver;
};

Reading readBack(const QString &path)
{
    Reading r;
    QString error;
    r.ok = JournalReader::read(
        path, [&](const JournalReader::Record &record) { r.records.push_back(record); },
        [&](qint64 line, const QString &) { r.passedOver.push_back(line); }, &error);
    return r;
}

// Every record has the seven fields, and records and passed-over lines come in
// the order of their lines, each line at most once.
void checkOrder(const Reading &r)
{
    FUZZ_CHECK(r.ok);
    qint64 last = 0;
    size_t passed = 0;
    for (const JournalReader::Record &record : r.records) {
        FUZZ_CHECK(record.fields.size() == SensorJournal::columns().size());
        while (passed < r.passedOver.size() && r.passedOver[passed] < record.line) {
            FUZZ_CHECK(r.passedOver[passed] > last);
            last = r.passedOver[passed++];
        }
        FUZZ_CHECK(record.line > last);
        last = record.line;
    }
}

// Whether a line written for these fields stays within the reader's bounds.
bool fitsTheReader(const QByteArray &line)
{
    const QList<QByteArray> physical = line.chopped(1).split('\n');
    if (physical.size() > JournalReader::kMaxRecordLines)
        return false;
    for (const QByteArray &p : physical) {
        if (p.size() > JournalReader::kMaxLineBytes)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    checkOrder(readBack(fuzz::scratchFile(QStringLiteral("any.csv"), input)));

    // The input cut at 0x1F into the fields of an entry, written twice.
    const QList<QByteArray> pieces = input.split('\x1f');
    const auto piece = [&](qsizetype i) { return i < pieces.size() ? pieces[i] : QByteArray(); };
    const SensorJournal::Entry entry{QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5), Qt::OffsetFromUTC, 3600),
                                     QString::fromUtf8(piece(0)),
                                     piece(1),
                                     piece(2),
                                     QString::fromUtf8(piece(3)),
                                     QString::fromUtf8(piece(4)),
                                     QString::fromUtf8(piece(5))};
    const QByteArray line = SensorJournal::csvLine(entry);
    if (!fitsTheReader(line))
        return 0;
    const Reading r =
        readBack(fuzz::scratchFile(QStringLiteral("written.csv"), SensorJournal::headerLine() + line + line));
    checkOrder(r);
    FUZZ_CHECK(r.passedOver.empty());
    FUZZ_CHECK(r.records.size() == 2);
    const QStringList want{QString::fromUtf8(SensorJournal::csvLine(entry).split(',').constFirst()),
                           entry.firmware,
                           QString::fromUtf8(entry.checkCode),
                           QString::fromUtf8(entry.idHex),
                           entry.result,
                           entry.vehicle,
                           entry.position};
    for (const JournalReader::Record &record : r.records)
        FUZZ_CHECK(record.fields == want);
    return 0;
}
