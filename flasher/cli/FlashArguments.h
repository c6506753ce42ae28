#pragma once

#include "common/CommandLine.h"
#include "flasher/cli/FlashTool.h"

#include <QString>
#include <QStringList>

// What a command line of the tool asks for.
using FlashRequest = CommandLine::ToolRequest<FlashOptions>;

namespace FlashArguments {

// `args` without the program's own name. `programFolder` is the default of --dir.
FlashRequest parse(const QStringList &args, const QString &programFolder);

// The tool's help (empty `command`) or a command's; empty for an unknown command.
QString helpText(const QString &command);

} // namespace FlashArguments
