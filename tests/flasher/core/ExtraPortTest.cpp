#include "flasher/core/ExtraPort.h"

#include "flasher/core/BurnixSettings.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A program folder and a device folder, each holding some of the names the
// setting may give.
class ExtraPortNames : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QDir root(m_dir.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("shop/links")));
        ASSERT_TRUE(root.mkpath(QStringLiteral("dev")));
        for (const char *file :
             {"shop/demo-device", "shop/links/port0", "shop/both", "dev/ttyV0", "dev/both"})
            ASSERT_TRUE(TestSupport::writeFile(root.filePath(QLatin1String(file)), {}));
    }

    QString shop(const QString &name = {}) const { return in(QStringLiteral("shop"), name); }
    QString dev(const QString &name = {}) const { return in(QStringLiteral("dev"), name); }

private:
    QString in(const QString &folder, const QString &name) const
    {
        const QString base = QDir(m_dir.path()).filePath(folder);
        return name.isEmpty() ? base : QDir(base).filePath(name);
    }

    QTemporaryDir m_dir;
};

#ifndef Q_OS_WIN

TEST_F(ExtraPortNames, NamesAndRelativePathsAreFoundFromTheProgramFolder)
{
    const struct
    {
        const char *entry;
        QString port;
    } cases[] = {
        {"/dev/pts/3", QStringLiteral("/dev/pts/3")},         // absolute: as it stands
        {"demo-device", shop(QStringLiteral("demo-device"))}, // a link beside Burnix
        {"ttyV0", dev(QStringLiteral("ttyV0"))},              // a device, as before
        {"both", dev(QStringLiteral("both"))},                // a device first, as before
        {"gone", shop(QStringLiteral("gone"))},               // nowhere: named beside Burnix
        {"./demo-device", shop(QStringLiteral("demo-device"))},
        {"links/port0", shop(QStringLiteral("links/port0"))},
        {"./ttyV0", shop(QStringLiteral("ttyV0"))}, // a path is never looked for in /dev
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExtraPort::path(QString::fromUtf8(c.entry), shop(), dev()), c.port) << c.entry;
}

// Burnix's own ports: what a copied bundle's settings name is found in the
// copy, whatever the folder Burnix was started from.
TEST_F(ExtraPortNames, SettingsNameTheirPortsFromTheirOwnFolder)
{
    const QString ini = shop(QStringLiteral("Burnix.ini"));
    ASSERT_TRUE(TestSupport::writeFile(ini, "[System]\r\nExtraPorts=demo-device, links/port0\r\n"));
    const BurnixSettings s = BurnixSettings::read(ini, shop());
    ASSERT_EQ(s.ExtraPorts, (QStringList{"demo-device", "links/port0"}));
    EXPECT_EQ(ExtraPort::path(s.ExtraPorts[0], s.ProgramFolder), shop(QStringLiteral("demo-device")));
    EXPECT_EQ(ExtraPort::path(s.ExtraPorts[1], s.ProgramFolder), shop(QStringLiteral("links/port0")));
}

#else

// A Windows port is a name the system knows (COM12), never a file.
TEST_F(ExtraPortNames, WindowsNamesStayAsTheyAre)
{
    for (const char *entry : {"COM5", "COM12", "demo-device", "links/port0"})
        EXPECT_EQ(ExtraPort::path(QString::fromUtf8(entry), shop(), dev()), QString::fromUtf8(entry));
}

#endif

} // namespace
