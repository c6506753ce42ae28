#pragma once

#include "common/ProgressLine.h"
#include "flasher/cli/FlashTool.h"
#include "flasher/core/Flasher.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <memory>
#include <optional>

// Burnix as a command-line session: the settings, language and core of the
// folder given with --dir, with its status messages printed as they are shown.
class FlashSession
{
public:
    // `admin` adds the check code to the load message, as Burnix's Admin setting does.
    explicit FlashSession(const FlashOptions &options, bool admin = false);
    ~FlashSession();

    FlashSession(const FlashSession &) = delete;
    FlashSession &operator=(const FlashSession &) = delete;

    Flasher &flasher() { return *m_flasher; }

    // Prints each status message on its own line on standard output.
    void echoMessages();
    // On a terminal, keeps one line with the download and programming
    // percentages of the running sensor (see startProgress).
    void showProgress();
    // A sensor's run starts: both percentages from 0, shown until stopProgress.
    void startProgress();
    void stopProgress();

    // Loads the firmware as the window does; false when it cannot be used. The
    // errors the window shows in its error box come back in `error`.
    bool load(const QString &target, QString *error);
    // The connection search over `ports` (empty: the ports Burnix would try).
    bool search(const QStringList &ports);
    // Starts an operation of the flasher and runs the event loop until `until`
    // ends, or until an operation on the way to it fails.
    bool run(const std::function<void()> &start, Flasher::Operation until);

    QTextStream out{stdout};
    QTextStream err{stderr};

private:
    void followDownload();
    void drawProgress();
    void endProgressLine();

    std::unique_ptr<Flasher> m_flasher;
    bool m_terminal = false;
    bool m_progressRunning = false;
    int m_downloadPercent = 0;
    int m_programPercent = 0;
    // Made by showProgress, on a terminal only.
    std::optional<ProgressLine> m_progressLine;
};
