#pragma once

#include <QFrame>

#include <vector>

class Catalogue;
class GroupBar;
class QComboBox;
class QLabel;

// The navigator panel left of the client area (RzSizePanel1): the market
// region chooser over the group bar, one group per region with its makers.
class Navigator : public QFrame
{
    Q_OBJECT
public:
    // `imageFolder` holds the regions' and makers' icons.
    Navigator(const QString &imageFolder, QWidget *parent = nullptr);

    // Shows the regions and makers of a scan, each with its icon from the
    // image folder as it is now (listed once for the whole catalogue); no
    // region chosen.
    void showCatalogue(const Catalogue &catalogue);

    GroupBar *groupBar() const { return RzGroupBar1; }
    // LabMarketClassSelect: a language file gives it its caption.
    QLabel *marketClassSelect() const { return LabMarketClassSelect; }

signals:
    // A maker item was clicked: its region's number and its own.
    void itemClicked(int groupTag, int itemTag);

private:
    void cbxDirNameChange(int index);
    void groupToggled(int number, bool open);

    QString m_imageFolder;
    QLabel *LabMarketClassSelect = nullptr;
    QComboBox *cbxDirName = nullptr;
    GroupBar *RzGroupBar1 = nullptr;
    // The open groups, the one opened last at the end: the drop-down shows it.
    std::vector<int> m_openGroups;
};
