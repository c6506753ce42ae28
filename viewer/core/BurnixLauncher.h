#pragma once

#include <QObject>
#include <QString>

class CarvioTexts;

// How a hand-off went wrong: Burnix did not start, or it ended at once.
struct HandOffFailure
{
    enum class Kind {
        NotStarted, // the system refused to run it; `reason` holds the system's word
        ExitStatus, // it ended at once with a status other than 0 (`exitCode`)
        Crashed,    // it ended at once by a signal or a fault
    };
    Kind kind = Kind::NotStarted;
    int exitCode = 0;
    QString reason;
};

// The error box's text for a failed hand-off, in the language in force:
// HandOffFailTxt with the firmware name, Burnix's file (native separators) and
// the reason.
QString handOffMessage(const CarvioTexts &texts, const QString &program, const QString &firmware,
                       const HandOffFailure &failure);

// Starts Burnix with one firmware name (FlasherHandOff::commandLine) and keeps
// an eye on the first moments of its run, without waiting for it: the outcome
// comes as a signal once it is known. A Burnix that runs on has taken the name;
// one that ends at once with status 0 handed it to the window already running;
// one that cannot start, or ends at once with an error or a crash, failed.
//
// Burnix outlives Carvio: it is started in a session of its own (a Ctrl+C or
// hang-up meant for Carvio does not reach it) and is never stopped by Carvio,
// not even when Carvio ends while it runs.
class BurnixLauncher : public QObject
{
    Q_OBJECT
public:
    // How long after its start a Burnix that ends counts as having ended at once.
    static constexpr int kWatchMs = 10000;

    explicit BurnixLauncher(QObject *parent = nullptr);

    // For tests: a shorter watch.
    void setWatchTime(int ms) { m_watchMs = ms; }

    // Starts Burnix (`ExePathFileName`, in its own folder) with
    // `FirmwareFilename` and the row's `vehicle` (FlasherHandOff::vehicleText;
    // empty: none). False, with nothing started, when there is no
    // executable; otherwise the outcome follows as handedOver or handOffFailed.
    // A start that tests replaced (FlasherHandOff::setStarter) reports its own
    // result here and signals nothing.
    bool LoadBurnix(const QString &ExePathFileName, const QString &FirmwareFilename,
                    const QString &vehicle = {});

signals:
    // Burnix runs, or handed the name to the running window.
    void handedOver(const QString &program, const QString &firmware);
    void handOffFailed(const QString &program, const QString &firmware, const HandOffFailure &failure);

private:
    int m_watchMs = kWatchMs;
};
