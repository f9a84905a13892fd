/*
 * Entry point of the Chinese edition. It takes the instance lock before creating QApplication, so
 * a second start forwards its file without opening a display.
 */
#include <QApplication>

#include "app/PelnixApp.h"
#include "model/Edition.h"

int main(int argc, char** argv) {
    SetEdition(Edition::Chinese);
    CPelnixApp app;
    if (!app.AcquireInstanceLock()) return CPelnixApp::HandOver(argc, argv);
    QApplication application(argc, argv);
    return app.Run(application);
}
