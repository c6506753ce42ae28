/*
 * Checks both ends of a job card: filling one from journal records and turning one into an HTML
 * page. The first test feeds hand-built records, one at a time, to a collector bound to one
 * vehicle and one day, and looks at the card once the last record is in. The second places sensors
 * on a card directly and searches the page for fragments. No journal file is read, so the field
 * order in the helper has to match what the collector expects.
 */
#include "common/JobCard.h"

#include "common/JournalReader.h"

#include <gtest/gtest.h>

namespace {

// Fields are found by position, and their order differs from the order of the arguments: time,
// firmware, a constant, identifier, result, vehicle, wheel. Firmware is the last argument so that
// it can have a default.
JournalReader::Record line(const char *time, const char *id, const char *result, const char *vehicle,
                           const char *wheel, const char *firmware = "TPS315A1.tphe")
{
    JournalReader::Record r;
    r.fields = QStringList{QString::fromUtf8(time), QString::fromUtf8(firmware), QStringLiteral("CFFF"),
                           QString::fromUtf8(id),   QString::fromUtf8(result),   QString::fromUtf8(vehicle),
                           QString::fromUtf8(wheel)};
    return r;
}

} // namespace

// Per wheel the latest line of the vehicle, in the order round the car, lines
// of no wheel after them; other vehicles and earlier days left out.
TEST(JobCard, TheCarsLatestLinePerWheel)
{
    const char *q5 = "Europe / Audi / Q5";
    JobCards::FromJournal from(QString::fromUtf8(q5), QDate(2026, 12, 18));
    // RR first gets 0000000A and is then overwritten by FFFFFFFF from 09:04. The FL line of the
    // 17th falls on another day, the A3 line belongs to another car, and the lower-case "fr" still
    // counts as FR.
    for (const JournalReader::Record &r :
         {line("2026-12-17T09:00:00+08:00", "00000001", "ok", q5, "FL"),
          line("2026-12-18T09:00:00+08:00", "0000000A", "刷机失败", q5, "RR"),
          line("2026-12-18T09:01:00+08:00", "0000000B", "ok", q5, "FL"),
          line("2026-12-18T09:02:00+08:00", "0000000C", "ok", "Europe / Audi / A3", "FR"),
          line("2026-12-18T09:03:00+08:00", "0000000D", "ok", q5, ""),
          line("2026-12-18T09:04:00+08:00", "FFFFFFFF", "ok", q5, "RR", "TPS433C7.tphe"),
          line("2026-12-18T09:05:00+08:00", "0000000E", "ok", q5, "fr")}) {
        from.take(r);
    }
    ASSERT_TRUE(from.found());
    const JobCard &card = from.card();
    QStringList placed;
    for (const JobCard::Sensor &s : card.sensors)
        placed << WheelPosition::code(s.wheel) + u'=' + s.idHex;
    EXPECT_EQ(placed, (QStringList{"FL=0000000B", "FR=0000000E", "RR=FFFFFFFF", "=0000000D"}));
    // The 09:04 line named TPS433C7.tphe, but the one from 09:05 brings the default name back.
    EXPECT_EQ(card.firmware, QStringLiteral("TPS315A1.tphe")); // the latest line's
    EXPECT_EQ(card.vehicle, QString::fromUtf8(q5));

    JobCards::FromJournal none(QStringLiteral("Europe / BMW / X5"), QDate());
    for (const JournalReader::Record &r : {line("2026-12-18T09:00:00+08:00", "1", "ok", q5, "FL")})
        none.take(r);
    EXPECT_FALSE(none.found());
}

// The page: every outside text escaped, the identifier in hex and decimal, the
// wheels and result words of the language, built-in words where a list is short.
TEST(JobCard, PageEscapesAndNamesEveryWheel)
{
    JobCard card;
    card.shop = QStringLiteral("<b>Shop & Co</b>");
    card.vehicle = QStringLiteral("中国 / 长城 / 哈弗H6 <script>");
    card.relearn = QStringLiteral("OBD");
    // Rear left goes in before front left, so the order check on the page fails if sensors come
    // out as they were placed.
    card.place({Wheel::RearLeft, QStringLiteral("FFFFFFFF"), QStringLiteral("ok"), {}});
    card.place({Wheel::FrontLeft, QStringLiteral("001FCB3E"), QStringLiteral("刷机失败"), {}});
    JobCard::Labels english{QStringLiteral("Job card"), QStringLiteral("Shop,Date,Vehicle").split(u','),
                            QStringLiteral("Front left,Front right,Rear right,Rear left").split(u','),
                            QStringLiteral("Done")};
    const QString page = card.html(english);
    EXPECT_TRUE(page.contains(QStringLiteral("&lt;b&gt;Shop &amp; Co&lt;/b&gt;")));
    EXPECT_TRUE(page.contains(QStringLiteral("哈弗H6 &lt;script&gt;")));
    EXPECT_FALSE(page.contains(QStringLiteral("<script>")));
    EXPECT_LT(page.indexOf(QStringLiteral("Front left")), page.indexOf(QStringLiteral("Rear left")));
    EXPECT_TRUE(page.contains(QStringLiteral("001FCB3E")));
    EXPECT_TRUE(page.contains(QStringLiteral("2083646")));    // 0x001FCB3E
    EXPECT_TRUE(page.contains(QStringLiteral("4294967295"))); // unsigned, not -1
    EXPECT_TRUE(page.contains(QStringLiteral("Done")));
    EXPECT_TRUE(page.contains(QStringLiteral("刷机失败")));
    EXPECT_TRUE(page.contains(QStringLiteral("学习类型"))); // a field the short list lacks
    EXPECT_EQ(JobCard::decimalId(QStringLiteral("XYZ")), QString());
}
