#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>

// The settings of Burnix.ini, section System, read once when the window is made.
struct BurnixSettings
{
    QString FirmwarePath;
    bool AutoGen = true;
    int BandRate = 17;
    int StopBits = 0;
    int ByteSize = 3;
    int Parity = 0;
    int RI = 5;
    int Interval = 200;
    int FlashInterval = 500;
    int FlashErrWite = 5000;
    bool Admin = false;
    QString WelcomePage;
    QString Language;
    QString TPMSEmail;
    QString Welcome;
    QString TPMSQQ;
    // Address of the chat service's contact page; "%1" stands for TPMSQQ.
    QString ChatPage;
    // Ports tried after the machine's own serial ports: virtual ports,
    // pseudo-terminals, links to them; as the setting writes them (ExtraPort::path
    // gives the port each names).
    QStringList ExtraPorts;
    // The journal of programmed sensors, resolved against the program's folder;
    // empty: no journal.
    QString Journal;
    // The shop's name at the head of a job card; empty: none.
    QString ShopName;
    // The folder of Burnix and its settings, which relative names are taken from.
    QString ProgramFolder;

    static constexpr int kDefaultBandRate = 17;

    // `programFolder` gives the default FirmwarePath; a missing or unreadable
    // file, a missing key or a value that does not convert gives the default.
    static BurnixSettings read(const QString &iniPath, const QString &programFolder);

    // Writes AutoGen and nothing else; false with the reason when the file cannot be written.
    static bool writeAutoGen(const QString &iniPath, bool autoGen, QString *error);

    // The baud rate BandRate selects; an index outside the table selects the default.
    quint32 baudRate() const;

    // What the two links of the top strip open; an empty address opens nothing.
    // The chat number is trimmed of blanks and control characters and is only
    // ever a value inside the page address, never a part of its structure.
    QUrl welcomePageUrl() const;
    QUrl chatPageUrl() const;
};

inline const std::array<const char *, 21> kBaudRates{
    "50",   "75",   "110",   "134",   "150",   "300",   "600",    "1200",   "1800",   "2400",  "4800",
    "7200", "9600", "14400", "19200", "38400", "57600", "115200", "230400", "460800", "921600"};
