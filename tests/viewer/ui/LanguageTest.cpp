// Carvio's language menu: the entries offered at start and the saved language
// applied without writing it back, a click that applies and saves, a file gone
// or of another version, the shipped English and Chinese files over the frame,
// the search window and a sheet, separators given captions (their access keys
// given anew), and the search conditions of a file that lists another number
// of them.

#include "common/IniFile.h"
#include "tests/support/TestFiles.h"
#include "tests/support/widgets/WindowTests.h"
#include "tests/viewer/ui/CarvioWindowTest.h"
#include "viewer/core/CarvioContext.h"
#include "viewer/core/CarvioTexts.h"
#include "viewer/core/CatalogueQuery.h"
#include "viewer/core/SheetFile.h"
#include "viewer/core/SheetModel.h"
#include "viewer/core/TDM.h"
#include "viewer/ui/LanguageMenu.h"
#include "viewer/ui/TAboutForm.h"
#include "viewer/ui/TMDIForm.h"
#include "viewer/ui/TSearchForm.h"
#include "viewer/ui/TShowForm.h"
#include "widgets/HelpView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTranslator>

#include <memory>

namespace {

constexpr int kBuildTimeoutMs = 30000;

// A small language file of this version, with `extra` lines after [Carvio]'s.
QByteArray languageFile(const QByteArray &title, const QByteArray &extra = {})
{
    return "[Carvio]\r\nVer=4.0.7\r\nTitle=" + title + "\r\n" + extra;
}

QString builtIn(CarvioText id)
{
    return CarvioTexts()[id];
}

QByteArray sheet(const QList<QStringList> &rows)
{
    return CarvioWindowTest::sheetFile({"No", "Model", "Years", "OE", "Sensor", "Maker", "Learn"}, rows);
}

bool hasChinese(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF) || (u >= 0x3000 && u <= 0x303F))
            return true;
    }
    return false;
}

} // namespace

class LanguageTest : public CarvioWindowTest
{
    Q_OBJECT

private slots:
    void init() { setUpWindowTest(); }
    void cleanup() { tearDownWindowTest(); }

    // What the start offers and applies: the entries in listing order, at most
    // twelve, the setting matched exactly, applied without writing it back.
    void startUp_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("inForce");
        QTest::addColumn<QStringList>("boxes");

