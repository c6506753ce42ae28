#pragma once

#include <QWebEngineView>

class WelcomePage;

// The welcome page's browser (component name WebBrowser1): loads what the
// welcome page asks for, reports each finished document and each failed
// navigation to it, refuses every request for a new window, and shows or hides
// itself as the welcome page says.
class WelcomeView : public QWebEngineView
{
    Q_OBJECT
public:
    WelcomeView(WelcomePage &state, QWidget *parent = nullptr);
};
