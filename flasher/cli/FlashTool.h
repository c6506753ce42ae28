#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

// tpms-flash: the flasher's core from the command line. Each command prints the
// status messages Burnix would show and exits non-zero on failure.
struct FlashOptions
{
    QString dir;          // Burnix's folder: Burnix.ini, the language files, Firmware/
    bool json = false;    // inspect: one JSON object
    QString target;       // inspect: the file or name; flash: --firmware
    QStringList ports;    // --port, repeatable
    QString id;           // flash: --id
    bool decimal = false; // flash: --decimal
    int count = 1;        // flash: --count
};

namespace FlashTool {

int inspect(const FlashOptions &options);
int ports(const FlashOptions &options);
int connect(const FlashOptions &options);
int flash(const FlashOptions &options);

} // namespace FlashTool
