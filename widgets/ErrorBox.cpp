/*
 * Sends error texts through show(), which hands them to a replaceable presenter or else to a modal
 * box; guarded() feeds it the exceptions that an action lets out.
 */
#include "widgets/ErrorBox.h"

#include <QApplication>

namespace ErrorBox {

namespace {
std::function<void(QWidget *, const QString &)> g_presenter;
}

void show(QWidget *parent, const QString &text, QMessageBox::StandardButton button)
{
    if (g_presenter) {
        g_presenter(parent, text);
        return;
    }
    // Without a parent the active window lends its title; an empty title, or no window at all,
    // gives the application's display name.
    const QWidget *window = parent ? parent->window() : QApplication::activeWindow();
    const QString title = window && !window->windowTitle().isEmpty() ? window->windowTitle()
                                                                     : QApplication::applicationDisplayName();
    QMessageBox::critical(parent, title, text, button);
}

void setPresenter(std::function<void(QWidget *, const QString &)> presenter)
{
    g_presenter = std::move(presenter);
}

void guarded(QWidget *parent, const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &e) { // the conversion and file errors carry their message as UTF-8
        show(parent, QString::fromUtf8(e.what()));
    }
}

} // namespace ErrorBox
