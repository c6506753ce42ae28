#pragma once

#include "viewer/ui/DatabaseBuild.h"

#include <QObject>

class ElidedLabel;
class QLabel;
class QStatusBar;
class QTimer;

// The main window's status bar (sbrMain): the welcome text, how the last
// database build ended, why the welcome page shows without its web engine, the date, the lock-key lamps and
// the version; and the database build's bar over the foot of the client area.
class FrameStatus : public QObject
{
    Q_OBJECT
public:
    explicit FrameStatus(QStatusBar *bar);

    void setWelcome(const QString &text);
    // Empty: the pane is hidden.
    void setWebEngineReason(const QString &reason);
    // Today's date in the long form of the language in force; also each time
    // the lamps are looked at, so that it follows midnight.
    void showDate();
    // How the last database build ended; empty: the pane is hidden.
    void setBuildEnd(const QString &text);

    // The build's bar (StatusBar) over the foot of `parent`, hidden, with
    // `loadingText` in its first pane.
    static DatabaseBuild::Panes makeBuildBar(QWidget *parent, const QString &loadingText);

private:
    void updateLamps();

    QLabel *stsWelcome = nullptr;
    ElidedLabel *stsBuild = nullptr;
    ElidedLabel *stsWebEngine = nullptr;
    QLabel *RzClockStatus1 = nullptr;
    QLabel *RzKeyStatus1 = nullptr;
    QLabel *RzKeyStatus2 = nullptr;
    QLabel *RzKeyStatus3 = nullptr;
    QTimer *m_lampTimer = nullptr;
};
