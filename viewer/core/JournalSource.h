#pragma once

#include <QString>

// Where Carvio finds the journal of programmed sensors: the `Journal` setting
// of Burnix's settings file, in Burnix's folder.
namespace JournalSource {

// The journal's path, taken from Burnix's folder as Burnix takes it; empty when
// the settings file is missing or sets no journal. `burnixPath` and
// `burnixExe` are Carvio's BurnixPath and BurnixExe (an empty or relative
// folder is taken from `programFolder`).
QString journalPath(const QString &burnixPath, const QString &burnixExe, const QString &programFolder);
// The shop's name for the job card (ShopName of the same settings); empty: none.
QString shopName(const QString &burnixPath, const QString &burnixExe, const QString &programFolder);

} // namespace JournalSource