        QStringList thirteen;
        for (int i = 1; i <= 13; ++i)
            thirteen << QStringLiteral("L%1").arg(i, 2, 10, QLatin1Char('0'));
        QTest::newRow("no file") << QStringList{} << "English" << QStringList{} << "" << QStringList{};
        QTest::newRow("thirteen files, the thirteenth chosen")
            << thirteen << "L13" << thirteen.mid(0, 12) << "" << QStringList{};
        QTest::newRow("twelfth chosen") << thirteen << "L12" << thirteen.mid(0, 12) << "L12" << QStringList{};
        QTest::newRow("setting in another case") << QStringList{"English", "Deutsch"} << "english"
                                                 << QStringList{"Deutsch", "English"} << "" << QStringList{};
        QTest::newRow("setting names an entry")
            << QStringList{"English", "Deutsch"} << "English" << QStringList{"Deutsch", "English"}
            << "English" << QStringList{};
        QTest::newRow("extension in any case, name up to it")
            << QStringList{"Norsk.LnG", "a.lng.lng"} << "Norsk" << QStringList{"a", "Norsk"} << "Norsk"
            << QStringList{};
        QTest::newRow("another version: the box, applied anyway")
            << QStringList{"Old"} << "Old" << QStringList{"Old"} << "Old" << QStringList{"Old version"};
    }
    void startUp()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, setting);
        QFETCH(QStringList, entries);
        QFETCH(QString, inForce);
        QFETCH(QStringList, boxes);

        for (const QString &file : files) {
            const QString name = file.contains(u'.') ? file : file + QStringLiteral(".lng");
            const QString language = name.left(name.indexOf(u'.'));
            const QByteArray text = language == QLatin1String("Old")
                                        ? "[Carvio]\r\nVer=4.0.6\r\nTitle=Old\r\nResFileInva=Old version\r\n"
                                        : languageFile(language.toUtf8());
            write(name, text);
        }
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Folder.lng"))); // a folder is no language
        write("Readme.txt", "not a language");
        writeSettings("[System]\r\nLanguage=" + setting.toUtf8() + "\r\n");
        const QByteArray settingsBefore = TestSupport::readFile(settingsPath());

        makeForm(false);
        QCOMPARE(entryNames(), entries);
        QCOMPARE(languageMenu()->menuAction()->isEnabled(), !entries.isEmpty());
        for (QAction *entry : m_form->languages()->entries()) {
            QCOMPARE(entry->toolTip(), entry->data().toString());
            QVERIFY(entry->isCheckable());
        }
        QCOMPARE(m_form->languages()->languageInForce(), inForce);
        QAction *defaultEntry = languageMenu()->defaultAction();
        QCOMPARE(defaultEntry ? defaultEntry->data().toString() : QString(), inForce);
        QCOMPARE(m_form->windowTitle(),
                 inForce.isEmpty() ? builtIn(CarvioText::Title) : inForce.section(u'.', 0, 0));
        QCOMPARE(m_spy->messages, boxes);
        m_spy->messages.clear();
        QCOMPARE(TestSupport::readFile(settingsPath()), settingsBefore);
    }

    // A click applies and saves; choosing the language in force again applies
    // and saves again; a settings file that cannot be written is said.
    void clickAppliesAndSaves()
    {
        write("English.lng", languageFile("Shop", "ResFileMiss=Gone!\r\n"));
        write("Deutsch.lng", languageFile("Laden"));
        makeForm(false);
        QVERIFY(m_form->languages()->languageInForce().isEmpty());

        entry("English")->trigger();
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Shop"));
        QVERIFY(entry("English")->isChecked());
        QCOMPARE(languageMenu()->defaultAction(), entry("English"));
        QCOMPARE(savedLanguage(), QStringLiteral("English"));
        QCOMPARE(m_form->texts()[CarvioText::ResFileMiss], QStringLiteral("Gone!"));

        entry("Deutsch")->trigger();
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Laden"));
        QVERIFY(!entry("English")->isChecked());
        QCOMPARE(languageMenu()->defaultAction(), entry("Deutsch"));
        QCOMPARE(savedLanguage(), QStringLiteral("Deutsch"));
        // A key the new file lacks takes its default; the old translation goes.
        QCOMPARE(m_form->texts()[CarvioText::ResFileMiss], builtIn(CarvioText::ResFileMiss));

        writeSettings("[System]\r\nLanguage=Other\r\n");
        m_form->setWindowTitle(QStringLiteral("changed meanwhile"));
        entry("Deutsch")->trigger();
        QVERIFY(entry("Deutsch")->isChecked());
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Laden"));
        QCOMPARE(savedLanguage(), QStringLiteral("Deutsch"));
    }

    // The search result's column titles are the data module's, which the
    // program's context keeps in the language in force whether or not a search
    // window is open; a title the new file does not give stays as it was.
    void fieldTitlesFollowTheLanguage()
    {
        write("English.lng", languageFile("Shop", "[CarvioSearch]\r\nFDQuery1Sensor=Printed\r\n"
                                                  "FDQuery1CarModel=\r\n"));
        write("Deutsch.lng", languageFile("Laden", "[CarvioSearch]\r\nFDQuery1CarModel=Modell\r\n"));
        makeForm();
        QCOMPARE(m_form->context()->DM(), m_form->DM());
        const CatalogueQuery *query = m_form->DM()->FDQuery1();
        const auto title = [query](CatalogueColumn column) {
            return query->headerData(CatalogueColumns::index(column), Qt::Horizontal).toString();
        };
        const auto builtInTitle = [](CatalogueColumn column) {
            return QString::fromUtf16(CatalogueColumns::field(column).label);
        };

        entry("English")->trigger();
        QCOMPARE(title(CatalogueColumn::Sensor), QStringLiteral("Printed"));
        QCOMPARE(title(CatalogueColumn::CarModel), builtInTitle(CatalogueColumn::CarModel));
        TSearchForm *search = openSearch();
        QVERIFY(search);
        const QAbstractItemModel *grid = search->findChild<QTableView *>(QStringLiteral("DBGrid1"))->model();
        QCOMPARE(grid, query);

        entry("Deutsch")->trigger();
        QCOMPARE(title(CatalogueColumn::CarModel), QStringLiteral("Modell"));
        QCOMPARE(m_form->DM()->field(CatalogueColumn::CarModel)->DisplayLabel(), QStringLiteral("Modell"));
        QCOMPARE(title(CatalogueColumn::Sensor), QStringLiteral("Printed"));
    }

    void settingsThatCannotBeWritten()
    {
        write("English.lng", languageFile("Shop"));
        m_form =
            std::make_unique<TMDIForm>(m_dir->path(), m_dir->filePath(QStringLiteral("gone/Carvio.ini")));
        entry("English")->trigger();
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Shop"));
        QVERIFY(entry("English")->isChecked());
        QCOMPARE(m_spy->messages.size(), 1);
        QVERIFY2(m_spy->messages.first().contains(QLatin1String("gone")),
                 qPrintable(m_spy->messages.first()));
        m_spy->messages.clear();
    }

    // A file gone since the start: the box in the current language, and nothing
    // else changes; the search window then keeps its captions, silently.
    void fileGoneSinceTheStart()
    {
        write("English.lng", languageFile("Shop", "ResFileMiss=Gone!\r\n[CarvioSearch]\r\nBtnSearch=Go\r\n"));
        write("Deutsch.lng", languageFile("Laden"));
        writeSettings("[System]\r\nLanguage=English\r\n");
        makeForm();

        QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("Deutsch.lng"))));
        const QByteArray settingsBefore = TestSupport::readFile(settingsPath());
        entry("Deutsch")->trigger();
        QCOMPARE(m_spy->messages, QStringList{"Gone!"});
        m_spy->messages.clear();
        QVERIFY(entry("English")->isChecked());
        QVERIFY(!entry("Deutsch")->isChecked());
        QCOMPARE(languageMenu()->defaultAction(), entry("English"));
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Shop"));
        QCOMPARE(TestSupport::readFile(settingsPath()), settingsBefore);

        // The language in force loses its file too.
        QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("English.lng"))));
        TSearchForm *search = openSearch();
        QVERIFY(search);
        QCOMPARE(search->findChild<QPushButton *>(QStringLiteral("BtnSearch"))->text(),
                 QStringLiteral("查询"));
        QVERIFY(m_spy->messages.isEmpty());
    }

    void fileGoneBeforeAnyLanguage()
    {
        write("English.lng", languageFile("Shop"));
        makeForm(false);
        QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("English.lng"))));
        entry("English")->trigger();
        QCOMPARE(m_spy->messages, QStringList{builtIn(CarvioText::ResFileMiss)});
        m_spy->messages.clear();
        QVERIFY(!entry("English")->isChecked());
        QVERIFY(m_form->languages()->languageInForce().isEmpty());
        QCOMPARE(m_form->windowTitle(), builtIn(CarvioText::Title));
        QVERIFY(!QFile::exists(settingsPath()));
    }

    // The version box with the file's own text, or its default; the file is
    // applied all the same.
    void versionMismatch_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("this version")
            << QByteArray("[Carvio]\r\nVer=4.0.7\r\nTitle=Shop\r\n") << QStringList{};
        QTest::newRow("no Ver") << QByteArray("[Carvio]\r\nTitle=Shop\r\n")
                                << QStringList{"资源文件不正确！！或者版本不正确！"};
        QTest::newRow("Ver of another release, own text")
            << QByteArray("[carvio]\r\nver=4.0.6\r\ntitle=Shop\r\nresfileinva=Wrong version\r\n")
            << QStringList{"Wrong version"};
    }
    void versionMismatch()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, boxes);
        write("Shop.lng", text);
        makeForm(false);
        entry("Shop")->trigger();
        QCOMPARE(m_spy->messages, boxes);
        m_spy->messages.clear();
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Shop"));
        QVERIFY(entry("Shop")->isChecked());
        QCOMPARE(savedLanguage(), QStringLiteral("Shop"));
    }

    // The shipped files: English leaves no Chinese in the frame, its menus and
    // toolbar, the search window, the result's titles and a sheet's numbering
    // title; Chinese gives the built-in captions back.
    void englishAndBackToChinese()
    {
        for (const char *name : {"English.lng", "Chinese.lng"})
            QVERIFY(QFile::copy(QStringLiteral(TPMS_ASSETS_DIR "/") + QLatin1String(name),
                                m_dir->filePath(QLatin1String(name))));
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Europe")));
        for (const char *maker : {"Europe/Audi.csv", "Europe/BMW.csv"})
            write(maker, sheet({{"A4", "2016", "A/B", "S-1", "VDO", "OBD"}}));
        makeForm();
        QTRY_VERIFY(m_form->catalogue().DataDirCount() > 0);
        TSearchForm *search = openSearch();
        QVERIFY(search);
        QVERIFY(openSheet(1));
        const QMap<QString, QString> builtInCaptions = captions();
        QCOMPARE(builtInCaptions.value("sheet:Europe|Audi"), builtIn(CarvioText::IDTxt));

        entry("English")->trigger();
        const QMap<QString, QString> english = captions();
        for (auto it = english.cbegin(); it != english.cend(); ++it)
            QVERIFY2(!hasChinese(it.value()), qPrintable(it.key() + u'=' + it.value()));
        QCOMPARE(english.value("title"), QStringLiteral("TPMS Sensor Lookup"));
        QCOMPARE(english.value("search:caption"), QStringLiteral("TPMS Sensor Lookup"));
        // Without a database the title still says how to get one.
        QCOMPARE(english.value("search:RzTitle"),
                 QStringLiteral("Open the menu [Catalogue], run [Rebuild database], then open [Search]."));
        QCOMPARE(english.value("menu:MenuModelData"), QStringLiteral("&Catalogue"));
        QCOMPARE(english.value("menu:MenuDataCollation"), QStringLiteral("&Rebuild database"));
        QCOMPARE(english.value("menu:N1"), QStringLiteral("-"));
        QCOMPARE(english.value("menuhint:MenuBrowse"), QStringLiteral("Browse the catalogue"));
        QCOMPARE(english.value("tool:ToolSearch"), QStringLiteral("Search"));
        QCOMPARE(english.value("hint:ToolBrowse"), QStringLiteral("Browse the catalogue"));
        // The search has no hint in any language.
        QVERIFY(english.value("menuhint:MenuSearch").isEmpty());
        QVERIFY(english.value("hint:ToolSearch").isEmpty());
        QCOMPARE(english.value("search:ChkGupSearchCondition4"), QStringLiteral("OE part number"));
        QCOMPARE(english.value("field:6"), QStringLiteral("OE part number"));
        QCOMPARE(english.value("sheet:Europe|Audi"), QStringLiteral("No."));
        // A sheet opened afterwards takes the new title as well.
        QVERIFY(openSheet(2));
        QCOMPARE(captions().value("sheet:Europe|BMW"), QStringLiteral("No."));
        // The About window, made anew each time, in the language in force.
        QCOMPARE(TAboutForm(m_dir->path(), m_form->texts()).windowTitle(), QStringLiteral("About Carvio"));

        entry("Chinese")->trigger();
        QMap<QString, QString> chinese = captions();
        QCOMPARE(chinese.take("sheet:Europe|BMW"), builtIn(CarvioText::IDTxt));
        // Without a Title of its own, the frame takes the key's default.
        QCOMPARE(chinese.take("title"), QStringLiteral("TPMS 查询系统"));
        QMap<QString, QString> expected = builtInCaptions;
        expected.remove("title");
        QCOMPARE(chinese, expected);
        QCOMPARE(savedLanguage(), QStringLiteral("Chinese"));
    }

    // The open windows take every text of the new language: the pop-ups of a
    // sheet and of the search window lead with it and say it after a name
    // without firmware, the search status speaks it.
    void openWindowsFollowASwitch()
    {
        for (const char *name : {"English.lng", "Chinese.lng"})
            QVERIFY(QFile::copy(QStringLiteral(TPMS_ASSETS_DIR "/") + QLatin1String(name),
                                m_dir->filePath(QLatin1String(name))));
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Europe")));
        write("Europe/Audi.csv", sheet({{"A4", "2016", "TPS1/TPS2", "S-1", "VDO", "OBD"}}));
        write("Firmware/TPS1.tphe", "x");
        writeProgram(burnixFile(), "#!/bin/sh\n");
        writeSettings("[System]\r\nDbPassword=test-only secret\r\n" + burnixExeLine());
        makeForm();
        QTRY_VERIFY(m_form->catalogue().DataDirCount() > 0);
        entry("Chinese")->trigger();
        QSignalSpy built(m_form.get(), &TMDIForm::databaseBuildFinished);
        m_form->action("ZB_CreatDataBase")->trigger();
        QVERIFY(built.wait(kBuildTimeoutMs));
        TSearchForm *search = openSearch();
        QVERIFY(search);
        QTRY_COMPARE(search->findChild<QTableView *>(QStringLiteral("DBGrid1"))->model()->rowCount(), 1);
        QVERIFY(openSheet(1));
        auto *sheetForm = qobject_cast<TShowForm *>(m_form->clientArea()->activeSubWindow()->widget());
        sheetForm->findChild<QTableView *>(QStringLiteral("RzGReadList"))
            ->setCurrentIndex(sheetForm->model().index(0, 2));
        sheetForm->CreateFlashPopupMenu();
        search->CreateFlashPopupMenu();
        QTRY_VERIFY_WITH_TIMEOUT(firmwareChecked(sheetForm) && firmwareChecked(search), 20000);
        const QStringList chinese{QStringLiteral("写入:TPS1"), QStringLiteral("写入:TPS2  (无固件)")};
        QCOMPARE(popup(sheetForm->popupMenu()), chinese);
        QCOMPARE(popup(search->popupMenu()), chinese);
        QCOMPARE(search->findChild<QLabel *>(QStringLiteral("LabSearchStatus"))->text(),
                 QStringLiteral("共 1 条"));

        entry("English")->trigger();
        const QStringList english{QStringLiteral("Write:TPS1"), QStringLiteral("Write:TPS2  (no firmware)")};
        QCOMPARE(popup(sheetForm->popupMenu()), english);
        QCOMPARE(popup(search->popupMenu()), english);
        QCOMPARE(sheetForm->popupMenu()->actions().at(1)->toolTip(), QStringLiteral("no firmware"));
        QCOMPARE(search->findChild<QLabel *>(QStringLiteral("LabSearchStatus"))->text(),
                 QStringLiteral("1 rows found"));
        // The hand-off takes the name whatever the lead.
        sheetForm->popupMenu()->actions().at(0)->trigger();
        QCOMPARE(m_starts.size(), 1);
        QCOMPARE(m_starts[0].arguments.value(0), QStringLiteral("TPS1"));

        entry("Chinese")->trigger();
        QCOMPARE(popup(sheetForm->popupMenu()), chinese);
        QCOMPARE(popup(search->popupMenu()), chinese);
    }

    // Qt's own texts (a box's buttons) and the status bar's date follow the
    // language: Chinese as Qt's Chinese translation file says, English as Qt
    // says without one.
    void qtsOwnTextsAndTheDateFollow()
    {
        for (const char *name : {"English.lng", "Chinese.lng"})
            QVERIFY(QFile::copy(QStringLiteral(TPMS_ASSETS_DIR "/") + QLatin1String(name),
                                m_dir->filePath(QLatin1String(name))));
        QTranslator reference;
        QVERIFY(reference.load(QStringLiteral("qtbase_zh_CN.qm"),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        const QString yes = reference.translate("QPlatformTheme", "&Yes");
        QVERIFY(!yes.isEmpty() && yes != QStringLiteral("&Yes"));
        const auto yesButton = [] {
            QMessageBox box(QMessageBox::Critical, QString(), QString(), QMessageBox::Yes);
            return box.button(QMessageBox::Yes)->text();
        };
        const auto date = [this] {
            return m_form->findChild<QLabel *>(QStringLiteral("RzClockStatus1"))->text();
        };
        const QString year = QString::number(QDate::currentDate().year());

        makeForm();
        // No language yet: the built-in Chinese.
        QCOMPARE(yesButton(), yes);
        QVERIFY2(date().startsWith(year + u'年') && date().contains(u'月') && date().contains(u'星'),
                 qPrintable(date()));

        entry("English")->trigger();
        QCOMPARE(yesButton(), QStringLiteral("&Yes"));
        QVERIFY2(!hasChinese(date()) && date().contains(year) &&
                     date().contains(QLocale::c().monthName(QDate::currentDate().month())),
                 qPrintable(date()));

        entry("Chinese")->trigger();
        QCOMPARE(yesButton(), yes);
        QVERIFY2(date().startsWith(year + u'年'), qPrintable(date()));
    }

    // A separator that a file gives a caption becomes an item, with an access
    // key; the others stay separators.
    void separatorGivenACaption()
    {
        write("Shop.lng",
              languageFile("Shop", "[CarvioMDIMenu]\r\nN1=Between\r\nN20=\r\nMenuLng=Tongue\r\n"));
        makeForm(false);
        entry("Shop")->trigger();
        QAction *n1 = item("N1");
        QVERIFY(!n1->isSeparator());
        QCOMPARE(n1->text(), QStringLiteral("&Between"));
        QVERIFY(item("N4")->isSeparator());
        QVERIFY(item("N20")->isSeparator());
        QCOMPARE(item("MenuLng")->text(), QStringLiteral("&Tongue"));
        // Clicking it does nothing.
        n1->trigger();
        QCOMPARE(m_form->childCount(), 0);
        // The language entries keep their names.
        QCOMPARE(entry("Shop")->text(), QStringLiteral("Shop"));
    }

    // Conditions of another count: as many boxes as the file lists, ticks
    // carried by position through the settings file, boxes past the eighth
    // searching nothing; Title shared by both windows does not lose the search
    // window.
    void conditionsOfAnotherCount()
    {
        write("Three.lng", languageFile("Shop", "[CarvioSearch]\r\nChkGupSearchConditionItem=a,b,c\r\n"));
        write("Ten.lng",
              languageFile("Shop", "[CarvioSearch]\r\nChkGupSearchConditionItem=0,1,2,3,4,5,6,7,8,9\r\n"));
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Europe")));
        write("Europe/Audi.csv",
              sheet({{"A4", "2016", "A/B", "S-1", "VDO", "OBD"}, {"X5", "2019", "C", "S-2", "VDO", "OBD"}}));
        writeSettings("[System]\r\nDbPassword=test-only secret\r\n[Search]\r\nSel1=1\r\nSel4=0\r\n");
        makeForm();
        QTRY_VERIFY(m_form->catalogue().DataDirCount() > 0);
        QSignalSpy built(m_form.get(), &TMDIForm::databaseBuildFinished);
        m_form->action("ZB_CreatDataBase")->trigger();
        QVERIFY(built.wait(kBuildTimeoutMs));
        QVERIFY(built.at(0).at(0).toBool());
        TSearchForm *search = openSearch();
        QVERIFY(search);
        QCOMPARE(ticks(search), (QList<bool>{false, true, false, false, false, false, false, false}));

        check(search, 0)->setChecked(true);
        check(search, 1)->setChecked(false);
        entry("Three")->trigger();
        QCOMPARE(boxCaptions(search), (QStringList{"a", "b", "c"}));
        QCOMPARE(ticks(search), (QList<bool>{true, false, false}));

        check(search, 2)->setChecked(true);
        entry("Ten")->trigger();
        QCOMPARE(boxCaptions(search).size(), 10);
        // Positions 3 to 7 as the eight boxes left them, 8 and 9 never ticked.
        QCOMPARE(ticks(search),
                 (QList<bool>{true, false, true, false, false, false, false, false, false, false}));

        // Box 9 alone stands for no column: the keyword then finds every row.
        for (int i = 0; i < 10; ++i)
            check(search, i)->setChecked(i == 9);
        search->findChild<QLineEdit *>(QStringLiteral("RE_Search"))->setText(QStringLiteral("X5"));
        search->findChild<QPushButton *>(QStringLiteral("BtnSearch"))->click();
        QTRY_COMPARE(search->findChild<QTableView *>(QStringLiteral("DBGrid1"))->model()->rowCount(), 2);

        // Both windows have one caption; the search is still found and set up
        // again from the stored ticks.
        QCOMPARE(search->windowTitle(), frameTitle());
        m_form->action("TpmsSearch")->trigger();
        QCOMPARE(m_form->childCount(), 1);
        QCOMPARE(m_form->clientArea()->activeSubWindow()->widget(), static_cast<QWidget *>(search));
        QCOMPARE(ticks(search),
                 (QList<bool>{true, false, true, false, false, false, false, false, false, false}));

        check(search, 9)->setChecked(true);
        m_form->clientArea()->activeSubWindow()->close();
        QTRY_COMPARE(m_form->childCount(), 0);
        const IniFile ini(settingsPath());
        QVERIFY(ini.readBool(QStringLiteral("Search"), QStringLiteral("Sel9"), false));
    }

    // Without a database the boxes were never set from the settings file: a
    // new list takes the stored ticks and leaves them stored as they were.
    void conditionsWithoutDatabase()
    {
        write("Three.lng", languageFile("Shop", "[CarvioSearch]\r\nChkGupSearchConditionItem=a,b,c\r\n"));
        writeSettings("[System]\r\nDbPassword=test-only secret\r\n[Search]\r\nSel2=1\r\n");
        makeForm();
        TSearchForm *search = openSearch();
        QVERIFY(search);
        QVERIFY(!search->findChild<QPushButton *>(QStringLiteral("BtnSearch"))->isEnabled());
        check(search, 0)->setChecked(true);
        entry("Three")->trigger();
        QCOMPARE(ticks(search), (QList<bool>{false, false, true}));
        const IniFile ini(settingsPath());
        QVERIFY(!ini.hasKey(QStringLiteral("Search"), QStringLiteral("Sel0")));
        QVERIFY(ini.readBool(QStringLiteral("Search"), QStringLiteral("Sel2"), false));
    }

    // 帮助目录 (F1) opens the shipped guide in the language in force, in one
    // child window that a second F1 turns to the language of the moment; with
    // no guide beside Carvio it says which file it looked for.
    void guideInTheLanguageInForce()
    {
        for (const char *name : {"English.lng", "Chinese.lng", "Help-zh_CN.html", "Help-en.html"})
            QVERIFY(QFile::copy(QStringLiteral(TPMS_ASSETS_DIR "/") + QLatin1String(name),
                                m_dir->filePath(QLatin1String(name))));
        makeForm();
        QAction *help = m_form->action("BZ_Help");
        QCOMPARE(help->shortcut(), QKeySequence(Qt::Key_F1));
        help->trigger();
        const auto guide = [this] {
            QMdiSubWindow *active = m_form->clientArea()->activeSubWindow();
            return active ? qobject_cast<HelpView *>(active->widget()) : nullptr;
        };
        QVERIFY(guide());
        QCOMPARE(guide()->documentTitle(), QStringLiteral("TPMS 刷机操作指南"));
        QCOMPARE(guide()->windowTitle(), QStringLiteral("帮助目录"));

        entry("English")->trigger();
        help->trigger();
        QCOMPARE(m_form->clientArea()->subWindowList().size(), 1);
        QCOMPARE(guide()->documentTitle(), QStringLiteral("TPMS programming guide"));

        m_form.reset();
        for (const char *name : {"Help-zh_CN.html", "Help-en.html"})
            QVERIFY(QFile::remove(m_dir->filePath(QLatin1String(name))));
        makeForm();
        m_form->action("BZ_Help")->trigger();
        QCOMPARE(m_spy->messages.size(), 1);
        QVERIFY2(m_spy->messages.constFirst().contains(QStringLiteral("Help-en.html")),
                 qPrintable(m_spy->messages.constFirst()));
        m_spy->messages.clear();
        QVERIFY(!guide());
    }

private:
    QString savedLanguage() const
    {
        return IniFile(settingsPath()).readString(QStringLiteral("System"), QStringLiteral("Language"));
    }

    QMenu *languageMenu() const { return m_form->findChild<QMenu *>(QStringLiteral("MenuLng")); }
    QStringList entryNames() const
    {
        QStringList names;
        for (QAction *a : languageMenu()->actions())
            names << a->text();
        return names;
    }
    // The entries of a pop-up as shown.
    static QStringList popup(const QMenu *menu)
    {
        QStringList shown;
        for (const QAction *a : menu->actions())
            shown << a->text();
        return shown;
    }
    QAction *entry(const QString &name) const
    {
        for (QAction *a : m_form->languages()->entries()) {
            if (a->data().toString() == name)
                return a;
        }
        return nullptr;
    }
    QAction *item(const char *name) const
    {
        return m_form->menuBar()->findChild<QAction *>(QLatin1String(name));
    }
    TSearchForm *openSearch()
    {
        m_form->action("TpmsSearch")->trigger();
        QMdiSubWindow *active = m_form->clientArea()->activeSubWindow();
        return active ? qobject_cast<TSearchForm *>(active->widget()) : nullptr;
    }
    // Opens the region's maker `item` and waits for its grid.
    bool openSheet(int item)
    {
        m_form->GroupItemsClick(1, item);
        auto *sheet = qobject_cast<TShowForm *>(m_form->clientArea()->activeSubWindow()->widget());
        return sheet && QTest::qWaitFor([sheet] { return sheet->loaded(); });
    }
    TSearchForm *searchWindow() const
    {
        for (QMdiSubWindow *child : m_form->clientArea()->subWindowList()) {
            if (auto *search = qobject_cast<TSearchForm *>(child->widget()))
                return search;
        }
        return nullptr;
    }
    static QCheckBox *check(TSearchForm *form, int i)
    {
        return form->findChild<QCheckBox *>(QStringLiteral("ChkGupSearchCondition%1").arg(i));
    }
    static QList<QCheckBox *> boxes(TSearchForm *form)
    {
        QList<QCheckBox *> all;
        for (int i = 0; QCheckBox *box = check(form, i); ++i)
            all << box;
        return all;
    }
    static QList<bool> ticks(TSearchForm *form)
    {
        QList<bool> t;
        for (QCheckBox *box : boxes(form))
            t << box->isChecked();
        return t;
    }
    static QStringList boxCaptions(TSearchForm *form)
    {
        QStringList c;
        for (QCheckBox *box : boxes(form))
            c << box->text();
        return c;
    }

    // The frame's own caption, without the maximised child's that the client
    // area shows after it.
    QString frameTitle() const { return m_form->windowTitle().section(QStringLiteral(" - ["), 0, 0); }

    // Every caption a language may change: the frame, its menus to the second
    // level (a separator as "-"), the toolbar, the search window with its
    // result's titles, and the first sheet's numbering title.
    QMap<QString, QString> captions() const
    {
        QMap<QString, QString> all;
        all["title"] = frameTitle();
        all["label:LabMarketClassSelect"] =
            m_form->findChild<QLabel *>(QStringLiteral("LabMarketClassSelect"))->text();
        for (QAction *top : m_form->menuBar()->actions()) {
            all["menu:" + top->objectName()] = top->text();
            for (QAction *a : top->menu()->actions()) {
                if (a->objectName().isEmpty())
                    continue;
                all["menu:" + a->objectName()] = a->isSeparator() ? QStringLiteral("-") : a->text();
                if (!a->statusTip().isEmpty())
                    all["menuhint:" + a->objectName()] = a->statusTip();
            }
        }
        for (QToolButton *b :
             m_form->findChild<QWidget *>(QStringLiteral("tMToolbar"))->findChildren<QToolButton *>()) {
            if (b->objectName().startsWith(QLatin1String("Tool"))) {
                all["tool:" + b->objectName()] = b->text();
                all["hint:" + b->objectName()] = b->toolTip();
            }
        }
        if (TSearchForm *search = searchWindow()) {
            all["search:caption"] = search->windowTitle();
            for (const char *name : {"RzTitle", "LabQueryKeywords", "BtnSearch", "ChkGupSearchCondition"})
                all[QStringLiteral("search:") + QLatin1String(name)] =
                    TestSupport::caption(search->findChild<QWidget *>(QLatin1String(name)));
            for (QCheckBox *box : boxes(search))
                all["search:" + box->objectName()] = box->text();
            const QAbstractItemModel *result =
                search->findChild<QTableView *>(QStringLiteral("DBGrid1"))->model();
            for (int i = 0; i < result->columnCount(); ++i)
                all[QStringLiteral("field:%1").arg(i)] = result->headerData(i, Qt::Horizontal).toString();
        }
        for (QMdiSubWindow *child : m_form->clientArea()->subWindowList()) {
            if (auto *sheet = qobject_cast<TShowForm *>(child->widget()))
                all["sheet:" + sheet->windowTitle()] =
                    sheet->findChild<QTableView *>(QStringLiteral("RzGReadList"))
                        ->model()
                        ->headerData(0, Qt::Horizontal)
                        .toString();
        }
        return all;
    }
};

int main(int argc, char **argv)
{
    TestSupport::prepareWindowEnvironment();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    LanguageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LanguageTest.moc"
