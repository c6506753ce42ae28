#include "flasher/cli/FlashArguments.h"
#include "flasher/cli/FlashTool.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const FlashRequest request =
        FlashArguments::parse(QCoreApplication::arguments().mid(1), QCoreApplication::applicationDirPath());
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
    return FlashTool::flash(o);
}
