// Writes the programs' icons as .ico files (Carvio.ico, Burnix.ico) into the
// folder given, for the Windows executables' resources: the same pictures the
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

bool writeIcon(const QDir &folder, const QString &name, const QIcon &icon)
{
    const QString path = folder.filePath(name);
    QSaveFile file(path);
    QImageWriter writer(&file, "ico");
    if (!file.open(QIODevice::WriteOnly) || !writer.write(icon.pixmap(32, 32).toImage()) || !file.commit()) {
        std::fprintf(stderr, "tpms-app-icons: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(writer.error() != QImageWriter::UnknownError ? writer.errorString()
                                                                             : file.errorString()));
        return false;
    }
    return true;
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
    const bool ok = writeIcon(folder, QStringLiteral("Carvio.ico"), ToolGlyphs::appIcon()) &&
                    writeIcon(folder, QStringLiteral("Burnix.ico"), Glyphs::appIcon());
    return ok ? 0 : 1;
}
