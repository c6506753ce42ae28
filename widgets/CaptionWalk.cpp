/*
 * Puts texts on a window's widgets, looked up by object name through a caller's function. Widgets
 * are first tagged with mark(); apply() then walks fixed levels down from the root, entering only
 * children tagged as panels, and setCaption() writes each text in the way its widget type needs.
 * An empty text leaves the widget's present caption alone.
 */
#include "widgets/CaptionWalk.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

namespace CaptionWalk {

namespace {

const char *const kKindProperty = "tpmsKind";

const char *nameOf(Kind kind)
{
    switch (kind) {
    case Kind::Panel:
        return "panel";
    case Kind::StatusBar:
        return "statusBar";
    case Kind::StatusPane:
        return "statusPane";
    }
    return "";
}

void applyTo(QWidget *widget, const Caption &caption)
{
    setCaption(widget, caption(widget->objectName()));
}

} // namespace

void mark(QWidget *widget, Kind kind)
{
    // Stored as a dynamic property, so a widget holds one kind and a second mark replaces the
    // first.
    widget->setProperty(kKindProperty, QLatin1String(nameOf(kind)));
}

bool is(const QWidget *widget, Kind kind)
{
    // An unmarked widget yields an empty string, which equals none of the three names.
    return widget->property(kKindProperty).toString() == QLatin1String(nameOf(kind));
}

// True only when a text was written: an empty caption or another widget type gives false.
bool setCaption(QWidget *widget, const QString &caption)
{
    if (caption.isEmpty())
        return false;
    if (auto *l = qobject_cast<QLabel *>(widget))
        l->setText(caption);
    else if (auto *b = qobject_cast<QAbstractButton *>(widget))
        b->setText(caption);
    else if (auto *g = qobject_cast<QGroupBox *>(widget))
        g->setTitle(caption);
    else
        return false;
    return true;
}

void apply(QWidget *root, const Caption &caption)
{
    // Tagging must be done before this runs, since untagged children are skipped with all they
    // contain.
    for (QObject *child : root->children()) {
        auto *panel = qobject_cast<QWidget *>(child);
        if (!panel || !is(panel, Kind::Panel))
            continue;
        for (QObject *inner : panel->children()) {
            auto *w = qobject_cast<QWidget *>(inner);
            if (!w)
                continue;
            if (qobject_cast<QLabel *>(w)) {
                applyTo(w, caption);
            } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
                applyTo(group, caption);
                // Buttons get captions here only, inside a group box; one placed directly on a
                // panel is passed over.
                for (QObject *item : group->children()) {
                    if (qobject_cast<QLabel *>(item) || qobject_cast<QAbstractButton *>(item))
                        applyTo(static_cast<QWidget *>(item), caption);
                }
            } else if (is(w, Kind::StatusBar)) {
                for (QObject *pane : w->children()) {
                    if (auto *p = qobject_cast<QWidget *>(pane); p && is(p, Kind::StatusPane))
                        applyTo(p, caption);
                }
            }
        }
    }
}

} // namespace CaptionWalk
