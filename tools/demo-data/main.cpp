// Writes the demo bundle's data: a few valid .tphe firmware files; a Burnix.ini
// that lists the device stand-in's port and keeps a journal of the sensors
// programmed; a Carvio.ini that shows the bundled welcome page and carries the
// catalogue database's password. A settings file already there is left alone.

#include "flasher/core/Firmware.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <cstdio>
#include <random>

namespace {

QByteArray firmware(quint32 seed, quint32 initialCode)
{
    std::mt19937 random(seed);
    QByteArray image(FirmwareLayout::kFirmwareBytes, '\0');
    for (char &b : image)
        b = char(random() & 0xFF);
    qToBigEndian(initialCode, image.data() + FirmwareLayout::kInitialCodeOffset);
    return FirmwareText::tpheText(image);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: tpms-demo-data BUNDLE-FOLDER\n");
        return 2;
    }
    const QDir bundle(args.at(1));
    if (!bundle.mkpath(QStringLiteral("Firmware"))) {
        std::fprintf(stderr, "tpms-demo-data: cannot make %s/Firmware\n", qPrintable(bundle.path()));
        return 1;
    }
    struct Demo
    {
        const char *name;
        quint32 seed;
        quint32 initialCode;
    };
    const Demo demos[] = {
        {"TPS315A1.tphe", 315, 0x1A2B3C4D},
        {"TPS433B2.tphe", 433, 0x0012ABCD},
        {"TPS433C7.tphe", 4337, 0x7C000001},
    };
    for (const Demo &d : demos) {
        if (!writeFile(bundle.filePath(QStringLiteral("Firmware/") + QLatin1String(d.name)),
                       firmware(d.seed, d.initialCode))) {
            std::fprintf(stderr, "tpms-demo-data: cannot write %s\n", d.name);
            return 1;
        }
    }
    const QString ini = bundle.filePath(QStringLiteral("Burnix.ini"));
    if (!QFile::exists(ini)) {
        const QByteArray text =
            "[System]\r\nAutoGen=1\r\nJournal=journal.csv\r\nExtraPorts=" +
            QDir::toNativeSeparators(bundle.absoluteFilePath(QStringLiteral("demo-device"))).toUtf8() +
            "\r\n";
        if (!writeFile(ini, text)) {
            std::fprintf(stderr, "tpms-demo-data: cannot write %s\n", qPrintable(ini));
            return 1;
        }
    }
    const QString carvioIni = bundle.filePath(QStringLiteral("Carvio.ini"));
    if (!QFile::exists(carvioIni)) {
        const QByteArray text =
            "[System]\r\nWelcome=" +
            QStringLiteral("TPMS Tools 演示  support@tpms-tools.example.com").toUtf8() + "\r\nWelcomePage=" +
            QDir::toNativeSeparators(bundle.absoluteFilePath(QStringLiteral("welcome/index.html"))).toUtf8() +
            "\r\nDbPassword=Rn4vala9Qe_mitrons\r\n";
        if (!writeFile(carvioIni, "\xEF\xBB\xBF" + text)) {
            std::fprintf(stderr, "tpms-demo-data: cannot write %s\n", qPrintable(carvioIni));
            return 1;
        }
    }
    return 0;
}
