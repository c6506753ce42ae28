/*
 * Runs one command per function, each over a FlashSession of its own that supplies the Flasher,
 * the settings and the two output streams. The commands that need firmware load it through the
 * session, and those that need a device search the ports. flash does both in that order, then
 * programs sensors one after another and learns each outcome through a signal. journal and card
 * touch no device: they stream the journal file record by record through callbacks. Text from
 * outside, such as paths, names and results, is mostly passed through PlainText::escaped before it
 * reaches the console.
 */
#include "flasher/cli/FlashTool.h"

#include "common/JobCard.h"
#include "common/JobCardPdf.h"
#include "common/JournalReader.h"
#include "common/PlainText.h"
#include "common/Terminal.h"
#include "flasher/cli/FlashSession.h"
#include "flasher/core/Flasher.h"
#include "flasher/core/SensorJournal.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace FlashTool {

namespace {

// What a programming run that sent the program command reported.
struct SentIdentifier
{
    // Stays false when a run ends before the signal came; the other fields mean nothing then.
    bool sent = false;
    QByteArray idHex;
    bool ok = false;
    // Printed as the reason when `ok` is false.
    QString result;
};

// Builds the console line for one sensor. The three values go into a single arg call, so a percent
// sign inside a result is not taken for a placeholder.
QString sensorLine(int sensor, Wheel wheel, const SentIdentifier &s, bool decimal)
{
    QString id = QString::fromLatin1(s.idHex);
    // The decimal form is the signed 32-bit reading of the hex digits: FFFFFFFE gives 4294967294
    // unsigned and is shown as -2. Digits that do not convert show as 0.
    if (decimal)
        id += QStringLiteral(" (%1)").arg(static_cast<qint32>(s.idHex.toUInt(nullptr, 16)));
    QString number = QString::number(sensor);
    if (wheel != Wheel::None)
        number += u' ' + WheelPosition::code(wheel);
    return QStringLiteral("sensor %1: ID %2 %3")
        .arg(number, id,
             s.ok ? QStringLiteral("ok") : QStringLiteral("failed: ") + PlainText::escaped(s.result));
}

} // namespace

// Loads the firmware without looking for a device and reports what the load found. With JSON the
// object goes to standard output on failure too, so a script reads `ok` or the exit status, not
// the error stream.
int inspect(const FlashOptions &options)
{
    FlashSession s(options, /*admin=*/true);
    QString error;
    const bool ok = s.load(options.target, &error);
    const Flasher &f = s.flasher();
    // A load can fail without filling `error`; the flasher's last message then holds the text, as
    // it does after a success.
    const QString message = error.isEmpty() ? f.lastMessage() : error;
    if (!options.json) {
        // The message names the firmware as it was asked for: anything can be in it.
        (ok ? s.out : s.err) << PlainText::escaped(message) << Qt::endl;
        return ok ? 0 : 1;
    }
    QJsonObject o;
    o.insert(QStringLiteral("ok"), ok);
    o.insert(QStringLiteral("message"), message);
    // The key is left out, not written empty, when no file was resolved.
    if (!f.resolvedPath().isEmpty())
        o.insert(QStringLiteral("path"), f.resolvedPath());
    o.insert(QStringLiteral("lines"), f.lastLoad().lines);
    o.insert(QStringLiteral("blocks"), f.firmware().builtBlocks());
    o.insert(QStringLiteral("check_code"), QString::fromLatin1(f.firmware().LibCheckCode()));
    o.insert(QStringLiteral("initial_code"), QString::fromLatin1(s.flasher().identifier().OldIdHex));
    o.insert(QStringLiteral("new_id"), QString::fromLatin1(s.flasher().identifier().NewIdHex));
    QJsonArray crc;
    // Every block gets an entry whether or not it was built, so an index in the array is the
    // block's index; `blocks` tells how many were built.
    for (int i = 0; i < FirmwareLayout::kBlockCount; ++i)
        crc.append(QString::fromLatin1(f.firmware().block(i).CrcHex));
    o.insert(QStringLiteral("block_crc"), crc);
    s.out << QJsonDocument(o).toJson(QJsonDocument::Indented);
    return ok ? 0 : 1;
}

int ports(const FlashOptions &options)
{
    FlashSession s(options);
    QStringList list;
    s.flasher().GetComPortNames(list);
    for (const QString &port : list)
        s.out << port << Qt::endl;
    return 0;
}

int connect(const FlashOptions &options)
{
    FlashSession s(options);
    // Switched on before the search, so that the messages of the search itself are shown.
    s.echoMessages();
    return s.search(options.ports) ? 0 : 1;
}

