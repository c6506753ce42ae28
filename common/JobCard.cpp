/*
 * Gathers programmed sensors into a card and renders it as an HTML page. Journal records first
 * pass a filter on vehicle and date; each one kept sets the card's common texts and places one
 * sensor by wheel. The page lists the sensors in the order they are stored, so it relies on that
 * placing to keep them sorted.
 */
#include "common/JobCard.h"

#include "common/JournalReader.h"

#include <algorithm>

namespace {

// An entry that is missing or blank gives the built-in one at the same index, or an empty text
// when that list is short too. `i` must not be negative.
QString label(const QStringList &list, int i, const QStringList &builtIn)
{
    const QString text = i < list.size() ? list.at(i).trimmed() : QString();
    return text.isEmpty() ? builtIn.value(i) : text;
}

QString cell(const QString &text)
{
    return QStringLiteral("<td>") + text.toHtmlEscaped() + QStringLiteral("</td>");
}

QString headCell(const QString &text)
{
    return QStringLiteral("<th align=\"left\">") + text.toHtmlEscaped() + QStringLiteral("</th>");
}

// Each value is an index into the label lists, so the order here must match the built-in field
// names and any translated list.
enum Field {
    Shop,
    Date,
    Vehicle,
    Relearn,
    Firmware,
    CheckCode,
    WheelField,
    IdHex,
    IdDecimal,
    Result,
    FieldCount
};

} // namespace

JobCard::Labels JobCard::builtInLabels()
{
    return {QStringLiteral("TPMS 传感器作业单"),
            QStringLiteral("店名,日期,车型,学习类型,固件,校验码,轮位,ID（十六进制）,ID（十进制）,结果")
                .split(u','),
            QStringLiteral("左前,右前,右后,左后,备胎,无").split(u','), QStringLiteral("成功")};
}

QString JobCard::decimalId(const QString &idHex)
{
    bool ok = false;
    // Read as unsigned 32 bits: "80000000" gives 2147483648, not a negative number. Text that is
    // not hex or does not fit gives an empty result.
    const quint32 value = idHex.toUInt(&ok, 16);
    return ok ? QString::number(value) : QString();
}

void JobCard::place(const Sensor &sensor)
{
    if (sensor.wheel != Wheel::None) {
        const auto same = std::find_if(sensors.begin(), sensors.end(),
                                       [&](const Sensor &s) { return s.wheel == sensor.wheel; });
        if (same != sensors.end()) {
            *same = sensor;
            return;
        }
    }
    // Inserting after equal entries keeps sensors of no wheel in the order they came; the search
    // needs the list already sorted by wheel index.
    const auto after =
        std::upper_bound(sensors.begin(), sensors.end(), sensor, [](const Sensor &a, const Sensor &b) {
            return WheelPosition::index(a.wheel) < WheelPosition::index(b.wheel);
        });
    sensors.insert(after, sensor);
}

void JobCard::addJournalLine(const QStringList &fields)
{
    vehicle = fields.value(5);
    firmware = fields.value(1);
    checkCode = fields.value(2);
    // An unknown or absent position code counts as no wheel, so the sensor is added to the card
    // rather than replacing another.
    place({WheelPosition::fromCode(fields.value(6)).value_or(Wheel::None), fields.value(3), fields.value(4),
           fields.value(0)});
}

QString JobCard::html(const Labels &labels) const
{
    const Labels builtIn = builtInLabels();
    const auto field = [&](Field f) { return label(labels.fields, f, builtIn.fields); };
    const QString title = labels.title.isEmpty() ? builtIn.title : labels.title;
    QString page = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>") + title.toHtmlEscaped() +
                   QStringLiteral("</title></head><body>");
    page += QStringLiteral("<h2>") + title.toHtmlEscaped() + QStringLiteral("</h2>");
    page += QStringLiteral("<table cellpadding=\"4\">");
    const auto row = [&](Field f, const QString &value) {
        page += QStringLiteral("<tr>") + headCell(field(f)) + cell(value) + QStringLiteral("</tr>");
    };
    row(Shop, shop);
    // Written the same in every language, as the journal writes its days.
    row(Date, made.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    row(Vehicle, vehicle);
    // The relearn type comes with a catalogue row that was handed over.
    if (!relearn.isEmpty())
        row(Relearn, relearn);
    row(Firmware, firmware);
    row(CheckCode, checkCode);
    page += QStringLiteral("</table><p></p><table border=\"1\" cellspacing=\"0\" cellpadding=\"6\"><tr>");
    for (Field f : {WheelField, IdHex, IdDecimal, Result})
        page += headCell(field(f));
    page += QStringLiteral("</tr>");
    const QString ok = labels.ok.isEmpty() ? builtIn.ok : labels.ok;
    for (const Sensor &s : sensors) {
        page += QStringLiteral("<tr>") +
                cell(label(labels.wheels, WheelPosition::index(s.wheel), builtIn.wheels)) + cell(s.idHex) +
                cell(decimalId(s.idHex)) + cell(s.ok() ? ok : s.result) + QStringLiteral("</tr>");
    }
    page += QStringLiteral("</table></body></html>");
    return page;
}

namespace JobCards {

FromJournal::FromJournal(const QString &vehicle, const QDate &since) : m_vehicle(vehicle), m_since(since)
{
    m_card.vehicle = vehicle;
}

void FromJournal::take(const JournalReader::Record &record)
{
    const QStringList &f = record.fields;
    if (f.value(5) != m_vehicle)
        return;
    if (m_since.isValid()) {
        // The date the time is written with: the shop's local date.
        const QDate day = QDate::fromString(f.value(0).left(10), Qt::ISODate);
        // With a start day set, a line whose time does not begin with a valid date is left out;
        // from 2024-05-04 on, "2024-05-03 23:59" is left out and 2024-05-04 itself is kept.
        if (!day.isValid() || day < m_since)
            return;
    }
    m_card.addJournalLine(f);
}

} // namespace JobCards
