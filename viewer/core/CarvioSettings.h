#pragma once

#include <QString>
#include <QStringList>

// The settings of Carvio.ini, section System, read once when the main window is
// made; the main window never writes them.
struct CarvioSettings
{
    QString Welcome;        // first status-bar pane
    QString WelcomePage;    // address of the welcome page
    QString BurnixPath;     // folder that holds Burnix, ending in a separator
    QString BurnixExe;      // file name of Burnix's executable
    QStringList ExcludeDir; // folders beside the executable that are not market regions
    QString Language;       // language chosen in the menu
    // The catalogue database's password. It lives only in the settings file
    // (nothing is built in): empty when the key is missing. Never written,
    // printed or logged.
    QString DbPassword;

    // `programFolder` gives the defaults that depend on it. A missing file or
    // key gives the default.
    static CarvioSettings read(const QString &iniPath, const QString &programFolder);

    // Comma text: entries separated by commas, and by blanks outside double
    // quotes; double quotes enclose an entry that holds blanks or commas.
    static QStringList commaText(const QString &text);
};
