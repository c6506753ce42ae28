#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Burnix's command line as Carvio writes it and Burnix reads it: the firmware
// name or path first, whole, whatever it looks like; the vehicle of the
// catalogue row after it, as one argument marked "--vehicle=". Only the second
// argument can be the vehicle, so no firmware name is ever taken for one, and a
// Burnix that reads only its first argument still gets the firmware.
namespace HandOffArguments {

inline constexpr char kVehiclePrefix[] = "--vehicle=";

// A vehicle text of at most this many characters is kept; the rest is cut.
inline constexpr int kMaxVehicle = 300;

struct Request
{
    std::optional<QString> firmware; // none: a start without an argument
    QString vehicle;                 // empty: no vehicle came with the firmware
};

// The arguments for `firmware` and `vehicle`: the vehicle argument only when
// there is a vehicle.
QStringList make(const QString &firmware, const QString &vehicle);

// What a command line asks for: its first argument is the firmware; the
// second, when it begins with the marker, the vehicle (made one line, as
// oneLine does). Any other argument is not used.
Request parse(const QStringList &arguments);

// A vehicle as one short line of plain text: every control character, line or
// paragraph separator becomes a blank, runs of blanks one blank, none at
// either end, the direction controls dropped (PlainText::oneLine), and at
// most kMaxVehicle characters (a pair of UTF-16 halves is never cut apart).
QString oneLine(const QString &text);

} // namespace HandOffArguments
