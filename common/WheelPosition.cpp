/*
 * Converts wheels to and from their journal codes and steps along the walk order, with the
 * enumerator's number as the index into both kCodes and kAll.
 */
#include "common/WheelPosition.h"

namespace WheelPosition {

namespace {

constexpr std::array<const char *, 6> kCodes{"FL", "FR", "RR", "RL", "SP", ""};

} // namespace

int index(Wheel wheel)
{
    return static_cast<int>(wheel);
}

QString code(Wheel wheel)
{
    return QString::fromLatin1(kCodes[size_t(index(wheel))]);
}

std::optional<Wheel> fromCode(const QString &code)
{
    for (Wheel wheel : kAll) {
        if (code.compare(QLatin1String(kCodes[size_t(index(wheel))]), Qt::CaseInsensitive) == 0)
            return wheel;
    }
    return std::nullopt;
}

Wheel next(Wheel wheel)
{
    // None is last in kAll, so index + 1 would run past its end.
    return wheel == Wheel::None ? Wheel::None : kAll[size_t(index(wheel) + 1)];
}

} // namespace WheelPosition
