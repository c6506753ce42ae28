#include "viewer/ui/TMDIForm.h"
#include "widgets/GuardedApplication.h"

int main(int argc, char *argv[])
{
    GuardedApplication app(argc, argv, QStringLiteral("Carvio"), QStringLiteral("4.0.7"));
    TMDIForm form({}, {});
    form.show();
    return app.exec();
}
