#pragma once

#include <QApplication>

// The application object with the error box as its last line of defence: an
// error that escapes an event handler is shown and the program runs on.
class BurnixApplication : public QApplication
{
public:
    BurnixApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
