#pragma once

#include <QApplication>

// The application object with the error box as its last line of defence: an
// error that escapes an event handler is shown and the program runs on.
class GuardedApplication : public QApplication
{
public:
    GuardedApplication(int &argc, char **argv, const QString &name, const QString &version);
    bool notify(QObject *receiver, QEvent *event) override;
};
