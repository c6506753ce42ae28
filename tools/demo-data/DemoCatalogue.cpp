/*
 * Makes the rows of a demo sheet by seeded draws over fixed tables. sheetFile looks up the
 * region's habits, then goes from model to generation to variant and appends one line per row. All
 * its draws come from a single engine started from the maker's seed, so their order is part of the
 * result: a draw added, dropped or moved changes the rows after it. Each call starts its own
 * engine, so a sheet does not depend on the ones made before it.
 */
#include "tools/demo-data/DemoCatalogue.h"

#include "viewer/core/SheetWriter.h"

#include <random>

namespace DemoCatalogue {

namespace {

// The engine's output is the same everywhere; the standard distributions are
// not, so the draws are made here.
class Draw
{
public:
    explicit Draw(quint32 seed) : m_engine(seed) {}

    // n is the divisor and must be above zero; the result runs from 0 to n - 1.
    int below(int n) { return int(m_engine() % quint32(n)); }
    bool chance(int percent) { return below(100) < percent; }

    // Each '#' or '@' costs one draw and other characters none: "VX####-###" takes seven.
    QString fromPattern(const char *pattern)
    {
        QString text;
        for (const char *p = pattern; *p; ++p) {
            if (*p == '#')
                text += QChar(u'0' + below(10));
            else if (*p == '@')
                text += QChar(u'A' + below(26));
            else
                text += QLatin1Char(*p);
        }
        return text;
    }

private:
    std::mt19937 m_engine;
};

struct SensorMaker
{
    const char16_t *name;
    const char *pattern; // of the number printed on its sensors
};

// RegionHabits refers to these by position, so a new maker goes at the end, or the indices in
// habitsOf change with it.
const SensorMaker kSensorMakers[] = {
    {u"Veltrix", "VX####-###"},  {u"Nordan", "ND-######"},    {u"Pacora", "PC#######@"},
    {u"华感电子", "HG###-####"}, {u"川野精工", "KW########"},
};

// Engine and body variants that fit most models; "" is the model itself.
const char16_t *const kVariants[] = {u"",     u" 1.4T",  u" 2.0T", u" 3.0T", u" Hybrid",
                                     u" AWD", u" Sport", u" Long", u" EV"};
const char16_t *const kChineseVariants[] = {u"",      u" 1.5T", u" 2.0T", u" DM-i",  u" EV",
                                            u" PLUS", u" Pro",  u" 四驱", u" 新能源"};

const char16_t *const kLearnTypes[] = {u"自学习", u"OBD", u"手动"};

struct RegionHabits
{
    // The three add up to 100, which learnType counts on.
    int learnWeights[3];           // 自学习, OBD, 手动
    std::vector<int> sensorMakers; // indices into kSensorMakers
    bool chineseVariants;
};

// Compares with the names in regions() exactly; a region renamed there, or a new one, falls
// through to the last set of habits.
RegionHabits habitsOf(const Region &region)
{
    const QString name = QString::fromUtf16(region.name);
    if (name == QLatin1String("Europe"))
        return {{60, 30, 10}, {0, 1, 2}, false};
    if (name == QLatin1String("North America"))
        return {{15, 45, 40}, {2, 0}, false};
    return {{70, 20, 10}, {3, 4, 0}, true};
}

// Takes one draw and walks the weights, subtracting each one passed: with 60, 30, 10 a roll of 75
// fails the first, becomes 15 and lands in the second, OBD.
QString learnType(Draw &draw, const RegionHabits &habits)
{
    int roll = draw.below(100);
    for (int i = 0; i < 3; ++i) {
        if (roll < habits.learnWeights[i])
            return QString::fromUtf16(kLearnTypes[i]);
        roll -= habits.learnWeights[i];
    }
    // Reached only if the weights add up to less than 100.
    return QString::fromUtf16(kLearnTypes[0]);
}

} // namespace

const std::vector<Region> &regions()
{
    // Built on the first call and kept, so references to its regions and makers stay valid.
    static const std::vector<Region> list{
        {u"Europe",
         433,
         {
             {u"Audi", 101, {u"A3", u"A4", u"A5", u"A6", u"A8", u"Q3", u"Q5", u"Q7", u"TT"}, "#@0907275@"},
             {u"BMW",
              102,
              {u"1 Series", u"3 Series", u"5 Series", u"7 Series", u"X1", u"X3", u"X5", u"X6", u"Z4"},
              "3610#######"},
             {u"Mercedes-Benz",
              103,
              {u"A-Class", u"C-Class", u"E-Class", u"S-Class", u"GLA", u"GLC", u"GLE", u"Vito"},
              "A000905####"},
             {u"Renault",
              104,
              {u"Clio", u"Megane", u"Captur", u"Kadjar", u"Scenic", u"Talisman", u"Koleos"},
              "40700####R"},
             {u"Volkswagen",
              105,
              {u"Golf", u"Polo", u"Passat", u"Tiguan", u"Touareg", u"Touran", u"Sharan", u"Arteon"},
              "#Q0907275@"},
         }},
        {u"North America",
         315,
         {
             {u"Chevrolet",
              201,
              {u"Silverado", u"Malibu", u"Equinox", u"Tahoe", u"Suburban", u"Camaro", u"Traverse"},
              "13######"},
             {u"Ford",
              202,
              {u"F-150", u"Mustang", u"Explorer", u"Escape", u"Edge", u"Expedition", u"Ranger"},
              "@@#T-1A180-@@"},
             {u"Jeep",
              203,
              {u"Wrangler", u"Grand Cherokee", u"Cherokee", u"Compass", u"Renegade", u"Gladiator"},
              "68######@@"},
         }},
        {u"中国",
         433,
         {
             {u"比亚迪",
              301,
              {u"秦", u"宋", u"唐", u"元", u"汉", u"海豚", u"海豹", u"驱逐舰05"},
              "BYD-3641100-@##"},
             {u"吉利",
              302,
              {u"帝豪", u"博越", u"星越", u"缤越", u"远景", u"星瑞", u"豪越", u"嘉际"},
              "40830####"},
             {u"长城",
              303,
              {u"哈弗H6", u"哈弗H9", u"哈弗F7", u"哈弗大狗", u"坦克300", u"坦克500", u"欧拉好猫", u"风骏5"},
              "3641100@@##@"},
         }},
    };
    return list;
}

const QStringList &firmwareNames()
{
    // sheetFile picks by position: the first for 315 MHz, the other two for older and newer 433
    // MHz sensors.
    static const QStringList names{QStringLiteral("TPS315A1"), QStringLiteral("TPS433B2"),
                                   QStringLiteral("TPS433C7")};
    return names;
}

QByteArray sheetFile(const Region &region, const Maker &maker)
{
    const RegionHabits habits = habitsOf(region);
    Draw draw(maker.seed);
    QByteArray file = SheetFile::headerLine(
        {QStringLiteral("序号"), QStringLiteral("车型"), QStringLiteral("年份频率"),
         QStringLiteral("配件号 OE Part Number"), QStringLiteral("印刷号 Number On Sensor"),
         QStringLiteral("原厂OE Manufactuer"), QStringLiteral("学习类型")});
    // The two tables may differ in length, so the pointer and the count have to be chosen by the
    // same flag.
    const auto variants = habits.chineseVariants ? std::begin(kChineseVariants) : std::begin(kVariants);
    const int variantCount = int(habits.chineseVariants ? std::size(kChineseVariants) : std::size(kVariants));

    for (const char16_t *model : maker.models) {
        // One model's generations, each a few years long, up to this year's cars.
        for (int start = 2004 + draw.below(6); start <= 2023;) {
            // start is at most 2023 here, so even the cap leaves two years or more: 2022 + 2 + 3
            // gives 2027, cut to 2025.
            const int end = qMin(start + 2 + draw.below(4), 2025);
            // Now and then a generation is built for the other market's frequency.
            const int frequency =
                draw.chance(15) ? (region.mainFrequency == 433 ? 315 : 433) : region.mainFrequency;
            // The older 433 MHz sensors take one firmware, the newer another.
            const QString firmware = firmwareNames().at(frequency == 315 ? 0 : (start < 2014 ? 1 : 2));
            // Drawn once per generation, so its variants share learning type and sensor maker.
            const QString learn = learnType(draw, habits);
            const SensorMaker &sensorMaker =
                kSensorMakers[habits.sensorMakers.at(size_t(draw.below(int(habits.sensorMakers.size()))))];

            for (int v = 0; v < variantCount; ++v) {
                // The model itself always, each variant in most of its generations.
                if (v > 0 && !draw.chance(80))
                    continue;
                QStringList oe{firmware};
                for (int n = 1 + draw.below(3); n > 0; --n)
                    oe << draw.fromPattern(maker.oePattern);
                // One in five 433 MHz rows names both 433 MHz firmwares, the second being the one
                // not already listed.
                if (frequency == 433 && draw.chance(20))
                    oe << firmwareNames().at(firmware == firmwareNames().at(1) ? 2 : 1);
                // A few rows lack the printed number: the sensor was never seen.
                const QString sensor = draw.chance(4) ? QString() : draw.fromPattern(sensorMaker.pattern);
                // The values follow the header's order from its second heading on.
                file +=
                    SheetFile::dataLine({QString::fromUtf16(model) + QString::fromUtf16(variants[v]),
                                         QStringLiteral("%1-%2 %3MHz").arg(start).arg(end).arg(frequency),
                                         oe.join(u'/'), sensor, QString::fromUtf16(sensorMaker.name), learn});
            }
            // The next generation begins the year after, without gap or overlap, and this step is
            // what ends the loop.
            start = end + 1;
        }
    }
    return file;
}

} // namespace DemoCatalogue
