#include "flasher/cli/FlashArguments.h"
#include "flasher/cli/FlashTool.h"

#include "common/FileWrites.h"
#include "common/ProgramArguments.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <memory>

int main(int argc, char *argv[])
{
    // A write past the file-size limit fails and is reported; it does not end the program.
    FileWrites::ignoreFileSizeSignal();
    // The application object sees only the program's name: an argument is the
    // tool's to read, never a toolkit option that it takes first.
    ProgramArguments arguments(argc, argv);
    // A job card is drawn, which takes a GUI application object. No window is
    // shown: on Linux the offscreen platform serves with or without a display
    // (Windows has its own platform, which needs none).
    const bool draws = arguments.programArguments().contains(QLatin1String("card"));
#ifndef Q_OS_WIN
    if (draws)
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    const std::unique_ptr<QCoreApplication> app =
        draws ? std::make_unique<QGuiApplication>(arguments.toolkitArgc(), arguments.toolkitArgv())
              : std::make_unique<QCoreApplication>(arguments.toolkitArgc(), arguments.toolkitArgv());
    const FlashRequest request =
        FlashArguments::parse(arguments.programArguments(), QCoreApplication::applicationDirPath());
    switch (request.kind) {
    case FlashRequest::Kind::Print:
        QTextStream(stdout) << request.text;
        return 0;
    case FlashRequest::Kind::UsageError:
        QTextStream(stderr) << request.text;
        return 2;
    case FlashRequest::Kind::Run:
        break;
    }
    const FlashOptions &o = request.options;
    if (request.command == QLatin1String("inspect"))
        return FlashTool::inspect(o);
    if (request.command == QLatin1String("ports"))
        return FlashTool::ports(o);
    if (request.command == QLatin1String("connect"))
        return FlashTool::connect(o);
    if (request.command == QLatin1String("journal"))
        return FlashTool::journal(o);
    if (request.command == QLatin1String("card"))
        return FlashTool::card(o);
    return FlashTool::flash(o);
}
