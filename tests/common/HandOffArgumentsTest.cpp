/*
 * Pins how a firmware name and a vehicle text become an argument list and come back from it. The
 * HandOff table runs one path in both directions: make builds the list, the list is compared with
 * a literal one, and parse turns it back into a request. The two plain tests then take one half
 * each: parse on lists written by hand, and oneLine on text with control, direction or surplus
 * characters. Position decides what an argument means, and parse gives the vehicle in the form
 * oneLine gives it.
 */
#include "common/HandOffArguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct Case
{
    const char *name;
    QString firmware;
    // Empty stands for no vehicle, and the expected list then has one element, without a bare
    // marker after it.
    QString vehicle;
    QStringList arguments; // what Carvio starts Burnix with
};

class HandOff : public testing::TestWithParam<Case>
{
};

// Whatever the firmware name looks like, it is the first argument and comes
// back as the firmware; the vehicle comes back as it went, made one line.
TEST_P(HandOff, TheFirmwareIsTheFirstArgumentAndTheVehicleTheMarkedSecond)
{
    const Case &c = GetParam();
    // The list carries the vehicle raw. In VehicleWithLineEnds the line ends are still in the
    // second argument, and the folding shows only after parse.
    const QStringList arguments = HandOffArguments::make(c.firmware, c.vehicle);
    EXPECT_EQ(arguments, c.arguments);
    const HandOffArguments::Request request = HandOffArguments::parse(arguments);
    // Must stop the test here, as the next line dereferences the optional. For EmptyName the
    // firmware is present but empty, which is not the same as absent.
    ASSERT_TRUE(request.firmware.has_value());
    EXPECT_EQ(*request.firmware, c.firmware);
    EXPECT_EQ(request.vehicle, HandOffArguments::oneLine(c.vehicle));
    // A Burnix that reads only its first argument still gets the firmware.
    EXPECT_EQ(arguments.constFirst(), c.firmware);
}

const QString kCar = QStringLiteral("Europe / Audi / A3 / 2013-2018 433MHz");

INSTANTIATE_TEST_SUITE_P(
    Arguments, HandOff,
    testing::Values(
        Case{"NoVehicle", QStringLiteral("TPS315A1"), QString(), {QStringLiteral("TPS315A1")}},
        Case{"Vehicle", QStringLiteral("TPS315A1"), kCar, {QStringLiteral("TPS315A1"), "--vehicle=" + kCar}},
        Case{"Dash", QStringLiteral("-x"), kCar, {QStringLiteral("-x"), "--vehicle=" + kCar}},
        Case{"LooksLikeTheMarker",
             QStringLiteral("--vehicle=TPS315A1"),
             QString(),
             {QStringLiteral("--vehicle=TPS315A1")}},
        Case{"LooksLikeTheOption",
             QStringLiteral("--vehicle"),
             kCar,
             {QStringLiteral("--vehicle"), "--vehicle=" + kCar}},
        Case{"Blanks", QStringLiteral(" a b "), kCar, {QStringLiteral(" a b "), "--vehicle=" + kCar}},
        Case{"Quotes",
             QStringLiteral("A\"B C\" 'D'"),
             QStringLiteral("唐 \"DM\", 'EV'"),
             {QStringLiteral("A\"B C\" 'D'"), QStringLiteral("--vehicle=唐 \"DM\", 'EV'")}},
        Case{"EmptyName", QString(), kCar, {QString(), "--vehicle=" + kCar}},
        Case{"VehicleWithLineEnds",
             QStringLiteral("TPS433B2"),
             QStringLiteral("中国\n比亚迪\r\n唐"),
             {QStringLiteral("TPS433B2"), QStringLiteral("--vehicle=中国\n比亚迪\r\n唐")}}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// Only an empty list gives no firmware. A marker in third place is ignored, a marker with nothing
// after it reads like no vehicle, and the text after the marker is kept whole, so "--vehicle=A=B"
// gives "A=B".
TEST(HandOffArguments, OnlyTheMarkedSecondArgumentIsTheVehicle)
{
    struct Parse
    {
        QStringList arguments;
        std::optional<QString> firmware;
        QString vehicle;
    };
    const std::vector<Parse> cases{
        {{}, std::nullopt, QString()},
        {{QStringLiteral("--vehicle=A")}, QStringLiteral("--vehicle=A"), QString()},
        {{QStringLiteral("F"), QStringLiteral("other")}, QStringLiteral("F"), QString()},
        {{QStringLiteral("F"), QStringLiteral("--vehicle")}, QStringLiteral("F"), QString()},
        {{QStringLiteral("F"), QStringLiteral("--vehicle=")}, QStringLiteral("F"), QString()},
        {{QStringLiteral("F"), QStringLiteral("x"), QStringLiteral("--vehicle=A")},
         QStringLiteral("F"),
         QString()},
        {{QStringLiteral("F"), QStringLiteral("--vehicle=A=B")}, QStringLiteral("F"), QStringLiteral("A=B")},
    };
    for (const Parse &c : cases) {
        const HandOffArguments::Request r = HandOffArguments::parse(c.arguments);
        EXPECT_EQ(r.firmware, c.firmware) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(r.vehicle, c.vehicle) << c.arguments.join(u' ').toStdString();
    }
}

// Blanks, line ends and control characters become single blanks, with none at either end: the
// "\r\n" in "a\nb\r\nc" leaves one blank, not two. The length cases are built from kMaxVehicle so
// they follow the limit. With one unit less than the limit already filled, the emoji, two UTF-16
// units long, would have only its first half inside, so it is left out whole.
TEST(HandOffArguments, OneLineOfPlainText)
{
    const std::vector<std::pair<QString, QString>> cases{
        {QString(), QString()},
        {QStringLiteral("  a \t b  "), QStringLiteral("a b")},
        {QStringLiteral("a\nb\r\nc"), QStringLiteral("a b c")},
        {QStringLiteral("a\x1b]0;x\x07z"), QStringLiteral("a ]0;x z")},
        {QStringLiteral("a\u2028b\u2029c\u0085d"), QStringLiteral("a b c d")},
        // A right-to-left override never turns the years after it around.
        {QString::fromUtf16(u"Audi / A8\u202E / 2015-2020"), QStringLiteral("Audi / A8 / 2015-2020")},
        {QString::fromUtf16(u"\u2067 a \u2069"), QStringLiteral("a")},
        // Cut where a blank stood: no blank is left at the end.
        {QString(HandOffArguments::kMaxVehicle - 1, u'x') + QStringLiteral(" yz"),
         QString(HandOffArguments::kMaxVehicle - 1, u'x')},
        {QString(400, u'x'), QString(HandOffArguments::kMaxVehicle, u'x')},
        // A character outside the basic plane is never cut in half.
        {QString(HandOffArguments::kMaxVehicle - 1, u'x') + QStringLiteral("😀"),
         QString(HandOffArguments::kMaxVehicle - 1, u'x')},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(HandOffArguments::oneLine(in), out) << in.toStdString();
}

} // namespace
