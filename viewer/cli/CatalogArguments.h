#pragma once

#include "common/CommandLine.h"
#include "viewer/cli/CatalogTool.h"

#include <QString>
#include <QStringList>

// What a command line of the tool asks for.
using CatalogRequest = CommandLine::ToolRequest<CatalogOptions>;

namespace CatalogArguments {

// `args` without the program's own name. `programFolder` is the default of --dir.
CatalogRequest parse(const QStringList &args, const QString &programFolder);

// The tool's help (empty `command`) or a command's; empty for an unknown command.
QString helpText(const QString &command);

} // namespace CatalogArguments
