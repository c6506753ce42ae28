#include "flasher/core/BurnixSettings.h"

#include "common/CodePage.h"
#include "common/FirmwareLookup.h"
#include "common/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kSystem = QStringLiteral("System");
// A text setting keeps its first 2047 characters; the rest of a longer value is dropped.
constexpr int kMaxText = 2047;
// The longest waits a setting may ask for, in milliseconds: the line's quiet
// time that ends a read, and a reply time-out.
constexpr int kMaxReadInterval = 1000;
constexpr int kMaxReplyTimeout = 600000;

int inRange(int value, int low, int high, int fallback)
{
    return value >= low && value <= high ? value : fallback;
}

} // namespace

BurnixSettings BurnixSettings::read(const QString &iniPath, const QString &programFolder)
{
    const IniFile ini(iniPath);
    const auto text = [&](const char *key, const QString &def) {
        return ini.readString(kSystem, QLatin1String(key), def).left(kMaxText);
    };
    const auto integer = [&](const char *key, int def) {
        return ini.readInteger(kSystem, QLatin1String(key), def);
    };

    BurnixSettings s;
    s.ProgramFolder = programFolder;
    // Carvio reads the same setting to know which names have a firmware.
    s.FirmwarePath = FirmwareLookup::firmwarePath(iniPath, programFolder);
    s.AutoGen = ini.readBool(kSystem, QStringLiteral("AutoGen"), true);
    s.BandRate = integer("BandRate", kDefaultBandRate);
    // The line settings index small tables: a value outside them means the default.
    s.StopBits = inRange(integer("StopBits", 0), 0, 2, 0);
    s.ByteSize = inRange(integer("ByteSize", 3), 0, 3, 3);
    s.Parity = inRange(integer("Parity", 0), 0, 4, 0);
    // A time-out of zero or less would never end a wait (or end every wait at
    // once), and one of days is a hang all the same: such values mean the default.
    s.RI = inRange(integer("RI", 5), 1, kMaxReadInterval, 5);
    s.Interval = inRange(integer("Interval", 200), 1, kMaxReplyTimeout, 200);
    s.FlashInterval = inRange(integer("FlashInterval", 500), 1, kMaxReplyTimeout, 500);
    s.FlashErrWite = inRange(integer("FlashErrWite", 5000), 1, kMaxReplyTimeout, 5000);
    s.Admin = ini.readBool(kSystem, QStringLiteral("Admin"), false);
    s.WelcomePage = text("WelcomePage", QStringLiteral("https://tpms-tools.example.com/"));
    s.Language = text("Language", {});
    s.TPMSEmail = text("TPMSEmail", QStringLiteral("support@tpms-tools.example.com"));
    s.Welcome = text("Welcome", QStringLiteral("TPMS Tools"));
    s.TPMSQQ = text("TPMSQQ", {});
    s.ShopName = text("ShopName", {});
    s.ChatPage = text("ChatPage", QStringLiteral("https://wpa.qq.com/msgrd?v=3&uin=%1&site=qq&menu=yes"));
    for (const QString &port : text("ExtraPorts", {}).split(u',', Qt::SkipEmptyParts)) {
        if (!port.trimmed().isEmpty())
            s.ExtraPorts << port.trimmed();
    }
    if (const QString journal = text("Journal", {}).trimmed(); !journal.isEmpty())
        s.Journal = QDir(programFolder).filePath(journal);
    return s;
}

bool BurnixSettings::writeAutoGen(const QString &iniPath, bool autoGen, QString *error)
{
    IniFile ini(iniPath);
    ini.writeBool(kSystem, QStringLiteral("AutoGen"), autoGen);
    return ini.save(error);
}

quint32 BurnixSettings::baudRate() const
{
    const int index = BandRate >= 0 && BandRate < int(kBaudRates.size()) ? BandRate : kDefaultBandRate;
    return QByteArray(kBaudRates[size_t(index)]).toUInt();
}

QUrl BurnixSettings::welcomePageUrl() const
{
    const QString page = WelcomePage.trimmed();
    return page.isEmpty() ? QUrl() : QUrl::fromUserInput(page);
}

QUrl BurnixSettings::chatPageUrl() const
{
    qsizetype first = 0;
    qsizetype last = TPMSQQ.size();
    while (first < last && TPMSQQ[first] <= u' ')
        ++first;
    while (last > first && TPMSQQ[last - 1] <= u' ')
        --last;
    const QString number = TPMSQQ.mid(first, last - first);
    if (number.isEmpty())
        return {};
    return QUrl(ChatPage.arg(QString::fromLatin1(QUrl::toPercentEncoding(number))), QUrl::StrictMode);
}
