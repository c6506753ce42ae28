#pragma once

#include "common/TextTable.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class CarvioContext;
class CarvioTexts;
class QAction;
class QActionGroup;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QToolBar;

// Carvio's language menu: one entry per language file beside the program under
// MenuLng, and what choosing one does to the frame. The message texts and the
// file's reading are the viewer core's; this class puts the captions on the
// frame's widgets, found by their component names, and announces the language
// applied: every other window puts its own captions on at that signal.
class LanguageMenu : public QObject
{
    Q_OBJECT
public:
    // What a language changes in the frame.
    struct Frame
    {
        QMainWindow *window;
        QMenuBar *mainMenu;        // MainMenu1: its first two levels take captions
        QMenu *menuLng;            // gets the entries
        QToolBar *toolbar;         // tMToolbar: its named buttons take captions and hints
        QLabel *marketClassSelect; // LabMarketClassSelect
        CarvioContext *context;    // the .lng files, the message texts, Carvio.ini's Language
    };

    explicit LanguageMenu(const Frame &frame, QObject *parent = nullptr);

    // Resets the message texts, offers the languages of the program folder and
    // applies `language` (the Language setting) when an entry has exactly that
    // name, without writing the setting back. Called once, at start.
    void LanguageSearch(const QString &language);

    // Applies the entry's language and, unless `atStart`, saves it as the
    // Language setting. A file gone since the start changes nothing.
    void LanguageClick(QAction *entry, bool atStart = false);

    QList<QAction *> entries() const;
    // The name of the checked entry; empty while no language is in force.
    QString languageInForce() const;
    // The file of the language in force, for the child windows' captions:
    // NoneChosen while none is, FileMissing when its file went away.
    LanguageResult openLanguageInForce() const;
    // The message texts in force.
    const CarvioTexts &texts() const;

signals:
    // A language was applied: the texts in force changed, and
    // openLanguageInForce() reads the new file.
    void languageApplied();

private:
    void applyMainMenu(const LanguageResult &language);
    void applyToolbar(const LanguageResult &language);

    Frame m_frame;
    QActionGroup *m_group = nullptr;
    QPointer<QAction> m_inForce; // checked entry the last language that applied
};
