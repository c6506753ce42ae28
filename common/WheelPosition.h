#pragma once

#include <QString>

#include <array>
#include <optional>

// The wheel a sensor is programmed for: a car's four, its spare, or none
// named. A car's sensors go on in the order a technician walks round it (front
// left, front right, rear right, rear left), then the spare.
enum class Wheel { FrontLeft, FrontRight, RearRight, RearLeft, Spare, None };

namespace WheelPosition {

// Every wheel in the order the choice offers them (and the text table names
// them), none last.
inline constexpr std::array<Wheel, 6> kAll{Wheel::FrontLeft, Wheel::FrontRight, Wheel::RearRight,
                                           Wheel::RearLeft,  Wheel::Spare,      Wheel::None};

// The wheel's code in the journal: FL, FR, RR, RL, SP; empty for none.
QString code(Wheel wheel);
// The wheel of a code, in any letter case; an empty code is none. Nothing for
// any other text.
std::optional<Wheel> fromCode(const QString &code);
// The wheel after `wheel` on the walk round the car; after the spare, and
// after none, none.
Wheel next(Wheel wheel);
// The wheel's place in kAll.
int index(Wheel wheel);

} // namespace WheelPosition
