#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// The command-line tools' shared grammar: "TOOL COMMAND [OPTIONS] [ARGUMENTS]",
// "TOOL help [COMMAND]", "TOOL --version". Each tool describes its commands in a
// table; the help texts and the usage errors are made from it, so that both tools
// say the same things the same way.
namespace CommandLine {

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

struct ToolSpec
{
    const char *name;
    const char *version;
    const char *about; // the tool help's paragraph under its usage lines
    OptionSpec dirOption;
    std::vector<CommandSpec> commands;
};

// What a command line asks for: a command to run with its options, a text to
// print (help, version), or a usage error.
struct Request
{
    enum class Kind { Run, Print, UsageError };

    Kind kind = Kind::UsageError;
    const CommandSpec *command = nullptr; // Run
    QString dir;                          // Run: --dir, checked to be a folder, else the program's folder
    QHash<QString, QStringList> options;  // Run: the options given besides --dir, with their values
    QStringList positional;               // Run
    QString text; // Print: for standard output; UsageError: the reason and a short usage

    bool isSet(const char *name) const { return options.contains(QLatin1String(name)); }
    QString value(const char *name) const { return options.value(QLatin1String(name)).value(0); }
    QStringList values(const char *name) const { return options.value(QLatin1String(name)); }
};

// What a tool's command line asks for, in the tool's own terms: a command to
// run with the tool's options, a text to print, or a usage error.
template <typename Options> struct ToolRequest
{
    using Kind = Request::Kind;

    Kind kind = Kind::UsageError;
    QString command; // Run: the command's name
    Options options; // Run
    QString text;    // Print: for standard output; UsageError: the reason and a short usage

    // A request that runs nothing: the text to print or the usage error.
    static ToolRequest notRun(const Request &shared) { return {shared.kind, {}, {}, shared.text}; }
};

// `args` without the program's own name. `programFolder` is the default of --dir.
// Help wins over everything else on a command's line; an unknown or repeated
// option, a missing value and a --dir that is no folder are usage errors.
Request parse(const ToolSpec &tool, const QStringList &args, const QString &programFolder);

// The reason, then the command's synopsis (or every command's) and where to read more.
Request usageError(const ToolSpec &tool, const QString &reason, const CommandSpec *command = nullptr);

// The tool's help (empty `command`) or a command's; empty for an unknown command.
QString helpText(const ToolSpec &tool, const QString &command);

} // namespace CommandLine
