#include "viewer/cli/CatalogArguments.h"
#include "viewer/cli/CatalogTool.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const CatalogRequest request =
        CatalogArguments::parse(QCoreApplication::arguments().mid(1), QCoreApplication::applicationDirPath());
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
