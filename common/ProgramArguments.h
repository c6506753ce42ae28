#pragma once

#include <QStringList>

// A program's command line kept away from the toolkit. Qt's application object
// takes its own options (-platform, -platformpluginpath, -reverse,
// -qmljsdebugger ...) out of the argv it is given, before the program sees
// them; a program's arguments may come from outside (a catalogue cell handed
// over as a firmware name), so the application object gets the program's name
// alone and the program reads its own arguments here. Qt's environment
// (QT_QPA_PLATFORM and its kin) still applies as usual.
class ProgramArguments
{
public:
    ProgramArguments(int argc, char **argv);
    ProgramArguments(const ProgramArguments &) = delete;
    ProgramArguments &operator=(const ProgramArguments &) = delete;

    // For the application object, which keeps both for its lifetime: the
    // program's name and nothing else.
    int &toolkitArgc() { return m_toolkitArgc; }
    char **toolkitArgv() { return m_toolkitArgv; }

    // What followed the program's name, each argument whole and as given.
    const QStringList &programArguments() const { return m_arguments; }

private:
    int m_toolkitArgc = 1;
    char *m_toolkitArgv[2] = {nullptr, nullptr};
    QStringList m_arguments;
};
