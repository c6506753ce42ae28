// The program's context as the main window and tpms-catalog take it: the
// settings, the language, the catalogue and the data module, whose fields'
// labels are the search query's column titles.
#include "viewer/core/CarvioContext.h"

#include "tests/support/TestFiles.h"
#include "viewer/core/CatalogueQuery.h"
#include "viewer/core/TDM.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Status = LanguageResult::Status;

class CarvioContextTest : public testing::Test
{
protected:
    void write(const QString &name, const QByteArray &bytes)
    {
        ASSERT_TRUE(TestSupport::writeFile(m_dir.filePath(name), bytes));
    }
    QString iniPath() const { return m_dir.filePath(QStringLiteral("Carvio.ini")); }
    std::unique_ptr<CarvioContext> make()
    {
        return std::make_unique<CarvioContext>(m_dir.path(), iniPath(), QStringLiteral("Carvio"));
    }
    static QString header(const TDM &dm, CatalogueColumn column)
    {
        return dm.FDQuery1()->headerData(CatalogueColumns::index(column), Qt::Horizontal).toString();
    }

    QTemporaryDir m_dir;
};

TEST_F(CarvioContextTest, FieldsAreNamedComponentsHeadingTheQuery)
{
    const auto context = make();
    const TDM &dm = *context->DM();
    for (const CatalogueField &f : CatalogueColumns::fields()) {
        const TField *field = dm.field(f.column);
        EXPECT_EQ(field->objectName(), QLatin1String(f.component));
        EXPECT_EQ(field->FieldName(), QLatin1String(f.name));
        EXPECT_EQ(field->DisplayLabel(), QString::fromUtf16(f.label));
        EXPECT_EQ(header(dm, f.column), QString::fromUtf16(f.label));
        EXPECT_EQ(field->DisplayWidth(), f.width);
        EXPECT_EQ(dm.findChild<TField *>(QLatin1String(f.component)), field);
    }
    EXPECT_EQ(dm.FDQuery1()->objectName(), u"FDQuery1"_qs);
}

// A label set on the field heads the grid, and one set as the model's header
// data is the field's: one title, whichever way it was set.
TEST_F(CarvioContextTest, LabelIsTheHeaderDataBothWays)
{
    const auto context = make();
    TDM &dm = *context->DM();
    CatalogueQuery &query = *dm.FDQuery1();
    TField *sensor = dm.field(CatalogueColumn::Sensor);
    const int column = CatalogueColumns::index(CatalogueColumn::Sensor);
    QSignalSpy changed(sensor, &TField::changed);
    QSignalSpy headers(&query, &QAbstractItemModel::headerDataChanged);

    sensor->setDisplayLabel(u"Printed"_qs);
    EXPECT_EQ(query.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), u"Printed"_qs);
    EXPECT_EQ(query.headerData(column, Qt::Horizontal, Qt::EditRole).toString(), u"Printed"_qs);
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(headers.count(), 1);
    EXPECT_EQ(headers.at(0).at(1).toInt(), column);

    EXPECT_TRUE(query.setHeaderData(column, Qt::Horizontal, u"Marking"_qs, Qt::DisplayRole));
    EXPECT_EQ(sensor->DisplayLabel(), u"Marking"_qs);
    EXPECT_EQ(changed.count(), 2);
    // The same title again changes nothing.
    sensor->setDisplayLabel(u"Marking"_qs);
    EXPECT_EQ(changed.count(), 2);
    // Another column's title is not this field's.
    dm.field(CatalogueColumn::CarModel)->setDisplayLabel(u"Model"_qs);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(header(dm, CatalogueColumn::CarModel), u"Model"_qs);

    // Only the ten columns' titles can be set, and only across.
    EXPECT_FALSE(query.setHeaderData(column, Qt::Vertical, u"x"_qs));
    EXPECT_FALSE(query.setHeaderData(CatalogueColumns::kCount, Qt::Horizontal, u"x"_qs));
    EXPECT_FALSE(query.setHeaderData(-1, Qt::Horizontal, u"x"_qs));
    EXPECT_FALSE(query.setHeaderData(column, Qt::Horizontal, u"x"_qs, Qt::ToolTipRole));
    EXPECT_EQ(sensor->DisplayLabel(), u"Marking"_qs);
}

