#include "flasher/cli/FlashArguments.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <optional>
#include <vector>

#ifndef TPMS_BURNIX_VERSION
#define TPMS_BURNIX_VERSION "unknown"
#endif

namespace FlashArguments {

namespace {

struct OptionSpec
{
    const char *name;      // without the dashes
    const char *valueName; // nullptr: a switch
    const char *help;      // "\n" starts a line indented under the first
    bool repeatable = false;
};

struct CommandSpec
{
    const char *name;
    const char *synopsis;
    const char *summary; // its line in the tool's list of commands
    const char *about;
    std::vector<OptionSpec> options; // besides --dir and --help
    const char *exitStatus;
};

const OptionSpec kDirOption{"dir", "D",
                            "Burnix's folder: Burnix.ini, the language files, Firmware/\n"
                            "(default: the folder tpms-flash is in)"};
const OptionSpec kHelpOption{"help", nullptr, "this help"};

const std::vector<CommandSpec> &commands()
{
    static const std::vector<CommandSpec> list{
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
         "real UART, then the ExtraPorts setting of Burnix.ini.",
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
         "                        [--count N] [--journal FILE]",
         "program sensors",
         "Loads the firmware, finds the device and runs Burnix's automatic chain (download, check,\n"
         "programming) for each sensor in turn. Prints each status message on its own line, then for\n"
         "each sensor that was sent the program command the identifier written to it:\n"
         "    sensor 1: ID 1A2B3C4D ok\n"
         "    sensor 2: ID 1A0F3301 failed: <the failure message>\n"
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
           "A journal that cannot be written is reported and changes nothing else"}},
         "0 every sensor programmed, 1 failure (an identifier that cannot be sent, no\n"
         "firmware, no device, a failed sensor), 2 usage error"},
    };
    return list;
}

const CommandSpec *findCommand(const QString &name)
{
    for (const CommandSpec &c : commands()) {
        if (name == QLatin1String(c.name))
            return &c;
    }
    return nullptr;
}

QString dashed(const QString &name)
{
    return QStringLiteral("--") + name;
}

// The options' lines of a help text, their descriptions in one column.
QString optionLines(const std::vector<OptionSpec> &options)
{
    const auto label = [](const OptionSpec &o) {
        QString text =
            o.name == kHelpOption.name ? QStringLiteral("-h, --help") : dashed(QLatin1String(o.name));
        if (o.valueName)
            text += QLatin1Char(' ') + QLatin1String(o.valueName);
        return text;
    };
    qsizetype width = 0;
    for (const OptionSpec &o : options)
        width = qMax(width, label(o).size());
    QString text;
    for (const OptionSpec &o : options) {
        const QStringList lines = QString::fromUtf8(o.help).split(QLatin1Char('\n'));
        text += QStringLiteral("  ") + label(o).leftJustified(width + 2) + lines.first() + QLatin1Char('\n');
        for (qsizetype i = 1; i < lines.size(); ++i)
            text += QString(width + 4, QLatin1Char(' ')) + lines.at(i) + QLatin1Char('\n');
    }
    return text;
}

QString commandHelp(const CommandSpec &c)
{
    std::vector<OptionSpec> options = c.options;
    options.push_back(kDirOption);
    options.push_back(kHelpOption);
    return QStringLiteral("usage: %1\n\n%2\n\nOptions:\n%3\nExit status: %4.\n")
        .arg(QLatin1String(c.synopsis), QString::fromUtf8(c.about), optionLines(options),
             QString::fromUtf8(c.exitStatus));
}

QString toolHelp()
{
    QString list;
    for (const CommandSpec &c : commands())
        list += QStringLiteral("  %1%2\n")
                    .arg(QString::fromLatin1(c.name).leftJustified(10), QLatin1String(c.summary));
    return QStringLiteral(
               "usage: tpms-flash COMMAND [OPTIONS]\n"
               "       tpms-flash help [COMMAND]\n"
               "       tpms-flash --version\n\n"
               "Burnix's flasher core from the command line. It reads Burnix.ini and the\n"
               "language files of Burnix's folder and prints the messages Burnix would show.\n\n"
               "Commands:\n%1\n"
               "Options of every command:\n%2\n"
               "'tpms-flash help COMMAND' or 'tpms-flash COMMAND --help' lists a command's options.\n\n"
               "Exit status: 0 success, 1 failure (with the reason), 2 usage error.\n")
        .arg(list, optionLines({kDirOption, kHelpOption}));
}

