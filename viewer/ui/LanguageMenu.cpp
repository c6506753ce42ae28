#include "viewer/ui/LanguageMenu.h"

#include "common/AccessKeys.h"
#include "common/LanguageFile.h"
#include "common/ProgramSettings.h"
#include "common/QtTranslations.h"
#include "viewer/core/CarvioContext.h"
#include "viewer/core/CarvioLanguage.h"
#include "viewer/core/CarvioTexts.h"
#include "widgets/ErrorBox.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace {

// The captions of a menu's own items (those with a component name that are
// shown), given access keys where they have none.
void assignAccessKeys(const QList<QAction *> &actions)
{
    QList<QAction *> items;
    QStringList captions;
    for (QAction *a : actions) {
        if (a->objectName().isEmpty() || a->isSeparator() || !a->isVisible())
            continue;
        items << a;
        captions << a->text();
    }
    const QStringList keyed = AccessKeys::assign(captions);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (keyed[i] != captions[i])
            items[i]->setText(keyed[i]);
    }
}

} // namespace

LanguageMenu::LanguageMenu(const Frame &frame, QObject *parent) : QObject(parent), m_frame(frame)
{
    m_group = new QActionGroup(this);
    m_group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
}

void LanguageMenu::LanguageSearch(const QString &language)
{
    m_frame.context->texts().reset();
    // Qt's own texts and the dates in the built-in language until one is applied.
    QtTranslations::use(QtTranslations::builtInLocale(), m_frame.context->programFolder());
    QAction *chosen = nullptr;
    for (const QString &name : m_frame.context->languageNames()) {
        // The name is shown as it stands: an "&" in a file name is no access key.
        auto *entry = new QAction(QString(name).replace(u'&', QLatin1String("&&")), m_frame.menuLng);
        entry->setData(name);
        entry->setToolTip(name);
        entry->setStatusTip(name);
        entry->setCheckable(true);
        m_group->addAction(entry);
        m_frame.menuLng->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, entry] { LanguageClick(entry); });
        if (!chosen && !language.isEmpty() && name == language)
            chosen = entry;
    }
    m_frame.menuLng->menuAction()->setEnabled(!m_group->actions().isEmpty());
    if (chosen)
        LanguageClick(chosen, true);
}

void LanguageMenu::LanguageClick(QAction *entry, bool atStart)
{
    if (!entry)
        return;
    CarvioTexts &texts = m_frame.context->texts();
    const QString name = entry->data().toString();
    const LanguageResult language = m_frame.context->applyLanguage(name);
    if (language.status != LanguageResult::Status::Applied) {
        // The click has moved the check mark already: it goes back to the
        // language in force.
        if (m_inForce)
            m_inForce->setChecked(true);
        else
            entry->setChecked(false);
        ErrorBox::show(m_frame.window, texts[CarvioText::ResFileMiss], QMessageBox::Yes);
        return;
    }
    // Before the box: its button speaks the new language too.
    QtTranslations::use(language.locale, m_frame.context->programFolder());
    if (language.versionMismatch)
        ErrorBox::show(m_frame.window, texts[CarvioText::ResFileInva], QMessageBox::Yes);

    m_frame.window->setWindowTitle(language.title);
    // Unlike the other captions, a present but empty key empties the label.
    m_frame.marketClassSelect->setText(
        language.file->readString(CarvioLanguage::kMenuSection, QStringLiteral("LabMarketClassSelect"),
                                  builtInCaption("CarvioMDIMenu", "LabMarketClassSelect")));
    applyMainMenu(language);
    applyToolbar(language);

    entry->setChecked(true);
    m_frame.menuLng->setDefaultAction(entry);
    m_inForce = entry;
    emit languageApplied();

    if (atStart)
        return;
    if (QString error; !ProgramSettings::writeLanguage(m_frame.context->settingsPath(), name, &error))
        ErrorBox::show(m_frame.window, error);
}

void LanguageMenu::applyMainMenu(const LanguageResult &language)
{
    // Two levels: the menu bar's menus and their items (MenuLng among them);
    // the language entries keep their names.
    const QList<QAction *> menus = m_frame.mainMenu->actions();
    for (QAction *top : menus) {
        if (const QString caption = language.caption(CarvioLanguage::kMenuSection, top->objectName());
            !caption.isEmpty())
            top->setText(caption);
        QMenu *menu = top->menu();
        if (!menu)
            continue;
        for (QAction *item : menu->actions()) {
            if (const QString hint = language.caption(CarvioLanguage::kMenuHintSection, item->objectName());
                !hint.isEmpty())
                item->setStatusTip(hint);
            const QString caption = language.caption(CarvioLanguage::kMenuSection, item->objectName());
            if (caption.isEmpty())
                continue;
            item->setSeparator(false); // a separator given a caption is an item that does nothing
            item->setText(caption);
        }
        // Separators side by side, or at either end once items turned into
        // separators' neighbours, are not drawn.
        menu->setSeparatorsCollapsible(true);
        assignAccessKeys(menu->actions());
    }
    assignAccessKeys(menus);
}

void LanguageMenu::applyToolbar(const LanguageResult &language)
{
    for (QToolButton *button : m_frame.toolbar->findChildren<QToolButton *>()) {
        const QString name = button->objectName();
        if (const QString caption = language.caption(CarvioLanguage::kToolSection, name); !caption.isEmpty())
            button->setText(caption);
        if (const QString hint = language.caption(CarvioLanguage::kToolHintSection, name); !hint.isEmpty())
            button->setToolTip(hint);
    }
}

const CarvioTexts &LanguageMenu::texts() const
{
    return m_frame.context->texts();
}

QList<QAction *> LanguageMenu::entries() const
{
    return m_group->actions();
}

QString LanguageMenu::languageInForce() const
{
    const QAction *checked = m_group->checkedAction();
    return checked ? checked->data().toString() : QString();
}

LanguageResult LanguageMenu::openLanguageInForce() const
{
    LanguageResult result;
    const QString name = languageInForce();
    if (name.isEmpty())
        return result;
    const QString path = LanguageFile::pathFor(m_frame.context->programFolder(), name);
    if (path.isEmpty()) {
        result.status = LanguageResult::Status::FileMissing;
        return result;
    }
    result.status = LanguageResult::Status::Applied;
    result.file = std::make_shared<LanguageFile>(path);
    return result;
}
