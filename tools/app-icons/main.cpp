// Writes the programs' icons into the folder given, as .ico files (Carvio.ico,
// Burnix.ico) for the Windows executables' resources and as .png files
// (Carvio.png, Burnix.png) for the Linux menu entries: the same pictures the
// windows draw for themselves, so the two never differ.

#include "flasher/ui/Glyphs.h"
#include "viewer/ui/ToolGlyphs.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImageWriter>
#include <QSaveFile>

#include <cstdio>

namespace {

bool writeImage(const QDir &folder, const QString &name, const QIcon &icon, const char *format)
{
    const QString path = folder.filePath(name + QLatin1Char('.') + QLatin1String(format));
    QSaveFile file(path);
    QImageWriter writer(&file, format);
    if (!file.open(QIODevice::WriteOnly) || !writer.write(icon.pixmap(32, 32).toImage()) || !file.commit()) {
        std::fprintf(stderr, "tpms-app-icons: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(writer.error() != QImageWriter::UnknownError ? writer.errorString()
                                                                             : file.errorString()));
        return false;
    }
    return true;
}

bool writeIcon(const QDir &folder, const QString &name, const QIcon &icon)
{
    return writeImage(folder, name, icon, "ico") && writeImage(folder, name, icon, "png");
}

} // namespace

int main(int argc, char *argv[])
{
    // Drawing needs a GUI application; nothing is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2 || args.at(1).startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: tpms-app-icons FOLDER\n");
        return 2;
    }
    const QDir folder(args.at(1));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "tpms-app-icons: cannot make %s\n", qPrintable(folder.path()));
        return 1;
    }
    const bool ok = writeIcon(folder, QStringLiteral("Carvio"), ToolGlyphs::appIcon()) &&
                    writeIcon(folder, QStringLiteral("Burnix"), Glyphs::appIcon());
    return ok ? 0 : 1;
}
