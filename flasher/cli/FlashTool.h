#pragma once

#include "common/WheelPosition.h"
#include <QDate>

#include <QString>
#include <QStringList>

#include <optional>

// tpms-flash: the flasher's core from the command line. Each command prints the
// status messages Burnix would show and gives the exit status: 0 success, 1 failure.
struct FlashOptions
{
    QString dir;                    // Burnix's folder: Burnix.ini, the language files, Firmware/
    bool json = false;              // inspect: one JSON object
    QString target;                 // inspect: the file or name; flash: --firmware
    QStringList ports;              // --port, repeatable
    std::optional<QString> id;      // flash: --id, as given
    bool decimal = false;           // flash: --decimal
    int count = 1;                  // flash: --count
    std::optional<QString> journal; // flash, journal: --journal, as given (empty: no journal)
    QString vehicle;                // flash: --vehicle
    std::optional<Wheel> position;  // flash: --position, the first sensor's wheel
    std::optional<QDate> since;     // journal, card: --since
    QString pdf;                    // card: --pdf
};

namespace FlashTool {

int inspect(const FlashOptions &options);
int ports(const FlashOptions &options);
int connect(const FlashOptions &options);
int flash(const FlashOptions &options);
int journal(const FlashOptions &options);
// card: the job card of a vehicle from the journal, written as a PDF.
int card(const FlashOptions &options);

} // namespace FlashTool
