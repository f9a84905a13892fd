#include <QApplication>

#include "app/PelnixApp.h"
#include "model/Edition.h"

int main(int argc, char** argv) {
    SetEdition(Edition::English);
    CPelnixApp app;
    if (!app.AcquireInstanceLock()) return 0;
    QApplication application(argc, argv);
    return app.Run(application);
}
