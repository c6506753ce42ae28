#include "viewer/cli/CatalogArguments.h"

#include "common/CommandLine.h"
#include "viewer/core/CarvioVersion.h"

namespace CatalogArguments {

namespace {

using CommandLine::CommandSpec;
using CommandLine::ToolSpec;

const ToolSpec &tool()
{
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
        }};
    return toolSpec;
}

CatalogRequest usageError(const QString &reason, const CommandSpec *command)
{
    return CatalogRequest::notRun(CommandLine::usageError(tool(), reason, command));
}

} // namespace

QString helpText(const QString &command)
{
    return CommandLine::helpText(tool(), command);
}

CatalogRequest parse(const QStringList &args, const QString &programFolder)
{
    const CommandLine::Request shared = CommandLine::parse(tool(), args, programFolder);
    if (shared.kind != CommandLine::Request::Kind::Run)
        return CatalogRequest::notRun(shared);
    const CommandSpec *commandSpec = shared.command;

    CatalogRequest r;
    r.kind = CatalogRequest::Kind::Run;
    r.command = QLatin1String(commandSpec->name);
    CatalogOptions &o = r.options;
    o.dir = shared.dir;
    o.json = shared.isSet("json");

    QStringList positional = shared.positional;
    if (r.command == QLatin1String("sheet")) {
        if (positional.isEmpty())
            return usageError(QStringLiteral("sheet needs a sheet file or REGION/MAKER"), commandSpec);
        o.target = positional.takeFirst();
        if (o.target.isEmpty())
            return usageError(QStringLiteral("sheet needs a sheet file or REGION/MAKER, not an empty name"),
                              commandSpec);
    }
    if (!positional.isEmpty())
        return usageError(QStringLiteral("unexpected argument '%1'").arg(positional.first()), commandSpec);
    return r;
}

} // namespace CatalogArguments
