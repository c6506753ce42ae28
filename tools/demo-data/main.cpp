// Writes the demo bundle's data: a few valid .tphe firmware files; a Burnix.ini
// that lists the device stand-in's port (not on Windows, whose ports the
// system lists) and keeps a journal of the sensors programmed; a Carvio.ini
// that shows the bundled welcome page and carries the catalogue database's
// password; the catalogue, three regions of maker sheets, with their icons in
// image/. The settings name every file relative to the programs' folder, so a
// copied or moved bundle keeps working. A settings file already there is left
// alone, but for the absolute paths into the bundle that earlier demo settings
// held; the rest is written anew, so that the demo follows the sheet writer.

#include "common/IniFile.h"
#include "common/ProgramSettings.h"
#include "flasher/core/Firmware.h"
#include "flasher/core/FirmwareWriter.h"
#include "tools/demo-data/DemoCatalogue.h"
#include "tools/demo-data/DemoIcons.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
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
    return FirmwareWriter::tpheText(image);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// A file that already holds `bytes` keeps its time, so a rebuild changes nothing.
bool updateFile(const QString &path, const QByteArray &bytes)
{
    QFile old(path);
    if (old.open(QIODevice::ReadOnly) && old.size() == bytes.size() && old.readAll() == bytes)
        return true;
    old.close();
    return writeFile(path, bytes);
}

bool writeCatalogue(const QDir &bundle)
{
    if (!bundle.mkpath(QStringLiteral("image"))) {
        std::fprintf(stderr, "tpms-demo-data: cannot make %s/image\n", qPrintable(bundle.path()));
        return false;
    }
    // Icons are a nicety: without the ICO writer the catalogue goes without them.
    QString iconError;
    const auto writeIcon = [&](const QString &name, const QImage &image) {
        const QByteArray ico = DemoIcons::icoFile(image, &iconError);
        return ico.isEmpty() ||
               updateFile(bundle.filePath(QStringLiteral("image/") + name + QStringLiteral(".ico")), ico);
    };

    int regionIndex = 0;
    int makerIndex = 0;
    for (const DemoCatalogue::Region &region : DemoCatalogue::regions()) {
        const QString regionName = QString::fromUtf16(region.name);
        if (!bundle.mkpath(regionName) || !writeIcon(regionName, DemoIcons::regionIcon(regionIndex++))) {
            std::fprintf(stderr, "tpms-demo-data: cannot write the region %s\n", qPrintable(regionName));
            return false;
        }
        for (const DemoCatalogue::Maker &maker : region.makers) {
            const QString makerName = QString::fromUtf16(maker.name);
            const QString sheet = regionName + QLatin1Char('/') + makerName + QStringLiteral(".csv");
            if (!updateFile(bundle.filePath(sheet), DemoCatalogue::sheetFile(region, maker)) ||
                !writeIcon(makerName, DemoIcons::makerIcon(makerName, makerIndex++))) {
                std::fprintf(stderr, "tpms-demo-data: cannot write %s\n", qPrintable(sheet));
                return false;
            }
        }
    }
    if (!iconError.isEmpty())
        std::fprintf(stderr, "tpms-demo-data: no icons: %s\n", qPrintable(iconError));
    return true;
}

// Earlier demo settings named the stand-in's link and the welcome page by their
// absolute paths into the bundle, which a copy of the bundle does not reach: a
// setting that still holds exactly such a path gets the relative name. Every
// other setting, and a path the user wrote, stays as it is.
bool relocateSetting(const QString &iniPath, const QString &key, const QString &absolute,
                     const QString &relative)
{
    IniFile ini(iniPath);
    const QString section = QStringLiteral("System");
    if (ini.readString(section, key) != QDir::toNativeSeparators(absolute))
        return true;
    ini.writeString(section, key, relative);
    QString error;
    if (ini.save(&error))
        return true;
    std::fprintf(stderr, "tpms-demo-data: cannot write %s: %s\n", qPrintable(iniPath), qPrintable(error));
    return false;
}

QtMessageHandler defaultHandler = nullptr;

// Build machines often have no runtime folder, and the GUI application says so
// in every build: nothing here uses one.
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
        defaultHandler(type, context, message);
}

} // namespace

int main(int argc, char *argv[])
{
    // The icons' letters need fonts, and so a GUI application; nothing is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    defaultHandler = qInstallMessageHandler(quietHandler);
    QGuiApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    // A bundle for Windows, made here: its settings name the Windows
    // executables and folders relative to the programs, and its ports come
    // from the system's list.
    const bool forWindows = args.removeAll(QStringLiteral("--windows")) > 0;
    if (args.size() != 2 || args.at(1).startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: tpms-demo-data [--windows] BUNDLE-FOLDER\n");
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
    const QString demoDevice = QStringLiteral("demo-device");
    if (!QFile::exists(ini)) {
        QByteArray text = "[System]\r\nAutoGen=1\r\nJournal=journal.csv\r\n";
        // The stand-in's link beside Burnix, by its name: Burnix looks for a
        // name that /dev does not hold in its own folder.
        if (!forWindows)
            text += "ExtraPorts=" + demoDevice.toUtf8() + "\r\n";
        if (!writeFile(ini, text)) {
            std::fprintf(stderr, "tpms-demo-data: cannot write %s\n", qPrintable(ini));
            return 1;
        }
    } else if (!relocateSetting(ini, QStringLiteral("ExtraPorts"), bundle.absoluteFilePath(demoDevice),
                                demoDevice)) {
        return 1;
    }
    // The welcome page is one file beside Carvio, named relative to Carvio's
    // folder; a folder there would be a market region.
    const QString welcomePage = QStringLiteral("Welcome.html");
    const QString carvioIni = bundle.filePath(QStringLiteral("Carvio.ini"));
    if (!QFile::exists(carvioIni)) {
        QByteArray text = "[System]\r\nWelcome=" +
                          QStringLiteral("TPMS Tools 演示  support@tpms-tools.example.com").toUtf8() +
                          "\r\nWelcomePage=" + welcomePage.toUtf8() + "\r\nDbPassword=Rn4vala9Qe_mitrons\r\n";
        // The folders of Qt's plugins and translations on Windows are no market regions.
        if (forWindows)
            text += "ExcludeDir=image,Firmware,plugins,translations\r\n"
                    "BurnixExe=Burnix.exe\r\n"
                    "; The demo catalogue's sheets are written in code page 936 (GBK). A shop's own\r\n"
                    "; sheets are in the system's code page: then this line goes.\r\n"
                    "CodePage=936\r\n";
        if (!writeFile(carvioIni, "\xEF\xBB\xBF" + text)) {
            std::fprintf(stderr, "tpms-demo-data: cannot write %s\n", qPrintable(carvioIni));
            return 1;
        }
    } else if (!relocateSetting(carvioIni, QStringLiteral("WelcomePage"),
                                bundle.absoluteFilePath(QStringLiteral("welcome/index.html")), welcomePage)) {
        return 1;
    }
    // The sheets are written in the code page Carvio reads them with.
    ProgramSettings::useCodePageOf(carvioIni);
    return writeCatalogue(bundle) ? 0 : 1;
}