// Checks the identifier, loads the firmware, finds the device, then programs up to `count` sensors
// in turn. Success means that all of them were programmed; a stop at any point gives 1.
int flash(const FlashOptions &options)
{
    // A refused identifier would only show once the first sensor is due: refuse
    // it before the firmware is loaded or a port is touched.
    if (options.id) {
        // The text is checked as hex or decimal by the same flag that setUidHex gets below, so
        // both judge it alike. The message goes straight to stderr because no session exists yet.
        const QString reason = options.id->isEmpty()
                                   ? QStringLiteral("it is empty")
                                   : DeviceIdentifier::checkText(*options.id, !options.decimal);
        if (!reason.isEmpty()) {
            QTextStream(stderr) << QStringLiteral("tpms-flash: identifier '%1' cannot be sent: %2")
                                       .arg(PlainText::escaped(*options.id), PlainText::escaped(reason))
                                << Qt::endl;
            return 1;
        }
    }

    FlashSession s(options);
    s.echoMessages();
    s.showProgress();
    QString error;
    if (!s.load(options.target, &error)) {
        // An empty error adds no line here; the flasher's own messages are already being echoed.
        if (!error.isEmpty())
            s.err << PlainText::escaped(error) << Qt::endl;
        return 1;
    }
    if (!s.search(options.ports))
        return 1;

    Flasher &f = s.flasher();
    f.setVehicle(options.vehicle);
    f.setWheel(options.position.value_or(Wheel::None));
    f.setUidHex(!options.decimal);
    if (options.id)
        f.setUidText(*options.id);
    SentIdentifier sent;
    // The lambda writes into the local `sent`, which the loop reads as soon as s.run returns, so
    // the signal has to arrive within the run.
    QObject::connect(&f, &Flasher::sensorProgrammed,
                     [&sent](const QByteArray &idHex, bool ok, const QString &result) {
                         sent = {true, idHex, ok, result};
                     });

    // The first failure ends the run: the device or the firmware is at fault,
    // and the next sensor would fail the same way.
    int programmed = 0;
    QString stop;
    // Both ends must be a terminal: with input or output redirected nobody could see the prompt or
    // answer it, and the sensors follow each other without a pause.
    const bool interactive = Terminal::isTerminal(stdin) && Terminal::isTerminal(stdout);
    QTextStream in(stdin);
    for (int sensor = 1; sensor <= options.count; ++sensor) {
        if (sensor > 1 && interactive) {
            // The values are the sensor due and the total: before the second of four the built-in
            // text begins with [2/4]. The flush is needed because the prompt does not end its
            // line.
            s.out << f.texts().format(BurnixText::NextSensor,
                                      {QString::number(sensor), QString::number(options.count)})
                  << Qt::flush;
            // Only end of input gives a null string; pressing Enter gives an empty one that is not
            // null, and the loop goes on.
            if (in.readLine().isNull()) {
                s.out << Qt::endl;
                stop = QStringLiteral("stopped before sensor %1: end of input").arg(sensor);
                break;
            }
        }
        // Cleared for each sensor, or a run that fails before sending would be reported with the
        // previous sensor's identifier.
        sent = {};
        // Read before the run, so the line names the wheel this sensor was started with, whatever
        // the flasher holds afterwards.
        const Wheel wheel = f.wheel();
        s.startProgress();
        const bool ok = s.run([&] { s.flasher().startDownload(true); }, Flasher::Operation::Program);
        s.stopProgress();
        if (sent.sent)
            s.out << sensorLine(sensor, wheel, sent, options.decimal) << Qt::endl;
        if (!ok) {
            // The programming run's own result; a later message (the journal's) may stand last.
            const QString failure = sent.sent && !sent.ok ? sent.result : f.lastMessage();
            stop = QStringLiteral("sensor %1 failed: %2").arg(sensor).arg(PlainText::escaped(failure));
            break;
        }
        ++programmed;
    }
    // With three sensors asked for and the second failing, this prints "sensors programmed: 1 of
    // 3; sensor 2 failed: " and the reason, and the status is 1.
    s.out << QStringLiteral("sensors programmed: %1 of %2").arg(programmed).arg(options.count);
    if (!stop.isEmpty())
        s.out << QStringLiteral("; ") << stop;
    s.out << Qt::endl;
    return programmed == options.count ? 0 : 1;
}

