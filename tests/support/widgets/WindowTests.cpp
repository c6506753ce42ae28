#include "tests/support/widgets/WindowTests.h"

#include "widgets/ErrorBox.h"

#include <QAbstractButton>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>

namespace TestSupport {

void prepareWindowEnvironment()
{
    // Lives as long as the process; Qt wants the runtime folder private (0700).
    static QTemporaryDir runtime(QDir::temp().filePath(QStringLiteral("tpms-ui-runtime-XXXXXX")));
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // A user settings folder of the process's own: tests run side by side clear
    // and check the programs' settings, and must not meet each other's. (The
    // registry, where Windows keeps them, is not moved: those suites run one
    // after another.)
    static QTemporaryDir settings(QDir::temp().filePath(QStringLiteral("tpms-ui-settings-XXXXXX")));
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, settings.path());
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

bool fontsDifferFromTheShops()
{
#ifdef Q_OS_WIN
    return QGuiApplication::platformName() == QLatin1String("offscreen");
#else
    return false;
#endif
}

} // namespace TestSupport