FlashRequest print(const QString &text)
{
    FlashRequest r;
    r.kind = FlashRequest::Kind::Print;
    r.text = text;
    return r;
}

// The reason, then the command's synopsis (or every command's) and where to read more.
FlashRequest usageError(const QString &reason, const CommandSpec *command = nullptr)
{
    FlashRequest r;
    r.kind = FlashRequest::Kind::UsageError;
    r.text = QStringLiteral("tpms-flash: ") + reason + QLatin1Char('\n');
    if (command) {
        r.text += QStringLiteral("usage: %1\nMore: tpms-flash help %2\n")
                      .arg(QLatin1String(command->synopsis), QLatin1String(command->name));
        return r;
    }
    QString prefix = QStringLiteral("usage: ");
    for (const CommandSpec &c : commands()) {
        r.text += prefix + QLatin1String(c.synopsis) + QLatin1Char('\n');
        prefix = QStringLiteral("       ");
    }
    r.text += QStringLiteral("More: tpms-flash help\n");
    return r;
}

// The option as it was typed ("-x", "--foo" without "=value"), for messages.
QString typedOption(const QStringList &args, const QString &name)
{
    for (const QString &a : args) {
        if (a == QLatin1String("--"))
            break;
        const QString option = a.section(QLatin1Char('='), 0, 0);
        if (option.startsWith(QLatin1Char('-')) &&
            QString(option).remove(QRegularExpression(QStringLiteral("^--?"))) == name)
            return option;
    }
    return dashed(name);
}

QString unknownOption(const CommandSpec &command, const QString &typed, const QString &name)
{
    for (const CommandSpec &other : commands()) {
        for (const OptionSpec &o : other.options) {
            if (name == QLatin1String(o.name))
                return QStringLiteral("%1 is not an option of %2").arg(typed, QLatin1String(command.name));
        }
    }
    return QStringLiteral("unknown option '%1'").arg(typed);
}

// --count: a whole number of sensors, 1 or more, that fits an int.
std::optional<QString> countError(const QString &text, int *count)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(text).hasMatch())
        return QStringLiteral("--count needs a number of sensors (1 or more), not '%1'").arg(text);
    bool ok = false;
    *count = text.toInt(&ok);
    if (!ok)
        return QStringLiteral("--count '%1' is too large").arg(text);
    if (*count < 1)
        return QStringLiteral("--count needs a number of sensors (1 or more), not '%1'").arg(text);
    return std::nullopt;
}

std::optional<QString> dirError(const QString &dir)
{
    if (dir.isEmpty())
        return QStringLiteral("--dir needs a folder, not an empty name");
    const QFileInfo info(dir);
    if (!info.exists())
        return QStringLiteral("--dir '%1' does not exist").arg(dir);
    if (!info.isDir())
        return QStringLiteral("--dir '%1' is not a folder").arg(dir);
    return std::nullopt;
}

