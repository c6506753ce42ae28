/*
 * Turns the arguments of tpms-catalog into a request that is either ready to run or already
 * settled as not to be run. One static table describes the commands and their options, and both
 * the help text and the shared parser work from it. The shared parser goes first, and parse() then
 * applies the rules of single commands: which positional arguments each takes and what --columns
 * may hold. A request that breaks a rule comes back as a usage error naming the command. No file
 * is opened here, so whether a sheet or database exists is found out only when the command runs.
 */
#include "viewer/cli/CatalogArguments.h"

#include "common/CommandLine.h"
#include "common/PlainText.h"
#include "viewer/core/CarvioVersion.h"

#include <optional>

namespace CatalogArguments {

namespace {

using CommandLine::CommandSpec;
using CommandLine::ToolSpec;

// The table is built on the first call and lives until the program ends, so references and
// pointers into it stay valid after the call.
const ToolSpec &tool()
{
    // A command's entry holds its name, usage line, summary, long description, options and exit
    // codes, in that order. An option with nullptr in second place is a plain switch, while
    // "columns" names its value there, LIST. parse() looks up "search", "sheet", "json" and
    // "columns" by these same spellings, so a name changed here must be changed there too.
    static const ToolSpec toolSpec{
        "tpms-catalog",
        Carvio::kProductVersion,
        "Carvio's catalogue from the command line. It reads Carvio.ini, the language\n"
        "files and the catalogue folders of Carvio's folder and shows what Carvio shows.",
        {"dir", "D",
         "Carvio's folder: Carvio.ini, the language files, the region folders\n"
         "(default: the folder tpms-catalog is in)"},
        {
            {"regions",
             "tpms-catalog regions [--dir D] [--json]",
             "list the regions and their makers as the navigator does",
             "Scans Carvio's folder as Carvio does at its start and prints the navigator's content in\n"
             "its order: each region (a folder that ExcludeDir of Carvio.ini does not name) on a line,\n"
             "then its makers (its CSV files without the extension), one a line, indented by two blanks.",
             {{"json", nullptr,
               "print one JSON object: {\"regions\": [{\"name\": ..., \"makers\": [...]}, ...]}"}},
             "0 listed (the list may be empty), 2 usage error"},
            {"sheet",
             "tpms-catalog sheet [--dir D] [--json] FILE",
             "print a maker's sheet as its window shows it",
             "Reads a sheet file as Carvio's sheet window does and prints its grid as tab-separated\n"
             "lines: the header row with the numbering title (IDTxt of the language in force) in its\n"
             "first cell, then every record with its running number, seven cells each. Within a cell a\n"
             "backslash, tab, line feed and carriage return are written \\\\, \\t, \\n and \\r. FILE is a\n"
             "path, or REGION/MAKER as the navigator names a maker of the catalogue in Carvio's folder.",
             {{"json", nullptr, "print one JSON object: header (7 texts) and rows (7 texts each)"}},
             "0 the sheet was read, 1 it is not found or cannot be read, 2 usage error"},
            {"build",
             "tpms-catalog build [--dir D] [--json]",
             "rebuild the catalogue database from the region folders",
             "Rebuilds the catalogue database Carvio.tpms in Carvio's folder as Carvio's \"整理资料\"\n"
             "does: the old file is deleted, a new one is made, encrypted with DbPassword (section\n"
             "System of Carvio.ini), and filled from the CSV sheets of every region folder (every\n"
             "folder but image; ExcludeDir does not apply here), then prints the number of rows\n"
             "stored: \"N rows\". On a terminal, standard error shows the file being loaded and its\n"
             "percentage on one line while it runs; an interrupt ends the build after the row being\n"
             "stored. When the file cannot be made, the text CreatDBTxt of the language in force is\n"
             "printed on standard error.",
             {{"json", nullptr, "print one JSON object: {\"rows\": N}"}},
             "0 built, 1 not built or built only in part (CreatDBTxt, no password, an import\n"
             "error or an interrupt, each said on standard error), 2 usage error"},
            {"search",
             "tpms-catalog search [--dir D] [--columns LIST] [--json] KEYWORD",
             "search the catalogue database as the search window does",
             "Prints the rows of Carvio.tpms in which KEYWORD occurs in any of the ticked columns, in\n"
             "the database's order, as tab-separated lines under a header of the ten column titles\n"
             "(cells escaped as by sheet). Blanks and control characters around KEYWORD are dropped;\n"
             "% and _ in it stand for any text and any one character, as in LIKE; a single quote or\n"
             "semicolon is only a character. An empty KEYWORD, or no ticked column, gives every row.\n"
             "Several words separated by blanks find the rows holding every word, each in any ticked\n"
             "column; \"double quotes\" make one word of a phrase; words after the 16th are left out.\n"
             "A word that is a year (1980 to 2099), with column 3 ticked, also finds the rows whose\n"
             "years begin with a span holding it: 2015-2020, 2015~2020, 2015- or -2016.\n"
             "A KEYWORD that begins with - follows --. The columns by index: 0 market region,\n"
             "1 car maker, 2 car model, 3 years and frequency, 4 part number, 5 number on the\n"
             "sensor, 6 sensor maker, 7 learning type. When the database is missing or DbPassword\n"
             "does not open it, the text TitleHint of the language in force is printed on standard\n"
             "error.",
             {{"columns", "LIST",
               "the ticked columns: indices 0 to 7 separated by commas (2,4); \"\" ticks none\n"
               "(default: the ticks the search window stored, Sel0 to Sel7 of section Search\n"
               "of Carvio.ini, else only 4)"},
              {"json", nullptr,
               "print one JSON object: {\"rows\": [[ID, DirName, FileName, OldId, CarModel,\n"
               "Year_rate, OE_Part_Number, Sensor, OE_Manufactuer, Learn_type], ...],\n"
               "\"firmware\": [[true, false], ...]}, ID and OldId as numbers; firmware holds\n"
               "one array a row, in the order of rows: for each name of OE_Part_Number (cut at\n"
               "every /), whether Burnix finds a firmware file for it (FirmwarePath of Burnix.ini)"}},
             "0 searched (finding no row too), 1 the database cannot be opened or read,\n"
             "2 usage error"},
        }};
    return toolSpec;
}

CatalogRequest usageError(const QString &reason, const CommandSpec *command)
{
    return CatalogRequest::notRun(CommandLine::usageError(tool(), reason, command));
}

// --columns: one index 0 to 7 per entry, blanks around an entry allowed, an
// index given twice ticks its box once. An empty text ticks nothing; an empty
// entry ("1,,2", "4,") is taken for a typing mistake rather than skipped.
std::optional<QString> parseColumns(const QString &list,
                                    std::array<bool, CatalogueSql::kConditionCount> *ticks)
{
    // Cleared first, so that the outcome depends on the list alone. After an error the array may
    // be partly filled: "2,9" has ticked 2 before 9 is refused. The caller then drops the whole
    // request.
    ticks->fill(false);
    // This must come before the split: splitting an empty text gives one empty entry, which the
    // loop would refuse. Nothing returned means success here, and a returned text is the error.
    if (list.trimmed().isEmpty())
        return std::nullopt;
    // The split keeps empty parts, so "4," yields "4" and "", and the second reaches the check for
    // empty entries.
    for (const QString &entry : list.split(u',')) {
        const QString index = entry.trimmed();
        if (index.isEmpty())
            return QStringLiteral("--columns '%1' has an empty entry").arg(PlainText::escaped(list));
        // Exactly one character from '0' up to the last index is let through, which also keeps the
        // array access below in range. "10", "+1" and digits of other scripts are refused. For "2,
        // 4" the trimmed entries set elements 2 and 4.
        if (index.size() != 1 || index[0] < u'0' || index[0] >= QChar(u'0' + CatalogueSql::kConditionCount))
            return QStringLiteral("--columns takes the indices 0 to %1 separated by commas, not '%2'")
                .arg(CatalogueSql::kConditionCount - 1)
                .arg(PlainText::escaped(index));
        (*ticks)[size_t(index[0].unicode() - u'0')] = true;
    }
    return std::nullopt;
}

} // namespace

QString helpText(const QString &command)
{
    return CommandLine::helpText(tool(), command);
}

// Rules are checked in order and the first one broken decides the message. An unfinished request
// is never handed out, since each failure returns a separate one.
CatalogRequest parse(const QStringList &args, const QString &programFolder)
{
    const CommandLine::Request shared = CommandLine::parse(tool(), args, programFolder);
    // Whatever the shared parser has settled by itself is passed on unchanged. The command is used
    // only after this check.
    if (shared.kind != CommandLine::Request::Kind::Run)
        return CatalogRequest::notRun(shared);
    const CommandSpec *commandSpec = shared.command;

    CatalogRequest r;
    r.kind = CatalogRequest::Kind::Run;
    r.command = QLatin1String(commandSpec->name);
    CatalogOptions &o = r.options;
    o.dir = shared.dir;
    o.json = shared.isSet("json");

    // A working copy: each command takes off what it needs, and whatever remains is refused at the
    // end. "regions" and "build" take nothing, so one positional is already too many for them.
    QStringList positional = shared.positional;
    if (r.command == QLatin1String("search")) {
        // Tests for a missing argument, not an empty one: a quoted empty KEYWORD is still one
        // entry in the list and is accepted. Taking the first entry of an empty list would be
        // invalid.
        if (positional.isEmpty())
            return usageError(QStringLiteral("search needs a KEYWORD (\"\" for every row)"), commandSpec);
        o.keyword = positional.takeFirst();
        // Kept apart from the ticks because all boxes unticked is a valid choice. With an empty
        // --columns the search uses no ticks, whereas without the option it falls back to the
        // stored ones.
        o.columnsGiven = shared.isSet("columns");
        if (o.columnsGiven) {
            if (const auto error = parseColumns(shared.value("columns"), &o.columns))
                return usageError(*error, commandSpec);
        }
    }
    if (r.command == QLatin1String("sheet")) {
        if (positional.isEmpty())
            return usageError(QStringLiteral("sheet needs a sheet file or REGION/MAKER"), commandSpec);
        o.target = positional.takeFirst();
        // Unlike KEYWORD, an empty name is refused here, so it ends as a usage error and not later
        // as a sheet that was not found.
        if (o.target.isEmpty())
            return usageError(QStringLiteral("sheet needs a sheet file or REGION/MAKER, not an empty name"),
                              commandSpec);
    }
    // For "sheet a.csv b.csv" the first name has been taken, so b.csv is reported. Only the first
    // surplus argument is named.
    if (!positional.isEmpty())
        return usageError(
            QStringLiteral("unexpected argument '%1'").arg(PlainText::escaped(positional.first())),
            commandSpec);
    return r;
}

} // namespace CatalogArguments
