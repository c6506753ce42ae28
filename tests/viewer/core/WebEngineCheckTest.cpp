/*
 * Checks the decision whether the web engine can start, and the text shown when it cannot. Each
 * row of a table is copied into a Conditions object, so root, the environment and the helper's
 * places are plain inputs and the process running the test needs none of them. The verdict is then
 * compared by blocker, usable() and helper path. The second test skips the decision and hands
 * ready verdicts to message().
 */
#include "viewer/core/WebEngineCheck.h"

#include "tests/support/TestFiles.h"
#include "viewer/core/CarvioTexts.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using WebEngineCheck::Blocker;

// Where the engine's helper is: "here" is a file the test writes, "gone" one
// that is not there.
struct Case
{
    const char *name;
    bool root;
    bool sandboxOff;
    const char *flags;
    const char *helperFromEnvironment; // "", "here" or "gone"
    // Tried in order, and only when helperFromEnvironment is empty: a "gone" from the environment
    // blocks the engine even with "here" among the candidates.
    std::vector<const char *> candidates;
    Blocker blocker;
    // Empty in every row with another outcome, also where root is refused while the helper is
    // missing too.
    const char *helper; // the helper named for NoHelper
};

TEST(WebEngineCheck, TheEngineStartsOnlyWhereItCan)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString here = dir.filePath(QStringLiteral("here"));
    ASSERT_TRUE(TestSupport::writeFile(here, "#!/bin/sh\n"));
    // An empty name has to stay an empty string. Joined to the folder it would give a path, and an
    // environment that names no helper would look as if it named one.
    const auto place = [&](const char *which) {
        return *which ? dir.filePath(QString::fromUtf8(which)) : QString();
    };
    // clang-format off
    const Case cases[] = {
        {"an ordinary user",                      false, false, "", "", {"here"},         Blocker::None, ""},
        {"root with the sandbox on",              true,  false, "", "", {"here"},         Blocker::RootWithSandbox, ""},
        {"root, sandbox off in the environment",  true,  true,  "", "", {"here"},         Blocker::None, ""},
        {"root, the engine told --no-sandbox",    true,  false, "--no-sandbox", "", {"here"}, Blocker::None, ""},
        {"root, --no-sandbox among others",       true,  false, " --disable-gpu  \"--no-sandbox\" ", "", {"here"},
                                                                                          Blocker::None, ""},
        {"root, only the zygote's sandbox off",   true,  false, "--no-zygote-sandbox", "", {"here"},
                                                                                          Blocker::RootWithSandbox, ""},
        {"root, a flag that only begins so",      true,  false, "--no-sandboxing", "", {"here"},
                                                                                          Blocker::RootWithSandbox, ""},
        {"the helper in no place looked at",      false, false, "", "", {"gone", "gone2"}, Blocker::NoHelper, "gone"},
        {"the helper in the second place",        false, false, "", "", {"gone", "here"},  Blocker::None, ""},
        {"the environment's helper, there",       false, false, "", "here", {"gone"},      Blocker::None, ""},
        {"the environment's helper, not there",   false, false, "", "gone", {"here"},      Blocker::NoHelper, "gone"},
        {"root and no helper: the sandbox first", true,  false, "", "gone", {},            Blocker::RootWithSandbox, ""},
    };
    // clang-format on
    for (const Case &c : cases) {
        // A new object for each row, because the candidates are appended: with a reused one,
        // "here" from the first row would still be found in the row that expects no helper.
        WebEngineCheck::Conditions conditions;
        conditions.root = c.root;
        conditions.sandboxOff = c.sandboxOff;
        conditions.chromiumFlags = QString::fromUtf8(c.flags);
        conditions.helperFromEnvironment = place(c.helperFromEnvironment);
        for (const char *candidate : c.candidates)
            conditions.helperCandidates << place(candidate);
        const WebEngineCheck::Verdict verdict = WebEngineCheck::check(conditions);
        EXPECT_EQ(verdict.blocker, c.blocker) << c.name;
        EXPECT_EQ(verdict.usable(), c.blocker == Blocker::None) << c.name;
        // With no candidate present the first one is named: "gone" and "gone2" give "gone".
        EXPECT_EQ(verdict.helper, place(c.helper)) << c.name;
    }
}

// The status bar's word names the reason, and the missing helper by its path.
TEST(WebEngineCheck, MessagesSayWhy)
{
    CarvioTexts texts;
    EXPECT_TRUE(WebEngineCheck::message({}, texts).isEmpty());
    EXPECT_EQ(WebEngineCheck::message({Blocker::RootWithSandbox, {}}, texts),
              texts[CarvioText::WebEngineRootTxt]);
    EXPECT_TRUE(texts[CarvioText::WebEngineRootTxt].contains(QLatin1String("root")));
    // Already in the system's separators, so the search below finds it whether or not the message
    // converts the path again.
    const QString helper =
        QDir::toNativeSeparators(QStringLiteral("/usr/lib/qt6/libexec/QtWebEngineProcess"));
    const QString noHelper = WebEngineCheck::message({Blocker::NoHelper, helper}, texts);
    EXPECT_TRUE(noHelper.contains(helper)) << noHelper.toStdString();
    // A "%s" left over would mean that the path was not put in the place meant for it.
    EXPECT_FALSE(noHelper.contains(QLatin1String("%s"))) << noHelper.toStdString();
}

} // namespace