// Prints the journal as tab-separated lines under a header, or as a JSON array, while it is being
// read. Lines that are passed over go to the error stream and do not change the exit status.
int journal(const FlashOptions &options)
{
    FlashSession s(options);
    const QString path = s.flasher().settings().Journal;
    if (path.isEmpty()) {
        s.err << (options.journal ? QStringLiteral("tpms-flash: no journal named")
                                  : QStringLiteral("tpms-flash: no journal: Burnix.ini sets no Journal "
                                                   "(name one with --journal FILE)"))
              << Qt::endl;
        return 1;
    }
    const QString shownPath = PlainText::escaped(QDir::toNativeSeparators(path));
    const QStringList &columns = SensorJournal::columns();
    const QString separator = QStringLiteral("\t");

    // Nothing is printed before the file could be opened: a journal that cannot
    // be read prints no header and no array.
    bool started = false;
    bool first = true;
    // Called from both callbacks and once more after a good read; `started` makes it print the
    // header or the opening bracket a single time.
    const auto start = [&] {
        if (started)
            return;
        started = true;
        if (options.json)
            s.out << '[';
        else
            s.out << columns.join(separator) << '\n';
    };
    const auto print = [&](const JournalReader::Record &record) {
        start();
        if (options.since) {
            // The day as the line writes it: the shop's own date at that time.
            const QDate day =
                QDate::fromString(record.fields.constFirst().left(10), QStringLiteral("yyyy-MM-dd"));
            if (!day.isValid()) {
                s.err << QStringLiteral("tpms-flash: '%1' line %2 passed over: its time holds no date")
                             .arg(shownPath)
                             .arg(record.line)
                      << Qt::endl;
                return;
            }
            // The day of `since` itself is kept. start() has already run, so a journal with
            // nothing recent enough still gives a header or an empty array.
            if (day < *options.since)
                return;
        }
        if (options.json) {
            QJsonObject o;
            for (qsizetype i = 0; i < columns.size(); ++i)
                o.insert(columns.at(i), record.fields.at(i));
            s.out << (first ? "\n" : ",\n") << QJsonDocument(o).toJson(QJsonDocument::Compact);
        } else {
            // Cells are escaped one by one before the join, which leaves the separating tabs as
            // they are. The JSON branch needs no such step, since QJsonDocument does its own
            // quoting.
            QStringList cells;
            for (const QString &field : record.fields)
                cells << PlainText::escaped(field);
            s.out << cells.join(separator) << '\n';
        }
        first = false;
    };
    const auto passedOver = [&](qint64 line, const QString &reason) {
        start();
        // Sends out the records printed so far, so that the notice appears after them when both
        // streams share a terminal.
        s.out.flush();
        s.err
            << QStringLiteral("tpms-flash: '%1' line %2 passed over: %3").arg(shownPath).arg(line).arg(reason)
            << Qt::endl;
    };
    QString error;
    const bool read = JournalReader::read(path, print, passedOver, &error);
    if (read)
        start();
    // Also closes the array when reading broke off midway, so the output remains valid JSON.
    // Without records the result is "[]"; otherwise the bracket gets its own line.
    if (started && options.json)
        s.out << (first ? "]\n" : "\n]\n");
    s.out.flush();
    if (!read) {
        s.err << QStringLiteral("tpms-flash: cannot read the journal '%1': %2").arg(shownPath, error)
              << Qt::endl;
        return 1;
    }
    return 0;
}

// Collects one vehicle's records into a card and writes it only if at least one was found; unlike
// journal, it passes over bad lines silently.
int card(const FlashOptions &options)
{
    FlashSession s(options);
    const QString path = s.flasher().settings().Journal;
    if (path.isEmpty()) {
        s.err << QStringLiteral(
                     "tpms-flash: no journal: Burnix.ini sets no Journal (name one with --journal FILE)")
              << Qt::endl;
        return 1;
    }
    const QString shownPath = PlainText::escaped(QDir::toNativeSeparators(path));
    JobCards::FromJournal lines(options.vehicle, options.since.value_or(QDate()));
    QString error;
    if (!JournalReader::read(
            path, [&](const JournalReader::Record &record) { lines.take(record); },
            [](qint64, const QString &) {}, &error)) {
        s.err << QStringLiteral("tpms-flash: cannot read the journal '%1': %2").arg(shownPath, error)
              << Qt::endl;
        return 1;
    }
    if (!lines.found()) {
        s.err << QStringLiteral("tpms-flash: the journal '%1' holds no line of the vehicle '%2'")
                     .arg(shownPath, PlainText::escaped(options.vehicle))
              << Qt::endl;
        return 1;
    }
    JobCard card = lines.card();
    // Shop and time are added here, from the settings and the clock, before the card is turned
    // into HTML.
    card.shop = s.flasher().settings().ShopName;
    card.made = QDateTime::currentDateTime();
    const JobCard::Labels labels = s.flasher().texts().jobCardLabels();
    // The native form is for messages only; the writer gets the path as it was given.
    const QString pdf = QDir::toNativeSeparators(options.pdf);
    if (!JobCardPdf::write(card.html(labels), labels.title, options.pdf, &error)) {
        s.err << QStringLiteral("tpms-flash: cannot write '%1': %2").arg(PlainText::escaped(pdf), error)
              << Qt::endl;
        return 1;
    }
    s.out << QStringLiteral("job card: %1 (%2 sensors)").arg(PlainText::escaped(pdf)).arg(card.sensors.size())
          << Qt::endl;
    return 0;
}

} // namespace FlashTool
