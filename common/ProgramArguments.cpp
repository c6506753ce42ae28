#include "common/ProgramArguments.h"

#include <QString>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <shellapi.h>
#endif

namespace {
char g_noName[] = "";
}

ProgramArguments::ProgramArguments(int argc, char **argv)
{
    m_toolkitArgv[0] = argc > 0 && argv && argv[0] ? argv[0] : g_noName;
#ifdef Q_OS_WIN
    // argv holds the arguments in the ANSI code page; the system's own
    // command line has them as they were typed.
    Q_UNUSED(argc);
    int count = 0;
    if (LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            m_arguments << QString::fromWCharArray(wide[i]);
        LocalFree(wide);
    }
#else
    // As the application object would have decoded them.
    for (int i = 1; i < argc; ++i)
        m_arguments << QString::fromLocal8Bit(argv[i]);
#endif
}
