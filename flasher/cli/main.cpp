#include "FlashTool.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

const char *const kUsage = "usage: tpms-flash inspect [--dir D] [--json] FILE-OR-NAME\n"
                           "       tpms-flash ports [--dir D]\n"
                           "       tpms-flash connect [--dir D] [--port P]...\n"
                           "       tpms-flash flash [--dir D] --firmware NAME-OR-PATH [--port P]... [--id "
                           "ID] [--decimal] [--count N]\n";

int usage(const QString &reason)
{
    QTextStream err(stderr);
    if (!reason.isEmpty())
        err << "tpms-flash: " << reason << "\n";
    err << kUsage;
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage({});
    if (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        QTextStream(stdout) << kUsage;
        return 0;
    }
    const QString command = args.takeFirst();
    FlashOptions o;
    o.dir = QCoreApplication::applicationDirPath();
    bool haveTarget = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const auto value = [&](QString &out) {
            if (i + 1 >= args.size())
                return false;
            out = args.at(++i);
            return true;
        };
        QString v;
        if (a == QLatin1String("--dir")) {
            if (!value(o.dir))
                return usage(QStringLiteral("--dir needs a folder"));
        } else if (a == QLatin1String("--json") && command == QLatin1String("inspect")) {
            o.json = true;
        } else if (a == QLatin1String("--port") && command != QLatin1String("inspect")) {
            if (!value(v))
                return usage(QStringLiteral("--port needs a port name"));
            o.ports << v;
        } else if (a == QLatin1String("--firmware") && command == QLatin1String("flash")) {
            if (!value(o.target))
                return usage(QStringLiteral("--firmware needs a name or path"));
            haveTarget = true;
        } else if (a == QLatin1String("--id") && command == QLatin1String("flash")) {
            if (!value(o.id))
                return usage(QStringLiteral("--id needs an identifier"));
        } else if (a == QLatin1String("--decimal") && command == QLatin1String("flash")) {
            o.decimal = true;
        } else if (a == QLatin1String("--count") && command == QLatin1String("flash")) {
            bool ok = false;
            if (!value(v) || (o.count = v.toInt(&ok), !ok) || o.count < 1)
                return usage(QStringLiteral("--count needs a whole number of 1 or more"));
        } else if (command == QLatin1String("inspect") && !haveTarget && !a.startsWith(u"--")) {
            o.target = a;
            haveTarget = true;
        } else {
            return usage(QStringLiteral("unexpected argument '%1'").arg(a));
        }
    }

    if (command == QLatin1String("inspect")) {
        if (!haveTarget)
            return usage(QStringLiteral("inspect needs a firmware file or name"));
        return FlashTool::inspect(o);
    }
    if (command == QLatin1String("ports"))
        return FlashTool::ports(o);
    if (command == QLatin1String("connect"))
        return FlashTool::connect(o);
    if (command == QLatin1String("flash")) {
        if (!haveTarget)
            return usage(QStringLiteral("flash needs --firmware"));
        return FlashTool::flash(o);
    }
    return usage(QStringLiteral("unknown command '%1'").arg(command));
}
