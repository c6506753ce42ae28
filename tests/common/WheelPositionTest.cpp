/*
 * Runs one table of wheels through each conversion in turn: wheel to code, code back to wheel,
 * wheel to the next one, and wheel to its place in the list.
 */
#include "common/WheelPosition.h"

#include <gtest/gtest.h>

// Each wheel's code round trip, codes in any case, what is no wheel, and the
// walk round the car.
TEST(WheelPosition, CodesAndTheWalkRoundTheCar)
{
    struct Case
    {
        Wheel wheel;
        const char *code;
        Wheel next;
    };
    const Case cases[] = {
        {Wheel::FrontLeft, "FL", Wheel::FrontRight}, {Wheel::FrontRight, "FR", Wheel::RearRight},
        {Wheel::RearRight, "RR", Wheel::RearLeft},   {Wheel::RearLeft, "RL", Wheel::Spare},
        {Wheel::Spare, "SP", Wheel::None},           {Wheel::None, "", Wheel::None},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(WheelPosition::code(c.wheel), QLatin1String(c.code));
        EXPECT_EQ(WheelPosition::fromCode(QString::fromLatin1(c.code).toLower()), c.wheel) << c.code;
        EXPECT_EQ(WheelPosition::next(c.wheel), c.next) << c.code;
        // The list and index() have to agree, so a wheel added or moved in one needs the same
        // change in the other.
        EXPECT_EQ(WheelPosition::kAll[size_t(WheelPosition::index(c.wheel))], c.wheel);
    }
    for (const char *text : {"F", "FLX", "front left", " FL", "左前"})
        EXPECT_FALSE(WheelPosition::fromCode(QString::fromUtf8(text)).has_value()) << text;
}
