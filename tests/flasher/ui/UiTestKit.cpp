#include "UiTestKit.h"

#include "ErrorBox.h"
#include "Firmware.h"
#include "FirmwareFiles.h"
#include "TMainForm.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace UiTestKit {

void prepareEnvironment()
{
    // Lives as long as the process; Qt wants the runtime folder private (0700).
    static QTemporaryDir runtime(QDir::temp().filePath(QStringLiteral("burnix-ui-runtime-XXXXXX")));
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

ProgramFolder::ProgramFolder()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("Firmware"));
}

void ProgramFolder::write(const QString &name, const QByteArray &text) const
{
    QFile file(filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
}

void ProgramFolder::writeSettings(const QStringList &lines) const
{
    write(QStringLiteral("Burnix.ini"),
          ("[System]\r\n" + lines.join(QStringLiteral("\r\n")) + "\r\n").toUtf8());
}

QString ProgramFolder::writeFirmware(const QString &name, quint32 initialCode, quint32 seed) const
{
    write(QStringLiteral("Firmware/") + name,
          FirmwareText::tpheText(TestSupport::randomImage(seed, initialCode)));
    return QDir::toNativeSeparators(firmwarePath(name));
}

std::unique_ptr<TMainForm> ProgramFolder::makeForm() const
{
    return std::make_unique<TMainForm>(path(), settingsPath());
}

ErrorBoxSpy::ErrorBoxSpy()
{
    ErrorBox::setPresenter([this](QWidget *, const QString &text) { messages << text; });
}

ErrorBoxSpy::~ErrorBoxSpy()
{
    ErrorBox::setPresenter(nullptr);
}

QString caption(const QWidget *w)
{
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    if (auto *g = qobject_cast<const QGroupBox *>(w))
        return g->title();
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    return {};
}

bool isRed(QLabel *label)
{
    label->ensurePolished();
    return label->palette().color(label->foregroundRole()) == QColor(Qt::red);
}

} // namespace UiTestKit
