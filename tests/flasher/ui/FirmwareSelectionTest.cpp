// Choosing and loading a firmware through the window: the start argument, the
// hidden name field, the path label, the identifiers and the status line.

#include "UiTestKit.h"

#include "common/DataMath.h"
#include "flasher/core/Firmware.h"
#include "flasher/core/Flasher.h"
#include "flasher/ui/TMainForm.h"
#include "tests/support/flasher/FirmwareFiles.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace UiTestKit;

namespace {

// The path label's rule: whole up to 29 characters, else the front of the path,
// "..." and a separator before the file name.
QString shortened(const QString &path, const QString &name)
{
    // For names of up to 30 characters a cut path comes out at 34. "TPS315A1.tphe" has 13, so the
    // label gets 17 characters from the front of the path, 3 dots, 1 separator and the 13 of the
    // name.
    if (path.size() <= 29)
        return path;
    return path.left(30 - name.size()) + QStringLiteral("...") + QDir::separator() + name;
}

} // namespace

// The base class supplies m_folder, m_form and m_spy, and the init and cleanup that notFound calls
// by hand. A test writes its files into the folder, creates the form, then starts a load either by
// the first show with a start argument or by a text in the hidden field. The outcome is read from
// places that have to agree: the labels, the flasher's state and the messages caught by m_spy.
class FirmwareSelectionTest : public FormTest
{
    Q_OBJECT
private slots:
    void startArgument_data()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QString>("argument"); // "<fw>" stands for the firmware's full path
        QTest::addColumn<QString>("newId");    // "random": generated from the initial code

