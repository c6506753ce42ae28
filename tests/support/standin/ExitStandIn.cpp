// A program that stands in for another where a test cannot run a script in its
// place (Windows runs only executables): copied as NAME.exe, it does what the
// file NAME.exit beside it says. Its first line is "crash" (the program ends
// as a crashed one does, with an access violation's status), or an exit
// status, optionally followed by a blank and a line for standard error.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

int main()
{
    wchar_t own[4096];
    const DWORD size = GetModuleFileNameW(nullptr, own, DWORD(sizeof own / sizeof *own));
    if (size < 4 || size >= sizeof own / sizeof *own - 2)
        return 125;
    std::wcscpy(own + size - 4, L".exit");
    FILE *file = _wfopen(own, L"rb");
    if (!file)
        return 126;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    if (!read)
        return 127;
    line[std::strcspn(line, "\r\n")] = '\0';
    if (std::strcmp(line, "crash") == 0)
        TerminateProcess(GetCurrentProcess(), EXCEPTION_ACCESS_VIOLATION);
    char *rest = nullptr;
    const long status = std::strtol(line, &rest, 10);
    if (*rest == ' ')
        std::fprintf(stderr, "%s\n", rest + 1);
    return int(status);
}
