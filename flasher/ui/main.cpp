#include "common/FileWrites.h"
#include "common/HandOffArguments.h"
#include "common/ProgramSettings.h"
#include "flasher/core/BurnixSettings.h"
#include "flasher/core/BurnixTexts.h"
#include "flasher/core/Flasher.h"
#include "flasher/ui/Glyphs.h"
#include "flasher/ui/SingleInstance.h"
#include "flasher/ui/TMainForm.h"
#include "widgets/ErrorBox.h"
#include "widgets/GuardedApplication.h"
#include "widgets/QuitOnSignal.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

int main(int argc, char *argv[])
{
    // A write past the file-size limit fails and is reported; it does not end the program.
    FileWrites::ignoreFileSizeSignal();
    GuardedApplication app(argc, argv, QStringLiteral("Burnix"), QString::fromLatin1(kBurnixVersion));
    // One optional argument, a firmware name or path, whatever it looks like: a
    // name that starts with "-" is a name like any other (the toolkit has taken
    // no option from the command line). The catalogue row's vehicle may follow
    // it, marked (HandOffArguments); further arguments are not used.
    const HandOffArguments::Request request = HandOffArguments::parse(app.programArguments());
    std::optional<QString> argument = request.firmware;
    const QString &vehicle = request.vehicle;
    // A relative path names a file from this process's folder; the running
    // window, started elsewhere, gets it as a full path.
    if (argument && QDir::isRelativePath(*argument) && argument->contains(u'/') &&
        QFileInfo::exists(*argument))
        argument = QFileInfo(*argument).absoluteFilePath();

    QuitOnSignal::install();
    // A window already runs: it restores itself and takes the argument, this
    // process ends. Otherwise listen before the window exists: a second start
    // during a start-up message box must still be handed over, not open a
    // second window. Of two starts at the same moment one holds the claim,
    // and the other waits for its channel.
    SingleInstance instance(QStringLiteral("Burnix"));
    switch (instance.start(argument, vehicle)) {
    case SingleInstance::Start::Running:
        break;
    case SingleInstance::Start::HandedOver:
        return 0;
    case SingleInstance::Start::NoAnswer:
        // A second window would split the hand-overs between two: none opens.
        qWarning("Burnix: the running window did not take the request in time");
        return 1;
    }
    TMainForm *window = nullptr;
    struct Pending
    {
        std::optional<QString> argument;
        QString vehicle;
    };
    std::optional<Pending> pending;
    QObject::connect(&instance, &SingleInstance::activationRequested, &app,
                     [&window, &pending](const std::optional<QString> &arg, const QString &car) {
                         if (window)
                             window->MyMessage(arg, car);
                         else
                             pending = Pending{arg, car};
                     });

    const QString folder = ProgramSettings::programFolder();
    const QString settingsPath = ProgramSettings::settingsPath();
    const ProgramSettings::CodePageSetting codePage = ProgramSettings::useCodePageOf(settingsPath);

    // No application display name: the window system would append it to the
    // caption, and the caption alone is the title in every language.
    QApplication::setWindowIcon(Glyphs::appIcon());
    TMainForm form(folder, settingsPath);
    if (argument)
        form.setStartArgument(*argument, vehicle);
    form.show();
    // Said once, over the window, in the language in force.
    if (!codePage.unknown.isEmpty())
        ErrorBox::show(&form, form.flasher().texts().format(
                                  BurnixText::CodePageTxt,
                                  QStringList{codePage.unknown, QString::fromLatin1(codePage.inForce)}));
    window = &form;
    if (pending)
        form.MyMessage(pending->argument, pending->vehicle);
    return QuitOnSignal::exec();
}
