#include "viewer/cli/CatalogArguments.h"
#include "viewer/cli/CatalogTool.h"

#include "common/FileWrites.h"
#include "common/ProgramArguments.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // A write past the file-size limit fails and is reported; it does not end the program.
    FileWrites::ignoreFileSizeSignal();
    // The application object sees only the program's name: an argument is the
    // tool's to read, never a toolkit option that it takes first.
    ProgramArguments arguments(argc, argv);
    QCoreApplication app(arguments.toolkitArgc(), arguments.toolkitArgv());
    const CatalogRequest request =
        CatalogArguments::parse(arguments.programArguments(), QCoreApplication::applicationDirPath());
    switch (request.kind) {
    case CatalogRequest::Kind::Print:
        QTextStream(stdout) << request.text;
        return 0;
    case CatalogRequest::Kind::UsageError:
        QTextStream(stderr) << request.text;
        return 2;
    case CatalogRequest::Kind::Run:
        break;
    }
    if (request.command == QLatin1String("regions"))
        return CatalogTool::regions(request.options);
    if (request.command == QLatin1String("build"))
        return CatalogTool::build(request.options);
    if (request.command == QLatin1String("search"))
        return CatalogTool::search(request.options);
    return CatalogTool::sheet(request.options);
}
