#include "viewer/ui/WelcomeBrowser.h"

#include "viewer/ui/WelcomeTextView.h"
#ifdef TPMS_HAVE_WEBENGINE
#include "viewer/ui/WelcomeView.h"
#endif

namespace WelcomeBrowser {

QWidget *make(WelcomePage &page, WebEngineCheck::Verdict *verdict)
{
    *verdict = {};
#ifdef TPMS_HAVE_WEBENGINE
    // The engine is asked nothing before this says it can start: making its
    // first page is what ends a program whose engine cannot.
    *verdict = WebEngineCheck::check(WebEngineCheck::current());
    if (verdict->usable())
        return new WelcomeView(page);
#endif
    return new WelcomeTextView(page);
}

} // namespace WelcomeBrowser
