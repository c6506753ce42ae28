#pragma once

#include <QStringList>

class QWidget;

// What the window tests of both programs share.
namespace TestSupport {

// A private runtime folder and the offscreen platform (unless one is chosen),
// and the web engine allowed to run as root; call before the application
// object exists.
void prepareWindowEnvironment();

// Collects what the error box would show while it lives.
class ErrorBoxSpy
{
public:
    ErrorBoxSpy();
    ~ErrorBoxSpy();
    QStringList messages;
};

// Whether texts are measured with other fonts than a shop's: Qt's offscreen
// platform on Windows (the suites under wine) draws with a font folder of its
// own, wider than the system's fonts, so a text that fits a shop's window may
// be shortened there. Tests of where a text fits skip then.
bool fontsDifferFromTheShops();

// The caption a control shows: label, button, check box, group box or edit.
QString caption(const QWidget *w);

} // namespace TestSupport
