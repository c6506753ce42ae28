#include "viewer/ui/Navigator.h"

#include "viewer/core/CarvioTexts.h"
#include "viewer/core/Catalogue.h"
#include "viewer/core/IconIndex.h"
#include "viewer/ui/GroupBar.h"

#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// An icon that cannot be read leaves the picture unset.
QIcon iconAt(const QString &path)
{
    QPixmap picture;
    return !path.isEmpty() && picture.load(path) ? QIcon(picture) : QIcon();
}

} // namespace

Navigator::Navigator(const QString &imageFolder, QWidget *parent) : QFrame(parent), m_imageFolder(imageFolder)
{
    setObjectName(QStringLiteral("RzSizePanel1"));
    setMinimumWidth(80);
    auto *title = new QFrame(this);
    title->setObjectName(QStringLiteral("RzPanel2"));
    LabMarketClassSelect = new QLabel(builtInCaption("CarvioMDIMenu", "LabMarketClassSelect"), title);
    LabMarketClassSelect->setObjectName(QStringLiteral("LabMarketClassSelect"));
    cbxDirName = new QComboBox(title);
    cbxDirName->setObjectName(QStringLiteral("cbxDirName"));
    auto *titleColumn = new QVBoxLayout(title);
    titleColumn->setContentsMargins(4, 4, 4, 4);
    titleColumn->addWidget(LabMarketClassSelect);
    titleColumn->addWidget(cbxDirName);
    RzGroupBar1 = new GroupBar(this);
    RzGroupBar1->setObjectName(QStringLiteral("RzGroupBar1"));
    connect(RzGroupBar1, &GroupBar::itemClicked, this, &Navigator::itemClicked);
    connect(RzGroupBar1, &GroupBar::groupToggled, this, &Navigator::groupToggled);
    connect(cbxDirName, &QComboBox::activated, this, &Navigator::cbxDirNameChange);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(title);
    column->addWidget(RzGroupBar1, 1);
}

void Navigator::showCatalogue(const Catalogue &catalogue)
{
    cbxDirName->clear();
    RzGroupBar1->clear();
    m_openGroups.clear();
    const IconIndex icons(m_imageFolder);
    for (int k = 1; k <= catalogue.DataDirCount(); ++k) {
        const TTpmsDataDir &region = catalogue.region(k);
        cbxDirName->addItem(region.DirName);
        RzGroupBar1->addGroup(k, region.DirName, iconAt(icons.find(region.DirName)));
        for (int n = 1; n <= region.ExcelFileNum; ++n) {
            const TFileData &file = region.FileList[size_t(n)];
            RzGroupBar1->addItem(k, file.FileName, n, iconAt(icons.find(file.FileName)));
        }
    }
    cbxDirName->setCurrentIndex(-1); // nothing chosen at start
}

void Navigator::cbxDirNameChange(int index)
{
    // The chosen region opens, every other closes, and the bar scrolls to it:
    // with many regions it may lie far below.
    for (int k = 1; k <= RzGroupBar1->groupCount(); ++k)
        RzGroupBar1->setOpen(k, k == index + 1);
    RzGroupBar1->ensureGroupVisible(index + 1);
}

void Navigator::groupToggled(int number, bool open)
{
    // The drop-down names the region whose group was opened last and is still
    // open; with none open it names none. Its own choice opens that group, so
    // it stays as chosen.
    std::erase(m_openGroups, number);
    if (open)
        m_openGroups.push_back(number);
    cbxDirName->setCurrentIndex(m_openGroups.empty() ? -1 : m_openGroups.back() - 1);
}
