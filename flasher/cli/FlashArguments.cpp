/*
 * Turns the command line of tpms-flash into a FlashRequest and supplies the help text, both from
 * one static table of commands and options. parse hands the arguments to the shared CommandLine
 * parser with that table and passes on an outcome that is no command to run. It then applies the
 * rules particular to each command: required options, the forms of numbers, dates and wheels, and
 * arguments left over. The checks run in a fixed order and the first that fails returns a usage
 * error, so a request of kind Run has passed the checks for its command.
 */
#include "flasher/cli/FlashArguments.h"

#include "common/CommandLine.h"
#include "common/PlainText.h"
#include "flasher/core/BurnixTexts.h"

#include <QRegularExpression>

#include <optional>

namespace FlashArguments {

namespace {

using CommandLine::CommandSpec;
using CommandLine::OptionSpec;
using CommandLine::ToolSpec;

// Built on the first call and kept until the program ends, so pointers to its commands stay valid
// after the call. The option names in it are the strings parse looks up with isSet, value and
// values: a rename has to be made in both places. A null second field stands for an option without
// a value, as with json, and a closing true for one that may be repeated, as with port.
const ToolSpec &tool()
{
    static const ToolSpec toolSpec{
        "tpms-flash",
        kBurnixVersion,
        "Burnix's flasher core from the command line. It reads Burnix.ini and the\n"
        "language files of Burnix's folder and prints the messages Burnix would show.",
        {"dir", "D",
         "Burnix's folder: Burnix.ini, the language files, Firmware/\n"
         "(default: the folder tpms-flash is in)"},
        {
            {"inspect",
             "tpms-flash inspect [--dir D] [--json] FILE-OR-NAME",
             "load a firmware file and report on it",
             "Loads a firmware as Burnix does and prints its last status message: the lines read and the\n"
             "check code, or on standard error why the file cannot be used. FILE-OR-NAME is a path, or a\n"
             "name matched as the start of a file name in FirmwarePath (Burnix.ini).",
             {{"json", nullptr,
               "print one JSON object: ok, message, path, lines, blocks, check_code,\n"
               "initial_code, new_id, block_crc"}},
             "0 the firmware loads, 1 it does not or is not found, 2 usage error"},
            {"ports",
             "tpms-flash ports [--dir D]",
             "list the ports a connection search tries",
             "Prints the ports a connection search tries, one a line: the machine's serial ports with a\n"
             "real UART, then the ports the ExtraPorts setting of Burnix.ini names.",
             {},
             "0 listed (the list may be empty), 2 usage error"},
            {"connect",
             "tpms-flash connect [--dir D] [--port P]...",
             "find the programming device",
             "Tries the ports in turn until the programming device answers and prints Burnix's message:\n"
             "the port with the device's bytes, or that no device was found. A port that cannot be opened\n"
             "is named on standard error with the system's reason.",
             {{"port", "P",
               "a port to try; repeat for more, tried in order\n"
               "(default: the ports that 'tpms-flash ports' lists)",
               true}},
             "0 a device answered, 1 none did, 2 usage error"},
            {"flash",
             "tpms-flash flash [--dir D] --firmware NAME-OR-PATH [--port P]... [--id ID] [--decimal]\n"
             "                        [--count N] [--journal FILE] [--vehicle TEXT] [--position W]",
             "program sensors",
             "Loads the firmware, finds the device and runs Burnix's automatic chain (download, check,\n"
             "programming) for each sensor in turn. Prints each status message on its own line, then for\n"
             "each sensor that was sent the program command the identifier written to it:\n"
             "    sensor 1: ID 1A2B3C4D ok\n"
             "    sensor 2: ID 1A0F3301 failed: <the failure message>\n"
             "(with --position, the wheel follows the number: \"sensor 1 FL: ID ...\")\n"
             "and, once a device was found, \"sensors programmed: N of M\" last, followed by\n"
             "\"; sensor K failed: <message>\" when a sensor failed. The first failure ends the run: a\n"
             "failing sensor points at the device or the firmware, and the next one would fail alike.\n"
             "On a terminal the download and programming percentages are shown as they change (the\n"
             "programming one as the device reports it), and before each further sensor it waits for\n"
             "Enter (end of input stops the run).",
             {{"firmware", "NAME-OR-PATH",
               "the firmware: a path, or a name matched as the start of a file name\n"
               "in FirmwarePath (required)"},
              {"port", "P",
               "a port to try; repeat for more, tried in order\n"
               "(default: the ports that 'tpms-flash ports' lists)",
               true},
              {"id", "ID",
               "the first sensor's identifier: up to 8 hex digits, or a signed 32-bit\n"
               "number with --decimal; one that cannot be sent fails before anything\n"
               "else is done (default: Burnix's proposal after the load). Each further\n"
               "sensor gets Burnix's next proposal: a generated identifier when AutoGen\n"
               "is on, else the same one again"},
              {"decimal", nullptr, "--id is decimal; identifiers are also printed in decimal"},
              {"count", "N", "how many sensors to program, 1 or more (default: 1)"},
              {"journal", "FILE",
               "append a line per programming attempt to FILE (relative to the current\n"
               "folder) in place of the Journal setting of Burnix.ini; '' for none.\n"
               "A journal that cannot be written is reported and changes nothing else"},
              {"vehicle", "TEXT",
               "the vehicle the firmware is for, kept in the journal's vehicle column\n"
               "as Burnix keeps the vehicle of a hand-off from Carvio (default: none)"},
              {"position", "W",
               "the wheel the first sensor is for, kept in the journal's position column:\n"
               "FL, FR, RR, RL or SP (spare), in any letter case. Each further sensor is\n"
               "for the next wheel round the car, FL, FR, RR, RL, then SP (default: none)"}},
             "0 every sensor programmed, 1 failure (an identifier that cannot be sent, no\n"
             "firmware, no device, a failed sensor), 2 usage error"},
            {"journal",
             "tpms-flash journal [--dir D] [--journal FILE] [--since DATE] [--json]",
             "print the journal of programmed sensors",
             "Prints the lines of the journal of programmed sensors (the Journal setting of Burnix.ini)\n"
             "in file order: a header line with the column names, then one line per programming\n"
             "attempt, fields tab-separated, with a backslash, tab, line end and any other control\n"
             "character written as an escape (\\\\, \\t, \\n, \\r, \\xNN; \\uNNNN for the line\n"
             "separators and the characters that set the direction of text). Columns: time, firmware,\n"
             "check_code, id, result, vehicle, position (each empty on a line written before it was\n"
             "kept).\n"
             "A line that holds no record (too few or too many fields, a quote never closed) is\n"
             "named on standard error and passed over.",
             {{"journal", "FILE",
               "read FILE (relative to the current folder) in place of the Journal\n"
               "setting of Burnix.ini"},
              {"since", "DATE",
               "only the lines of DATE (YYYY-MM-DD) and later, by the date their time\n"
               "is written with (the shop's local date)"},
              {"json", nullptr,
               "print one JSON array of objects, one a line, with the column names as\n"
               "keys and the fields as they are"}},
             "0 the journal was read, 1 there is none or it cannot be read, 2 usage error"},
            {"card",
             "tpms-flash card [--dir D] --vehicle TEXT [--journal FILE] [--since DATE] --pdf FILE",
             "write a vehicle's job card as a PDF",
             "Writes the job card of a vehicle, as Burnix prints it, to a PDF file: the shop's name\n"
             "(ShopName in Burnix.ini), the date, the vehicle, the firmware and its check code, and for\n"
             "each wheel the identifier of its latest line in the journal, in hex and in decimal, with\n"
             "its result. The vehicle is matched whole, as the journal's vehicle column holds it.",
             {{"vehicle", "TEXT", "the vehicle, as the journal's vehicle column holds it (required)"},
              {"journal", "FILE",
               "read FILE (relative to the current folder) in place of the Journal\n"
               "setting of Burnix.ini"},
              {"since", "DATE", "only the lines of DATE (YYYY-MM-DD) and later"},
              {"pdf", "FILE", "the PDF file to write, replaced whole when it is there (required)"}},
             "0 the card was written, 1 no journal, no line of the vehicle or a file that cannot be\n"
             "written, 2 usage error"},
        }};
    return toolSpec;
}

// --count: a whole number of sensors, 1 or more, that fits an int.
std::optional<QString> countError(const QString &text, int *count)
{
    // toInt alone would also take a sign or leading spaces; with this test '+3' and '-1' get the
    // message about a number of sensors.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // A command line can hold any character, so here and in the other messages the argument is
    // quoted in its escaped form.
    if (!digits.match(text).hasMatch())
        return QStringLiteral("--count needs a number of sensors (1 or more), not '%1'")
            .arg(PlainText::escaped(text));
    // After the digits test a failure means that the number does not fit: 2147483647 passes,
    // 2147483648 does not. A failed toInt gives 0 and *count is overwritten with it, which does no
    // harm because the caller then drops the options.
    bool ok = false;
    *count = text.toInt(&ok);
    if (!ok)
        return QStringLiteral("--count '%1' is too large").arg(PlainText::escaped(text));
    // 0 and 000 are digits and fit an int, so they get as far as this test.
    if (*count < 1)
        return QStringLiteral("--count needs a number of sensors (1 or more), not '%1'")
            .arg(PlainText::escaped(text));
    // The optional holds the error, not the result: empty means that *count is good to use.
    return std::nullopt;
}

// --since: a day of the calendar, written YYYY-MM-DD.
std::optional<QDate> sinceDate(const QString &text)
{
    // The form is tested first and the calendar afterwards: 2024-2-3 fails here, while 2024-02-30
    // has the right form and is turned away by isValid.
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// Wraps the shared usage error as a request that is not to be run, so that a check in parse can
// return it directly. `command` is the one whose rule was broken.
FlashRequest usageError(const QString &reason, const CommandSpec *command)
{
    return FlashRequest::notRun(CommandLine::usageError(tool(), reason, command));
}

} // namespace

// Reads the same table as parse, so an option added there is known to the help and to the parser
// together.
QString helpText(const QString &command)
{
    return CommandLine::helpText(tool(), command);
}

// Each command fills only the options it reads; the others keep their initial values. For example,
// "flash --firmware AB --count 3 --position rl" gives target "AB", count 3 and position RearLeft,
// with ports, id and journal left unset.
FlashRequest parse(const QStringList &args, const QString &programFolder)
{
    const CommandLine::Request shared = CommandLine::parse(tool(), args, programFolder);
    // Has to come before the command is looked at: the code below dereferences shared.command and
    // relies on a request of kind Run having one.
    if (shared.kind != CommandLine::Request::Kind::Run)
        return FlashRequest::notRun(shared);
    const CommandSpec *commandSpec = shared.command;

    const QString command = QLatin1String(commandSpec->name);
    // Marked as Run before the checks are made. A failed check returns a separate request from
    // usageError, so a half-filled `r` does not reach the caller.
    FlashRequest r;
    r.kind = FlashRequest::Kind::Run;
    r.command = command;
    FlashOptions &o = r.options;
    o.dir = shared.dir;

    // A copy, because inspect takes its argument off the list and whatever is left after that is
    // one too many.
    QStringList positional = shared.positional;
    if (command == QLatin1String("inspect")) {
        if (positional.isEmpty())
            return usageError(QStringLiteral("inspect needs a firmware file or name"), commandSpec);
        o.target = positional.takeFirst();
        o.json = shared.isSet("json");
    }
    // Only inspect has taken an argument by now, so "ports x" fails on x and "inspect a b" on b.
    // Just the first surplus argument is named.
    if (!positional.isEmpty())
        return usageError(
            QStringLiteral("unexpected argument '%1'").arg(PlainText::escaped(positional.first())),
            commandSpec);
    if (command == QLatin1String("connect") || command == QLatin1String("flash")) {
        // Kept in the order given, which is the order the ports are tried in. Without --port the
        // list is empty, which FlashSession::search takes as a request for the ports Burnix would
        // try.
        o.ports = shared.values("port");
        // Qt compares a null and an empty string as equal, so this also finds the empty text of
        // --port ''.
        if (o.ports.contains(QString()))
            return usageError(QStringLiteral("--port needs a port name, not an empty one"), commandSpec);
    }
    if (command == QLatin1String("card")) {
        // An empty value counts as a missing one, here and for --pdf: the card needs a vehicle to
        // match and a file to write.
        if (!shared.isSet("vehicle") || shared.value("vehicle").isEmpty())
            return usageError(QStringLiteral("card needs --vehicle"), commandSpec);
        if (!shared.isSet("pdf") || shared.value("pdf").isEmpty())
            return usageError(QStringLiteral("card needs --pdf"), commandSpec);
        o.vehicle = shared.value("vehicle");
        o.pdf = shared.value("pdf");
    }
    // Both commands read the journal, so they take its file and the first day in the same way.
    // They return at the end of this block, before the rules for flash.
    if (command == QLatin1String("journal") || command == QLatin1String("card")) {
        o.json = shared.isSet("json");
        // Stored only when given, because an empty name differs from none: FlashSession leaves the
        // Journal setting of Burnix.ini alone when the option is unset, and replaces it with an
        // empty one for --journal ''.
        if (shared.isSet("journal"))
            o.journal = shared.value("journal");
        if (shared.isSet("since")) {
            // Without --since the field is empty too, so a text that sinceDate rejects must end in
            // an error here, or it would pass for a command line that named no date.
            o.since = sinceDate(shared.value("since"));
            if (!o.since)
                return usageError(QStringLiteral("--since needs a date written YYYY-MM-DD, not '%1'")
                                      .arg(PlainText::escaped(shared.value("since"))),
                                  commandSpec);
        }
        return r;
    }
    // inspect, ports and connect are complete at this point; what follows is for flash alone.
    if (command != QLatin1String("flash"))
        return r;

    if (!shared.isSet("firmware"))
        return usageError(QStringLiteral("flash needs --firmware"), commandSpec);
    // An empty name is no usage error: it is a firmware that is not found.
    o.target = shared.value("firmware");
    // Kept as text and not checked here. Its reading depends on --decimal, and an identifier that
    // cannot be sent is documented as a failure with exit code 1, not as a usage error with 2.
    if (shared.isSet("id"))
        o.id = shared.value("id");
    o.decimal = shared.isSet("decimal");
    if (shared.isSet("count")) {
        // When no error comes back, countError has already stored the number in o.count.
        if (const auto error = countError(shared.value("count"), &o.count))
            return usageError(*error, commandSpec);
    }
    // The name is kept as typed; FlashSession resolves a relative one against the current folder.
    if (shared.isSet("journal"))
        o.journal = shared.value("journal");
    // Unlike card, flash does not insist on a vehicle, so an empty one is no error here.
    o.vehicle = shared.value("vehicle");
    if (shared.isSet("position")) {
        const QString code = shared.value("position");
        // fromCode reads an empty text as Wheel::None, but --position has to name a wheel, so ''
        // is turned into no match before the lookup. Thus 'fl' gives FrontLeft, while '' and 'XX'
        // both lead to the error below.
        o.position = code.isEmpty() ? std::nullopt : WheelPosition::fromCode(code);
        if (!o.position)
            return usageError(QStringLiteral("--position needs FL, FR, RR, RL or SP, not '%1'")
                                  .arg(PlainText::escaped(code)),
                              commandSpec);
    }
    return r;
}

} // namespace FlashArguments
