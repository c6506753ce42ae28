#include "common/FileWrites.h"
#include "common/ProgramSettings.h"
#include "viewer/core/CarvioVersion.h"
#include "viewer/ui/TMDIForm.h"
#include "viewer/ui/ToolGlyphs.h"
#include "widgets/GuardedApplication.h"
#include "widgets/QuitOnSignal.h"

int main(int argc, char *argv[])
{
    // A write past the file-size limit fails and is reported; it does not end the program.
    FileWrites::ignoreFileSizeSignal();
    // Carvio takes no arguments; the toolkit is given none of them (see GuardedApplication).
    GuardedApplication app(argc, argv, QStringLiteral("Carvio"),
                           QString::fromLatin1(Carvio::kProductVersion));
    QuitOnSignal::install();
    const QString folder = ProgramSettings::programFolder();
    const QString settingsPath = ProgramSettings::settingsPath();
    const ProgramSettings::CodePageSetting codePage = ProgramSettings::useCodePageOf(settingsPath);

    QApplication::setWindowIcon(ToolGlyphs::appIcon());
    TMDIForm form(folder, settingsPath);
    form.show();
    // Said once, over the window, in the language in force.
    if (!codePage.unknown.isEmpty())
        form.sayUnknownCodePage(codePage.unknown);
    return QuitOnSignal::exec();
}
