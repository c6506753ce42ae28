#include "BurnixApplication.h"
#include "BurnixSettings.h"
#include "CodePage.h"
#include "Glyphs.h"
#include "IniFile.h"
#include "SingleInstance.h"
#include "TMainForm.h"

#include <QDir>

#include <optional>

int main(int argc, char *argv[])
{
    BurnixApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const std::optional<QString> argument = args.size() > 1 ? std::optional<QString>(args.at(1)) : std::nullopt;

    // A window already runs: it restores itself and takes the argument, this process ends.
    if (SingleInstance::forward(QStringLiteral("Burnix"), argument))
        return 0;

    const QString folder = BurnixPaths::programFolder();
    const QString settingsPath = BurnixPaths::settingsPath();
    CodePage::setCurrent(IniFile(settingsPath).readString(QStringLiteral("System"), QStringLiteral("CodePage"),
                                                          QString::fromLatin1(CodePage::defaultName()))
                             .toLatin1());

    QApplication::setApplicationDisplayName(QStringLiteral("Tpms固件刷机"));
    QApplication::setWindowIcon(Glyphs::appIcon());
    TMainForm window(folder, settingsPath);
    if (argument)
        window.setStartArgument(*argument);

    SingleInstance instance(QStringLiteral("Burnix"));
    instance.listen();
    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                     [&window](const std::optional<QString> &arg) { window.takeActivation(arg ? &*arg : nullptr); });

    window.show();
    return app.exec();
}
