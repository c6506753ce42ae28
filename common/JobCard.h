#pragma once

#include "common/WheelPosition.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace JournalReader {
struct Record;
}

// A job card: one page for the customer and the car's file, saying which
// sensor went on which wheel. The shop, when it was made, the vehicle with its
// relearn type, the firmware and its check code, and per wheel the identifier
// in hex and in decimal (relearn tools ask for either) with its result.
struct JobCard
{
    struct Sensor
    {
        Wheel wheel = Wheel::None;
        QString idHex;  // as the device received it: eight hex digits
        QString result; // "ok", or the failure text
        QString time;   // when it was programmed, as the journal writes it
        bool ok() const { return result == QLatin1String("ok"); }
    };

    QString shop;
    QDateTime made;
    QString vehicle;
    QString relearn;
    QString firmware;
    QString checkCode;
    std::vector<Sensor> sensors; // in the order of the wheels round the car, none last

    // The card's words in the language in force: the title, the field names
    // (shop, date, vehicle, relearn type, firmware, check code, wheel, ID in
    // hex, ID in decimal, result), the wheels' names in WheelPosition::kAll's
    // order, and the word for a sensor programmed.
    struct Labels
    {
        QString title;
        QStringList fields;
        QStringList wheels;
        QString ok;
    };
    // The field names and wheels of the built-in (Chinese) card.
    static Labels builtInLabels();

    // The page as HTML for a rich-text document: every text from outside is
    // escaped, and a label list that is short gives the built-in label.
    QString html(const Labels &labels) const;

    // The identifier's decimal form: the 32 bits as an unsigned number.
    static QString decimalId(const QString &idHex);

    // Puts `sensor` in its wheel's place: a later sensor for a wheel replaces
    // an earlier one (a retry, a sensor changed); sensors of no wheel are
    // kept, in order, after the wheels.
    void place(const Sensor &sensor);

    // Puts a journal line on the card, its fields in the journal's column
    // order (time, firmware, check code, id, result, vehicle, position): its
    // sensor in its wheel's place, and its vehicle, firmware and check code as
    // the card's, a later line's taking an earlier one's.
    void addJournalLine(const QStringList &fields);
};

namespace JobCards {

// The card's words from a program's text table, by the ids of its title, its
// field names, the wheels' names and the word for a sensor programmed.
template <typename Table, typename Id>
JobCard::Labels labels(const Table &texts, Id title, Id fields, Id wheels, Id ok)
{
    return {texts[title], texts[fields].split(u','), texts[wheels].split(u','), texts[ok]};
}

// The card of `vehicle` from journal records in file order: per wheel the
// latest line of that vehicle dated `since` or later (an invalid date: any),
// with the firmware and check code of the latest of them. False when the
// journal holds no line of that vehicle.
class FromJournal
{
public:
    FromJournal(const QString &vehicle, const QDate &since);
    void take(const JournalReader::Record &record);
    bool found() const { return !m_card.sensors.empty(); }
    const JobCard &card() const { return m_card; }

private:
    QString m_vehicle;
    QDate m_since;
    JobCard m_card;
};

} // namespace JobCards
