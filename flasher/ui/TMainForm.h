#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ElidedLabel;
class Flasher;
struct BurnixSettings;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class HelpView;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class StatusLine;

// Burnix's one window. It shows the flasher's state and forwards clicks; every
// rule lives in Flasher.
class TMainForm : public QWidget
{
    Q_OBJECT
public:
    // `programFolder` holds Burnix.ini, the language files and Carvio.ini.
    TMainForm(const QString &programFolder, const QString &settingsPath, QWidget *parent = nullptr);
    ~TMainForm() override;

    Flasher &flasher() { return *m_flasher; }

    // The command-line argument with the vehicle that came with it, handed
    // over when the window is first shown.
    void setStartArgument(const QString &argument, const QString &vehicle = {})
    {
        m_startArgument = argument;
        m_startVehicle = vehicle;
    }
    // A second start's request: restore, come to the front, and take the
    // argument when there is one, as the received-path field's new text, with
    // its vehicle (empty: none).
    void MyMessage(const std::optional<QString> &argument, const QString &vehicle = {});

    // How links are opened (tests watch it instead of a browser starting).
    void setUrlOpener(std::function<void(const QUrl &)> opener) { m_openUrl = std::move(opener); }
    // Asks where a job card is saved (a file dialog unless set; tests answer it
    // themselves): the caption and the file proposed; empty: not saved.
    using SaveAsker =
        std::function<QString(QWidget *parent, const QString &caption, const QString &proposed)>;
    static void setSaveAsker(SaveAsker asker);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    QFrame *buildTopStrip();
    QFrame *buildTitleStrip();
    QFrame *buildWorkArea();
    QFrame *buildStatusLine();
    void refresh();
    void showOutcome(QProgressBar *bar, bool failed);
    void LanguageSearch();
    void RBB_SelectFirmwareClick();
    void RE_FirmwareParamChange(const QString &text);
    void RE_FirmwareFileChange(const QString &text);
    void RBB_ConnComClick();
    void RBB_AutoProgramClick();
    void RBB_Write32BClick();
    void RBB_CheckLibClick();
    void RBB_ProgramClick();
    void LabWelcomeClick();
    void LabEMailClick();
    void showHelp();
    void printJobCard();
    void saveJobCard();

    QString m_programFolder;
    QString m_settingsPath;
    QString m_startArgument;
    QString m_startVehicle;
    bool m_shownOnce = false;
    std::function<void(const QUrl &)> m_openUrl;
    std::unique_ptr<Flasher> m_flasher;
    QPointer<HelpView> m_help; // the guide's window while it is open

    QLabel *LabWelcome = nullptr;
    QLabel *LabEMail = nullptr;
    QLabel *LabTitle = nullptr;
    QGroupBox *GBSelectFir = nullptr;
    ElidedLabel *LabVehicle = nullptr;
    QLabel *RL_FirmwareFile = nullptr;
    QPushButton *RBB_SelectFirmware = nullptr;
    QLineEdit *RE_FirmwareParam = nullptr;
    QLineEdit *RE_FirmwareFile = nullptr;
    QLabel *RL_FileName = nullptr;
    QGroupBox *GBDevID = nullptr;
    QLabel *LabOldID = nullptr;
    QLabel *RE_OLDUID = nullptr;
    QLabel *LabNewID = nullptr;
    QLineEdit *RE_UID = nullptr;
    QCheckBox *RCB_AutoGen = nullptr;
    QCheckBox *RCB_UIDType = nullptr;
    QPushButton *RBB_Generate = nullptr;
    QLabel *LabWheel = nullptr;
    QComboBox *RCB_Wheel = nullptr;
    QPushButton *RBB_JobCard = nullptr;
    QGroupBox *GBFlash = nullptr;
    QPushButton *RBB_ConnCom = nullptr;
    QPushButton *RBB_AutoProgram = nullptr;
    QPushButton *RBB_Write32B = nullptr;
    QPushButton *RBB_CheckLib = nullptr;
    QPushButton *RBB_Program = nullptr;
    QCheckBox *RCB_AutoProgram = nullptr;
    QFrame *RzStatusBar2 = nullptr;
    QLabel *SPanDataSend = nullptr;
    QProgressBar *RzProgressStatus1 = nullptr;
    QFrame *RzStatusBar3 = nullptr;
    QLabel *SPanFlashProgress = nullptr;
    QProgressBar *RzProgressStatus2 = nullptr;
    QFrame *RzStatusBar1 = nullptr;
    QLabel *RzGlyphStatus1 = nullptr;
    StatusLine *RSP_Msg = nullptr;
    QLabel *RL_LastSensor = nullptr;
    QLabel *RzVersionInfoStatus1 = nullptr;
};
