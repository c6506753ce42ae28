#pragma once

#include "viewer/core/WebEngineCheck.h"

class QWidget;
class WelcomePage;

namespace WelcomeBrowser {

// The welcome page's browser (component name WebBrowser1) for this build and
// this process: the web engine's view where the build has the engine and the
// engine can start here, otherwise the rich-text browser, which shows local
// pages. `verdict` says why the engine is passed over; a build without the
// engine (Windows) passes over nothing and says nothing.
QWidget *make(WelcomePage &page, WebEngineCheck::Verdict *verdict);

} // namespace WelcomeBrowser
