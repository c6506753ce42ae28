#pragma once

#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <functional>

// The application's error box: the message of an error nobody below the window
// handled, shown in a message box while the program keeps running.
namespace ErrorBox {

void show(QWidget *parent, const QString &text, QMessageBox::StandardButton button = QMessageBox::Ok);

// Tests replace the box so that nothing modal runs; nullptr restores it.
void setPresenter(std::function<void(QWidget *, const QString &)> presenter);

// Runs `action`, turning any escaping error into the error box.
void guarded(QWidget *parent, const std::function<void()> &action);

} // namespace ErrorBox