        // A prefix is enough to name a firmware. "TPS315", and even the "TPS3" of the last row,
        // fits TPS315A1.tphe but not the TPS433B2.tphe lying beside it, which differs from the
        // fourth character on.
        QTest::newRow("name prefix, generated ID") << QStringList() << "TPS315"
                                                   << "random";
        QTest::newRow("full path") << QStringList() << "<fw>"
                                   << "random";
        QTest::newRow("without auto generation") << QStringList{"AutoGen=0"} << "TPS3"
                                                 << "1A2B3C4D";
    }
    void startArgument()
    {
        QFETCH(QStringList, settings);
        QFETCH(QString, argument);
        QFETCH(QString, newId);
        // Rows without settings write no file at all, so they also show that IDs are generated by
        // default.
        if (!settings.isEmpty())
            m_folder->writeSettings(settings);
        const QString path = m_folder->writeFirmware(QStringLiteral("TPS315A1.tphe"), 0x1A2B3C4D);
        m_folder->writeFirmware(QStringLiteral("TPS433B2.tphe"), 0x0012ABCD, 2);
        makeForm();
        m_form->setStartArgument(argument == QLatin1String("<fw>") ? path : argument);
        QCOMPARE(label("RL_FirmwareFile")->text(), QStringLiteral("未载入固件")); // loads when first shown
        QVERIFY(!m_form->flasher().FirmwareLoaded());

        m_form->show();
        QCOMPARE(label("RL_FirmwareFile")->text(), shortened(path, QStringLiteral("TPS315A1.tphe")));
        QCOMPARE(label("RL_FirmwareFile")->toolTip(), path);
        QCOMPARE(label("RL_FileName")->text(), QStringLiteral("Firmware:TPS315A1"));
        QCOMPARE(label("RE_OLDUID")->text(), QStringLiteral("1A2B3C4D"));
        const QString uid = edit("RE_UID")->text();
        if (newId == QLatin1String("random")) {
            QCOMPARE(uid.size(), 8);
            QVERIFY2(uid.startsWith(QLatin1String("1A")), qPrintable(uid));
            QVERIFY2(uid.mid(2).toUInt(nullptr, 16) <= 0x19979Eu, qPrintable(uid));
        } else {
            QCOMPARE(uid, newId);
        }
        QCOMPARE(label("RSP_Msg")->text(), QStringLiteral("数据读取完成，共 353 行数据;"));
        QVERIFY(!isRed(label("RSP_Msg")));
        QVERIFY(m_form->flasher().FirmwareLoaded());
        QVERIFY(m_form->flasher().FirmwareFileIntact());
        QVERIFY(!button("RBB_AutoProgram")->isEnabled()); // no device yet
        QVERIFY(m_spy->messages.isEmpty());
    }

    void adminLoadMessageHasCheckCode()
    {
        if (TestSupport::fontsDifferFromTheShops())
            QSKIP("the offscreen platform on Windows measures with other fonts than a shop's");
        m_folder->writeSettings({"Admin=1"});
        m_folder->writeFirmware(QStringLiteral("A.tphe"), 0x01020304);
        makeForm();
        selectFile(QStringLiteral("A"));
        // The expected code is asked from the loaded firmware, so the test fixes its length and
        // its place after the line count, not its value.
        const QByteArray code = m_form->flasher().firmware().LibCheckCode();
        QCOMPARE(code.size(), 4);
        QCOMPARE(label("RSP_Msg")->text(),
                 QStringLiteral("数据读取完成，共 353 行数据;检验码:") + QString::fromLatin1(code));
    }

    // A file whose data lines leave part of the image unwritten is refused in
    // red with the lines it has and those a whole firmware has.
    void incompleteFirmwareIsRefused()
    {
        const QByteArray whole = FirmwareWriter::tpheText(TestSupport::randomImage(4, 0x1A2B3C4D));
        const QList<QByteArray> lines = whole.split('\n');
        QByteArray shortText;
        // Splitting at the line feed leaves the carriage return on each piece, so adding '\n'
        // again restores whole lines.
        for (int i = 0; i < 100; ++i)
            shortText += lines[i] + '\n';
        // The end line is counted too: 100 data lines and this one give the 101 in the message.
        shortText += FirmwareWriter::endLine() + "\r\n";
        m_folder->write(QStringLiteral("Firmware/SHORT.tphe"), shortText);
        // Cutting at the last colon takes away the end line, which leaves 352 of the 353 lines.
        m_folder->write(QStringLiteral("Firmware/CUT.tphe"), whole.left(whole.lastIndexOf(':')));
        makeForm();
        for (const auto &[name, count] :
             {std::pair{QStringLiteral("SHORT"), 101}, {QStringLiteral("CUT"), 352}}) {
            selectFile(name);
            QCOMPARE(label("RSP_Msg")->text(),
                     QStringLiteral("固件不完整：共 %1 行数据，应为 353 行").arg(count));
            QVERIFY(isRed(label("RSP_Msg")));
            QVERIFY(!m_form->flasher().FirmwareLoaded());
            QVERIFY(!m_form->flasher().FirmwareFileIntact());
            // A refused file must not leave blocks behind from the lines that could be read.
            QCOMPARE(m_form->flasher().firmware().builtBlocks(), 0);
            QCOMPARE(label("RE_OLDUID")->text(), QString());
        }
        QVERIFY(m_spy->messages.isEmpty());
    }

    void notFound()
    {
        const QString path = m_folder->writeFirmware(QStringLiteral("TPS315A1.tphe"), 0x1A2B3C4D);
        makeForm();
        // A good firmware is loaded first so that the failed search below has something to clear.
        // On an empty form the checks for "not loaded" would prove nothing.
        selectFile(QStringLiteral("TPS315"));
        QVERIFY(m_form->flasher().FirmwareLoaded());
        QCOMPARE(label("RL_FirmwareFile")->toolTip(), path);

        // Prefixes match case-sensitively.
        selectFile(QStringLiteral("tps315"));
        QCOMPARE(label("RSP_Msg")->text(), QStringLiteral("固件未发现：tps315"));
        QVERIFY(isRed(label("RSP_Msg")));
        // The firmware loaded before is not the one asked for: it is gone.
        QCOMPARE(label("RL_FirmwareFile")->text(), QStringLiteral("未载入固件"));
        QCOMPARE(label("RL_FirmwareFile")->toolTip(), QString());
        QVERIFY(!m_form->flasher().FirmwareFileIntact());
        QVERIFY(!m_form->flasher().FirmwareLoaded());

        // The start argument takes the same road.
        cleanup();
        // The start argument is loaded when a form is first shown, and the present form is visible
        // already. The fixture is therefore torn down and set up again in the middle of the test;
        // the framework's own cleanup then ends this second round.
        init();
        makeForm();
        m_form->setStartArgument(QStringLiteral("NOPE"));
        m_form->show();
        QCOMPARE(label("RSP_Msg")->text(), QStringLiteral("固件未发现：NOPE"));
        QVERIFY(isRed(label("RSP_Msg")));
        QVERIFY(m_spy->messages.isEmpty());
    }

    // A name with a line end or a right-to-left override shows on one line,
    // in the order it was written, in the labels and the status line.
    void namesShowOnOneLine()
    {
        const QString override = QString(QChar(0x202E));
        makeForm();
        selectFile(QStringLiteral("TPS315A1\nrm -rf") + override + QStringLiteral("x"));
        // The line feed turns into a space and the override is dropped without a trace, so "rm
        // -rf", override, "x" reads "rm -rfx".
        QCOMPARE(label("RSP_Msg")->text(), QStringLiteral("固件未发现：TPS315A1 rm -rfx"));
        // The status line's tooltip, which shows the message whole, too.
        QCOMPARE(label("RSP_Msg")->parentWidget()->toolTip(), label("RSP_Msg")->text());
#ifdef Q_OS_UNIX
        // Only these systems let a file's name hold a line end.
        const QString path = m_folder->writeFirmware(
            QStringLiteral("A1\n") + override + QStringLiteral("fdp.tphe"), 0x1A2B3C4D);
        QVERIFY(!path.isEmpty());
        // The prefix ends before the line feed, so the file is found by its plain part while the
        // rest of its name still has to be tidied for display.
        selectFile(QStringLiteral("A1"));
        QVERIFY(m_form->flasher().FirmwareLoaded());
        QCOMPARE(label("RL_FileName")->text(), QStringLiteral("Firmware:A1 fdp"));
        QCOMPARE(label("RL_FirmwareFile")->toolTip(),
                 QString(path).replace(QStringLiteral("\n") + override, QStringLiteral(" ")));
        // How much of the path the label shows depends on the folder's length, so just the absence
        // of the two characters is checked.
        QVERIFY(!label("RL_FirmwareFile")->text().contains(u'\n'));
        QVERIFY(!label("RL_FirmwareFile")->text().contains(override));
#endif
    }

    void sameTextDoesNotReload()
    {
        const QString a = m_folder->writeFirmware(QStringLiteral("A1.tphe"), 0x11223344);
        m_folder->writeFirmware(QStringLiteral("B1.tphe"), 0x55667788);
        makeForm();
        selectFile(QStringLiteral("A1"));
        QCOMPARE(label("RE_OLDUID")->text(), QStringLiteral("11223344"));
        // With the file gone a second lookup would have to fail, so an unchanged status line
        // proves that none took place.
        QVERIFY(QFile::remove(a));

        selectFile(QStringLiteral("A1")); // the field holds it already: nothing happens
        QCOMPARE(label("RSP_Msg")->text(), QStringLiteral("数据读取完成，共 353 行数据;"));
        QCOMPARE(label("RL_FirmwareFile")->toolTip(), a);

        selectFile(QStringLiteral("B1"));
        QCOMPARE(label("RE_OLDUID")->text(), QStringLiteral("55667788"));
        selectFile(QStringLiteral("A1")); // a change again: looked up anew
        QCOMPARE(label("RSP_Msg")->text(), QStringLiteral("固件未发现：A1"));
        QVERIFY(m_spy->messages.isEmpty());
    }

    void badFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        const QByteArray good = FirmwareWriter::tpheText(TestSupport::randomImage(7, 0x1A2B3C4D));
        QList<QByteArray> lines = good.split('\n');
        const auto with = [&lines](int index, const QByteArray &replacement) {
            QList<QByteArray> copy = lines;
            copy[index] = replacement;
            return copy.join('\n');
        };
        QByteArray lowerSum = FirmwareWriter::hexRecord(16, 0x40, 0, QByteArray(16, '\0')); // checksum B0
        // The record has 43 characters: 41 up to the checksum, which stay as they are, and the 2
        // that become "b0".
        lowerSum = lowerSum.left(41) + lowerSum.right(2).toLower();
        QTest::newRow("blank line 3") << with(2, "\r") << 3;
        QTest::newRow("trailing space on line 1") << with(0, lines[0].trimmed() + " \r") << 1;
        QTest::newRow("checksum in lower case on line 5") << with(4, lowerSum + "\r") << 5;
        // The count says 15 while 16 data bytes are handed over; address 10 is the right one for
        // the second line.
        QTest::newRow("count 0F on line 2")
            << with(1, FirmwareWriter::hexRecord(15, 0x10, 0, QByteArray(16, 'x')) + "\r") << 2;
        // The record is cut to 11 characters, the length of an Intel HEX end record, so the line
        // does not stand out by being too long.
        QTest::newRow("end line with count 1, last line")
            << with(352, FirmwareWriter::hexRecord(1, 0, 1, QByteArray(1, '\0')).left(11) + "\r") << 353;
    }
    void badFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        m_folder->write(QStringLiteral("Firmware/BAD.tphe"), text);
        makeForm();
        selectFile(QStringLiteral("BAD"));
        QCOMPARE(label("RSP_Msg")->text(), QStringLiteral("第 %1 行数据格式不正确").arg(line));
        QVERIFY(isRed(label("RSP_Msg")));
        QVERIFY(!m_form->flasher().FirmwareLoaded());
        QVERIFY(!m_form->flasher().FirmwareFileIntact());
        QVERIFY(m_spy->messages.isEmpty());
    }

    // A character that is no hex digit is reported in a message box, unlike the faults in badFile,
    // which stay in the status line. The result has to be the same: nothing loaded, not even the
    // firmware from before.
    void hexErrorLeavesNothingLoaded()
    {
        m_folder->writeFirmware(QStringLiteral("GOOD.tphe"), 0x1A2B3C4D);
        QByteArray bad = FirmwareWriter::tpheText(TestSupport::randomImage(9, 0x0A0B0C0D));
        bad.replace(43 + 2 + 1, 2, "1G"); // count of line 2 is not hex
        m_folder->write(QStringLiteral("Firmware/HEXERR.tphe"), bad);
        makeForm();
        selectFile(QStringLiteral("GOOD"));
        const Flasher &f = m_form->flasher();
        QVERIFY(f.FirmwareLoaded());

        selectFile(QStringLiteral("HEXERR"));
        // The error names the line it stopped at, and nothing is left to send.
        QCOMPARE(m_spy->messages,
                 QStringList{QStringLiteral("十六进制字符串中有非法字符 (第 2 行数据格式不正确)")});
        QVERIFY(!f.FirmwareLoaded());
        QCOMPARE(label("RL_FirmwareFile")->text(), QStringLiteral("未载入固件"));
    }

    void decimalForm_data()
    {
        QTest::addColumn<quint32>("initialCode");
        QTest::addColumn<QString>("decimal");
        QTest::newRow("positive") << 0x1A2B3C4Du << "439041101";
        // The decimal form is a signed 32-bit number: 9ABCDEF0 is 2596069104, and taking
        // 4294967296 off gives -1698898192.
        QTest::newRow("80000000 and up is negative") << 0x9ABCDEF0u << "-1698898192";
    }
    void decimalForm()
    {
        QFETCH(quint32, initialCode);
        QFETCH(QString, decimal);
        // Without generation the new ID starts out equal to the initial code, so one string can be
        // expected in both fields.
        m_folder->writeSettings({"AutoGen=0"});
        m_folder->writeFirmware(QStringLiteral("F.tphe"), initialCode);
        makeForm();
        selectFile(QStringLiteral("F"));
        const QString hex = QString::number(initialCode, 16).toUpper().rightJustified(8, u'0');
        QCOMPARE(edit("RE_UID")->text(), hex);

        auto *uidType = child<QCheckBox>(m_form.get(), "RCB_UIDType");
        QTest::mouseClick(uidType, Qt::LeftButton);
        QVERIFY(!uidType->isChecked());
        QCOMPARE(label("RE_OLDUID")->text(), decimal);
        QCOMPARE(edit("RE_UID")->text(), decimal);

        // Showing again replaces what was typed.
        edit("RE_UID")->clear();
        // If the typed decimal 12 were converted, the field would show 0000000C after the click.
        // The loaded code is expected instead.
        QTest::keyClicks(edit("RE_UID"), QStringLiteral("12"));
        QTest::mouseClick(uidType, Qt::LeftButton);
        QVERIFY(uidType->isChecked());
        QCOMPARE(label("RE_OLDUID")->text(), hex);
        QCOMPARE(edit("RE_UID")->text(), hex);
    }

    void generateId()
    {
        m_folder->writeSettings({"AutoGen=0"});
        m_folder->writeFirmware(QStringLiteral("F.tphe"), 0x1A2B3C4D);
        makeForm();
        selectFile(QStringLiteral("F"));
        QCOMPARE(edit("RE_UID")->text(), QStringLiteral("1A2B3C4D"));
        button("RBB_Generate")->click();
        const QString uid = edit("RE_UID")->text();
        // A generated one keeps "1A" and draws at most 19979E: never the code itself.
        QVERIFY2(uid.size() == 8 && uid.startsWith(QLatin1String("1A")), qPrintable(uid));
        // The code's own digits behind "1A" are 2B3C4D, above the limit of 19979E, so a button
        // that did nothing would fail here.
        QVERIFY2(uid.mid(2).toUInt(nullptr, 16) <= 0x19979Eu, qPrintable(uid));
        QCOMPARE(label("RE_OLDUID")->text(), QStringLiteral("1A2B3C4D"));
        QVERIFY(m_spy->messages.isEmpty());
    }

private:
    // The tests write their settings before this call. Firmware files may follow it, as in
    // namesShowOnOneLine, because the folder is searched when a name is selected.
    void makeForm()
    {
        m_form = m_folder->makeForm();
    }
    // What the file dialog and the hand-over do: put a text into the hidden field.
    void selectFile(const QString &text)
    {
        // The first show does a load of its own for the start argument, so it has to be over
        // before the field gets its text. Later calls find the form visible and just change the
        // field.
        if (!m_form->isVisible())
            m_form->show();
        edit("RE_FirmwareFile")->setText(text);
    }
};

TPMS_UI_TEST_MAIN(FirmwareSelectionTest)
#include "FirmwareSelectionTest.moc"
