/*
 * Predicts whether Qt WebEngine can start, in three separate steps. The user, environment
 * variables and possible helper paths are first gathered as plain data; the check then decides
 * from that data, asking the system only whether files exist; the verdict is finally turned into
 * text. Because the check takes its conditions as an argument, it can be run on made-up ones.
 */
#include "viewer/core/WebEngineCheck.h"

#include "viewer/core/CarvioTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace WebEngineCheck {

namespace {

// The engine reads its options from the environment's text as a command line:
// the sandbox is off when one of them is exactly --no-sandbox.
bool flagsTurnSandboxOff(const QString &flags)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (QString flag : flags.split(blanks, Qt::SkipEmptyParts)) {
        // One enclosing pair of quotes is removed, so a quoted --no-sandbox matches too. The size
        // test keeps a lone quote from counting as both opening and closing.
        if (flag.size() >= 2 && flag.startsWith(u'"') && flag.endsWith(u'"'))
            flag = flag.mid(1, flag.size() - 2);
        if (flag == QLatin1String("--no-sandbox"))
            return true;
    }
    return false;
}

} // namespace

Conditions current()
{
    Conditions c;
#ifdef Q_OS_LINUX
    // The engine asks for the real user, as it decides on its sandbox.
    c.root = ::getuid() == 0;
#endif
    c.sandboxOff = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
    c.chromiumFlags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS");
    c.helperFromEnvironment = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
#ifdef Q_OS_WIN
    const QString helper = QStringLiteral("QtWebEngineProcess.exe");
#else
    const QString helper = QStringLiteral("QtWebEngineProcess");
#endif
    // applicationDirPath needs the application object, so this must run after that has been
    // created.
    const QString programFolder = QCoreApplication::applicationDirPath();
    for (const QString &folder : {QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath), programFolder,
                                  QDir(programFolder).filePath(QStringLiteral("bin"))})
        c.helperCandidates << QDir(folder).filePath(helper);
    return c;
}

Verdict check(const Conditions &conditions)
{
    // Tested before the helper, so root with the sandbox on is the blocker reported even when the
    // helper is missing as well.
    if (conditions.root && !conditions.sandboxOff && !flagsTurnSandboxOff(conditions.chromiumFlags))
        return {Blocker::RootWithSandbox, {}};
    // A path from the environment settles the matter: when nothing exists there, the candidates
    // are not tried.
    if (!conditions.helperFromEnvironment.isEmpty()) {
        if (QFileInfo::exists(conditions.helperFromEnvironment))
            return {};
        return {Blocker::NoHelper, conditions.helperFromEnvironment};
    }
    for (const QString &candidate : conditions.helperCandidates) {
        if (QFileInfo::exists(candidate))
            return {};
    }
    // With no candidate found, the first one is named in the verdict; value(0) gives an empty
    // string for an empty list, where indexing would be out of range.
    return {Blocker::NoHelper, conditions.helperCandidates.value(0)};
}

QString message(const Verdict &verdict, const CarvioTexts &texts)
{
    switch (verdict.blocker) {
    case Blocker::None:
        break;
    case Blocker::RootWithSandbox:
        return texts[CarvioText::WebEngineRootTxt];
    case Blocker::NoHelper:
        return texts.format(CarvioText::WebEngineHelperTxt, QDir::toNativeSeparators(verdict.helper));
    }
    return {};
}

} // namespace WebEngineCheck