FlashRequest parseCommand(const CommandSpec &spec, const QStringList &args, const QString &programFolder)
{
    // Asking for help wins over whatever else is on the line.
    for (const QString &a : args) {
        if (a == QLatin1String("--"))
            break;
        if (a == QLatin1String("-h") || a == QLatin1String("--help"))
            return print(commandHelp(spec));
    }

    std::vector<OptionSpec> options = spec.options;
    options.push_back(kDirOption);
    QCommandLineParser parser;
    // "-dir" is --dir, never -d -i -r.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionSpec &o : options) {
        const QString name = QLatin1String(o.name);
        parser.addOption(o.valueName ? QCommandLineOption(name, QString(), QLatin1String(o.valueName))
                                     : QCommandLineOption(name));
    }
    // The parser takes the program's name first.
    if (!parser.parse(QStringList{QStringLiteral("tpms-flash")} + args)) {
        if (!parser.unknownOptionNames().isEmpty()) {
            const QString name = parser.unknownOptionNames().first();
            return usageError(unknownOption(spec, typedOption(args, name), name), &spec);
        }
        // A missing value (only the last argument can lack one) or a value given to a switch.
        QString reason = parser.errorText();
        if (reason.endsWith(QLatin1Char('.')))
            reason.chop(1);
        if (!reason.isEmpty())
            reason[0] = reason[0].toLower();
        return usageError(reason, &spec);
    }

    QHash<QString, int> seen;
    for (const QString &name : parser.optionNames()) {
        for (const OptionSpec &o : options) {
            if (name == QLatin1String(o.name) && !o.repeatable && ++seen[name] == 2)
                return usageError(QStringLiteral("%1 given twice").arg(dashed(name)), &spec);
        }
    }

    const QString command = QLatin1String(spec.name);
    FlashRequest r;
    r.kind = FlashRequest::Kind::Run;
    r.command = command;
    FlashOptions &o = r.options;
    o.dir = programFolder;
    if (parser.isSet(QStringLiteral("dir"))) {
        o.dir = parser.value(QStringLiteral("dir"));
        if (const auto error = dirError(o.dir))
            return usageError(*error, &spec);
    }

    QStringList positional = parser.positionalArguments();
    if (command == QLatin1String("inspect")) {
        if (positional.isEmpty())
            return usageError(QStringLiteral("inspect needs a firmware file or name"), &spec);
        o.target = positional.takeFirst();
        o.json = parser.isSet(QStringLiteral("json"));
    }
    if (!positional.isEmpty())
        return usageError(QStringLiteral("unexpected argument '%1'").arg(positional.first()), &spec);
    if (command == QLatin1String("connect") || command == QLatin1String("flash")) {
        o.ports = parser.values(QStringLiteral("port"));
        if (o.ports.contains(QString()))
            return usageError(QStringLiteral("--port needs a port name, not an empty one"), &spec);
    }
    if (command != QLatin1String("flash"))
        return r;

    if (!parser.isSet(QStringLiteral("firmware")))
        return usageError(QStringLiteral("flash needs --firmware"), &spec);
    // An empty name is no usage error: it is a firmware that is not found.
    o.target = parser.value(QStringLiteral("firmware"));
    if (parser.isSet(QStringLiteral("id")))
        o.id = parser.value(QStringLiteral("id"));
    o.decimal = parser.isSet(QStringLiteral("decimal"));
    if (parser.isSet(QStringLiteral("count"))) {
        if (const auto error = countError(parser.value(QStringLiteral("count")), &o.count))
            return usageError(*error, &spec);
    }
    if (parser.isSet(QStringLiteral("journal")))
        o.journal = parser.value(QStringLiteral("journal"));
    return r;
}

} // namespace

QString helpText(const QString &command)
{
    if (command.isEmpty())
        return toolHelp();
    const CommandSpec *c = findCommand(command);
    return c ? commandHelp(*c) : QString();
}

FlashRequest parse(const QStringList &args, const QString &programFolder)
{
    if (args.isEmpty())
        return usageError(QStringLiteral("a command is needed"));
    const QString &first = args.first();
    if (first == QLatin1String("help") || first == QLatin1String("-h") || first == QLatin1String("--help")) {
        if (args.size() == 1)
            return print(toolHelp());
        if (args.size() > 2)
            return usageError(QStringLiteral("help takes one command"));
        const CommandSpec *c = findCommand(args.at(1));
        if (!c)
            return usageError(QStringLiteral("unknown command '%1'").arg(args.at(1)));
        return print(commandHelp(*c));
    }
    if (first == QLatin1String("--version")) {
        if (args.size() > 1)
            return usageError(QStringLiteral("--version takes nothing after it"));
        return print(QStringLiteral("tpms-flash %1\n").arg(QLatin1String(TPMS_BURNIX_VERSION)));
    }
    const CommandSpec *c = findCommand(first);
    if (!c) {
        if (first.startsWith(QLatin1Char('-')))
            return usageError(QStringLiteral("the command comes first, before '%1'").arg(first));
        return usageError(QStringLiteral("unknown command '%1'").arg(first));
    }
    return parseCommand(*c, args.mid(1), programFolder);
}

} // namespace FlashArguments
