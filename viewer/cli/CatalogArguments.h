#pragma once

#include "viewer/cli/CatalogTool.h"

#include <QString>
#include <QStringList>

// What a tpms-catalog command line asks for: a command to run with its options,
// a text to print (help, version), or a usage error.
struct CatalogRequest
{
    enum class Kind { Run, Print, UsageError };

    Kind kind = Kind::UsageError;
    QString command;        // Run: regions or sheet
    CatalogOptions options; // Run
    QString text;           // Print: for standard output; UsageError: the reason and a short usage
};

namespace CatalogArguments {

// `args` without the program's own name. `programFolder` is the default of --dir.
CatalogRequest parse(const QStringList &args, const QString &programFolder);

// The tool's help (empty `command`) or a command's; empty for an unknown command.
QString helpText(const QString &command);

} // namespace CatalogArguments
