#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The journal of programmed sensors: one CSV line (UTF-8) per programming
// attempt that reached the device, appended to a file that grows for good.
// Which identifier went on which sensor, with which firmware, for which
// vehicle, and how it ended.
class SensorJournal
{
public:
    struct Entry
    {
        QDateTime when;       // written as local time in ISO 8601
        QString firmware;     // the firmware file's name
        QByteArray checkCode; // the firmware's check code
        QByteArray idHex;     // the identifier sent, in hex
        QString result;       // "ok", or the failure text shown
        QString vehicle;      // the vehicle the firmware was handed over for; empty: none
        QString position;     // the wheel the sensor is for (FL, FR, RR, RL, SP); empty: none
    };

    // The columns of a line, as the header of a new file names them. A file
    // begun before `vehicle` or `position` was kept has a header without them;
    // its new lines carry the fields all the same, and its header is never
    // rewritten.
    static const QStringList &columns();

    // An empty path: no journal, and append() does nothing.
    explicit SensorJournal(const QString &path = {});

    bool enabled() const { return !m_path.isEmpty(); }
    const QString &path() const { return m_path; }

    // Appends one line, after the header line when the file is new or empty.
    // Lines already in the file are never rewritten. False, with the system's
    // reason in `error`, when the line could not be written.
    bool append(const Entry &entry, QString *error = nullptr) const;

    static QByteArray headerLine();
    static QByteArray csvLine(const Entry &entry);

private:
    QString m_path;
};
