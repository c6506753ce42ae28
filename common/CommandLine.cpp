/*
 * Turns a tool's table of commands and its argument list into a Request, and builds the help and
 * usage texts from the same table. parse settles the help and version forms and looks up the
 * command by the first argument; parseCommand then reads the rest with QCommandLineParser and
 * checks it. Nothing here prints or exits: a bad command line also comes back as a Request, whose
 * kind tells the caller what to do with its text. A Request to run points into the ToolSpec it was
 * parsed with, so that table must outlive it and stay unchanged.
 */
#include "common/CommandLine.h"

#include "common/PlainText.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

namespace CommandLine {

namespace {

// Serves the help texts alone: parseCommand looks for -h and --help itself and does not register
// this option with the parser.
const OptionSpec kHelpOption{"help", nullptr, "this help"};

// The match is exact and case-sensitive. The pointer leads into tool.commands, and is null when no
// command has that name.
const CommandSpec *findCommand(const ToolSpec &tool, const QString &name)
{
    for (const CommandSpec &c : tool.commands) {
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
        // The names are compared as pointers: copies of kHelpOption keep its pointer, which is how
        // its entry gets the extra "-h".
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
    // Two spaces of indent and two of gap surround the widest label. With labels "-h, --help" (10)
    // and "--dir FOLDER" (12), width is 12, so descriptions start after 16 characters, and later
    // lines are indented by the same width + 4.
    for (const OptionSpec &o : options) {
        const QStringList lines = QString::fromUtf8(o.help).split(QLatin1Char('\n'));
        text += QStringLiteral("  ") + label(o).leftJustified(width + 2) + lines.first() + QLatin1Char('\n');
        for (qsizetype i = 1; i < lines.size(); ++i)
            text += QString(width + 4, QLatin1Char(' ')) + lines.at(i) + QLatin1Char('\n');
    }
    return text;
}

QString commandHelp(const ToolSpec &tool, const CommandSpec &c)
{
    // A copy, so that the two shared options can follow the command's own without changing the
    // table.
    std::vector<OptionSpec> options = c.options;
    options.push_back(tool.dirOption);
    options.push_back(kHelpOption);
    // One arg() call with several texts fills all places in a single pass, so a "%1" inside a
    // synopsis or description is left as it stands. Chained calls would replace it.
    return QStringLiteral("usage: %1\n\n%2\n\nOptions:\n%3\nExit status: %4.\n")
        .arg(QString::fromUtf8(c.synopsis), QString::fromUtf8(c.about), optionLines(options),
             QString::fromUtf8(c.exitStatus));
}

QString toolHelp(const ToolSpec &tool)
{
    const QString name = QLatin1String(tool.name);
    QString list;
    // The name column is ten wide, so a name needs fewer than ten characters to keep a gap before
    // its summary.
    for (const CommandSpec &c : tool.commands)
        list += QStringLiteral("  %1%2\n")
                    .arg(QString::fromLatin1(c.name).leftJustified(10), QString::fromUtf8(c.summary));
    return QStringLiteral("usage: %1 COMMAND [OPTIONS]\n"
                          "       %1 help [COMMAND]\n"
                          "       %1 --version\n\n"
                          "%2\n\n"
                          "Commands:\n%3\n"
                          "Options of every command:\n%4\n"
                          "'%1 help COMMAND' or '%1 COMMAND --help' lists a command's options.\n\n"
                          "Exit status: 0 success, 1 failure (with the reason), 2 usage error.\n")
        .arg(name, QString::fromUtf8(tool.about), list, optionLines({tool.dirOption, kHelpOption}));
}

Request print(const QString &text)
{
    Request r;
    r.kind = Request::Kind::Print;
    r.text = text;
    return r;
}

// The option as it was typed ("-x", "--foo" without "=value"), for messages.
QString typedOption(const QStringList &args, const QString &name)
{
    // The parser reports an unknown option without its dashes, so the argument is searched for
    // again. For the name "foo", "-foo=3" is cut to "-foo", matches once its dash is removed, and
    // is returned as "-foo".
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

QString unknownOption(const ToolSpec &tool, const CommandSpec &command, const QString &typed,
                      const QString &name)
{
    // The command's own options were registered with the parser and cannot be unknown, so a match
    // here belongs to another command. That gets a more helpful message than a misspelt option.
    for (const CommandSpec &other : tool.commands) {
        for (const OptionSpec &o : other.options) {
            if (name == QLatin1String(o.name))
                return QStringLiteral("%1 is not an option of %2")
                    .arg(PlainText::escaped(typed), QLatin1String(command.name));
        }
    }
    return QStringLiteral("unknown option '%1'").arg(PlainText::escaped(typed));
}

// No value means the folder can be used. QFileInfo follows links, so a link to a folder passes and
// a dangling one counts as not existing.
std::optional<QString> dirError(const QString &dir)
{
    if (dir.isEmpty())
        return QStringLiteral("--dir needs a folder, not an empty name");
    const QFileInfo info(dir);
    if (!info.exists())
        return QStringLiteral("--dir '%1' does not exist").arg(PlainText::escaped(dir));
    if (!info.isDir())
        return QStringLiteral("--dir '%1' is not a folder").arg(PlainText::escaped(dir));
    return std::nullopt;
}

Request parseCommand(const ToolSpec &tool, const CommandSpec &commandSpec, const QStringList &args,
                     const QString &programFolder)
{
    // Asking for help wins over whatever else is on the line.
    for (const QString &a : args) {
        // Words after "--" are plain arguments, so "--help" there asks for nothing. Before it,
        // even a "--help" meant as an option's value counts, as this scan does not know which
        // words are values.
        if (a == QLatin1String("--"))
            break;
        if (a == QLatin1String("-h") || a == QLatin1String("--help"))
            return print(commandHelp(tool, commandSpec));
    }

    std::vector<OptionSpec> options = commandSpec.options;
    options.push_back(tool.dirOption);
    QCommandLineParser parser;
    // "-dir" is --dir, never -d -i -r.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionSpec &o : options) {
        const QString name = QLatin1String(o.name);
        // A value name makes the parser demand a value; without one the option is a switch. No
        // description is passed, because the help texts come from the table.
        parser.addOption(o.valueName ? QCommandLineOption(name, QString(), QLatin1String(o.valueName))
                                     : QCommandLineOption(name));
    }
    // The parser takes the program's name first.
    if (!parser.parse(QStringList{QLatin1String(tool.name)} + args)) {
        // Unknown options are handled first, and only the first of them is reported.
        if (!parser.unknownOptionNames().isEmpty()) {
            const QString name = parser.unknownOptionNames().first();
            return usageError(tool, unknownOption(tool, commandSpec, typedOption(args, name), name),
                              &commandSpec);
        }
        // A missing value (only the last argument can lack one) or a value given to a switch.
        QString reason = parser.errorText();
        // The parser's sentence loses its full stop and capital to fit after "TOOL: " in
        // usageError.
        if (reason.endsWith(QLatin1Char('.')))
            reason.chop(1);
        if (!reason.isEmpty())
            reason[0] = reason[0].toLower();
        return usageError(tool, reason, &commandSpec);
    }

    // optionNames() lists an option once for each time it was given, so the second "--dir" brings
    // its count to 2 and is refused. Repeatable options are not counted.
    QHash<QString, int> seen;
    for (const QString &name : parser.optionNames()) {
        for (const OptionSpec &o : options) {
            if (name == QLatin1String(o.name) && !o.repeatable && ++seen[name] == 2)
                return usageError(tool, QStringLiteral("%1 given twice").arg(dashed(name)), &commandSpec);
        }
    }

    Request r;
    r.kind = Request::Kind::Run;
    r.command = &commandSpec;
    r.dir = programFolder;
    const QString dirName = QLatin1String(tool.dirOption.name);
    // Only a folder given with --dir is checked; programFolder is taken as it is.
    if (parser.isSet(dirName)) {
        r.dir = parser.value(dirName);
        if (const auto error = dirError(r.dir))
            return usageError(tool, *error, &commandSpec);
    }
    // Walks the command's own options, not the list with --dir added, so --dir reaches the caller
    // only through r.dir. A switch is stored with an empty list: isSet() is true while value() is
    // empty.
    for (const OptionSpec &o : commandSpec.options) {
        const QString name = QLatin1String(o.name);
        if (parser.isSet(name))
            r.options.insert(name, o.valueName ? parser.values(name) : QStringList());
    }
    r.positional = parser.positionalArguments();
    return r;
}

} // namespace

Request usageError(const ToolSpec &tool, const QString &reason, const CommandSpec *command)
{
    const QString name = QLatin1String(tool.name);
    Request r;
    r.kind = Request::Kind::UsageError;
    // The reason is joined on, not passed through arg(), so a "%1" typed by the user and quoted in
    // it stays unchanged.
    r.text = name + QStringLiteral(": ") + reason + QLatin1Char('\n');
    if (command) {
        r.text += QStringLiteral("usage: %1\nMore: %2 help %3\n")
                      .arg(QString::fromUtf8(command->synopsis), name, QLatin1String(command->name));
        return r;
    }
    // Later synopses are indented by seven spaces, the length of "usage: ", to line up under the
    // first.
    QString prefix = QStringLiteral("usage: ");
    for (const CommandSpec &c : tool.commands) {
        r.text += prefix + QString::fromUtf8(c.synopsis) + QLatin1Char('\n');
        prefix = QStringLiteral("       ");
    }
    r.text += QStringLiteral("More: %1 help\n").arg(name);
    return r;
}

QString helpText(const ToolSpec &tool, const QString &command)
{
    if (command.isEmpty())
        return toolHelp(tool);
    const CommandSpec *c = findCommand(tool, command);
    return c ? commandHelp(tool, *c) : QString();
}

Request parse(const ToolSpec &tool, const QStringList &args, const QString &programFolder)
{
    if (args.isEmpty())
        return usageError(tool, QStringLiteral("a command is needed"));
    const QString &first = args.first();
    // Tested before the table is searched, so a command named "help" could not be reached. "-h
    // NAME" and "--help NAME" work like "help NAME".
    if (first == QLatin1String("help") || first == QLatin1String("-h") || first == QLatin1String("--help")) {
        if (args.size() == 1)
            return print(toolHelp(tool));
        if (args.size() > 2)
            return usageError(tool, QStringLiteral("help takes one command"));
        const CommandSpec *c = findCommand(tool, args.at(1));
        if (!c)
            return usageError(tool,
                              QStringLiteral("unknown command '%1'").arg(PlainText::escaped(args.at(1))));
        return print(commandHelp(tool, *c));
    }
    if (first == QLatin1String("--version")) {
        if (args.size() > 1)
            return usageError(tool, QStringLiteral("--version takes nothing after it"));
        return print(QStringLiteral("%1 %2\n").arg(QLatin1String(tool.name), QLatin1String(tool.version)));
    }
    const CommandSpec *c = findCommand(tool, first);
    if (!c) {
        // A leading dash suggests an option placed too early: "--dir X NAME" is told that the
        // command comes before '--dir'.
        if (first.startsWith(QLatin1Char('-')))
            return usageError(
                tool, QStringLiteral("the command comes first, before '%1'").arg(PlainText::escaped(first)));
        return usageError(tool, QStringLiteral("unknown command '%1'").arg(PlainText::escaped(first)));
    }
    return parseCommand(tool, *c, args.mid(1), programFolder);
}

} // namespace CommandLine