TEST_F(CarvioContextTest, SettingsAndDatabaseBesideTheExecutable)
{
    write(u"Carvio.ini"_qs, "[System]\r\nWelcome=Hello\r\nExcludeDir=skip\r\nDbPassword=first\r\n");
    const auto context = make();
    EXPECT_EQ(context->settings().Welcome, u"Hello"_qs);
    EXPECT_EQ(QDir::cleanPath(context->databasePath()), QDir::cleanPath(m_dir.filePath(u"Carvio.tpms"_qs)));
    EXPECT_EQ(context->password(), u"first"_qs);
    // The password is read afresh at each connection; the other settings once.
    write(u"Carvio.ini"_qs, "[System]\r\nWelcome=Bye\r\nDbPassword=second\r\n");
    EXPECT_EQ(context->password(), u"second"_qs);
    EXPECT_EQ(context->DM()->password(), u"second"_qs);
    EXPECT_EQ(context->settings().Welcome, u"Hello"_qs);

    // The settings' ExcludeDir is no region; a folder beside it is.
    QDir dir(m_dir.path());
    ASSERT_TRUE(dir.mkdir(u"skip"_qs));
    ASSERT_TRUE(dir.mkdir(u"Europe"_qs));
    write(u"Europe/Audi.csv"_qs, "No\n");
    write(u"skip/BMW.csv"_qs, "No\n");
    const Catalogue &catalogue = context->scanCatalogue();
    ASSERT_EQ(catalogue.DataDirCount(), 1);
    EXPECT_EQ(catalogue.region(1).DirName, u"Europe"_qs);
    EXPECT_EQ(&context->catalogue(), &catalogue);
}

struct SavedLanguageCase
{
    const char *name;
    const char *setting; // Language in Carvio.ini
    bool applied;
};

class SavedLanguage : public CarvioContextTest, public testing::WithParamInterface<SavedLanguageCase>
{
};

// The saved language applies, with the search fields' labels, only when it
// names an offered file exactly; a field the file gives no label keeps its own.
TEST_P(SavedLanguage, AppliesTextsAndLabels)
{
    const SavedLanguageCase &c = GetParam();
    write(u"English.lng"_qs, "[Carvio]\nVer=4.0.7\nTitle=Catalogue\n"
                             "[CarvioSearch]\nFDQuery1Sensor=Number on sensor\nFDQuery1CarModel=\n");
    write(u"Carvio.ini"_qs, QByteArray("[System]\r\nLanguage=") + c.setting + "\r\n");
    const auto context = make();
    const LanguageResult result = context->applySavedLanguage();
    const TDM &dm = *context->DM();
    const QString builtInSensor = QString::fromUtf16(CatalogueColumns::field(CatalogueColumn::Sensor).label);
    const QString builtInModel = QString::fromUtf16(CatalogueColumns::field(CatalogueColumn::CarModel).label);
    if (c.applied) {
        EXPECT_EQ(result.status, Status::Applied);
        EXPECT_EQ(context->texts()[CarvioText::Title], u"Catalogue"_qs);
        EXPECT_EQ(header(dm, CatalogueColumn::Sensor), u"Number on sensor"_qs);
    } else {
        EXPECT_EQ(result.status, Status::NoneChosen);
        EXPECT_EQ(context->texts()[CarvioText::Title], CarvioTexts()[CarvioText::Title]);
        EXPECT_EQ(header(dm, CatalogueColumn::Sensor), builtInSensor);
    }
    EXPECT_EQ(header(dm, CatalogueColumn::CarModel), builtInModel);
}

INSTANTIATE_TEST_SUITE_P(Setting, SavedLanguage,
                         testing::Values(SavedLanguageCase{"exact", "English", true},
                                         SavedLanguageCase{"otherCase", "english", false},
                                         SavedLanguageCase{"notOffered", "French", false},
                                         SavedLanguageCase{"empty", "", false}),
                         [](const testing::TestParamInfo<SavedLanguageCase> &info) {
                             return info.param.name;
                         });

TEST_F(CarvioContextTest, MissingLanguageFileChangesNothing)
{
    const auto context = make();
    context->DM()->field(CatalogueColumn::Sensor)->setDisplayLabel(u"Kept"_qs);
    EXPECT_EQ(context->applyLanguage(u"Gone"_qs).status, Status::FileMissing);
    EXPECT_EQ(header(*context->DM(), CatalogueColumn::Sensor), u"Kept"_qs);
}

} // namespace
