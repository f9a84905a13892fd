// The yardstick of the program's cold start: the least a Qt Widgets program does to put one window on
// the screen. It reports its window's expose (and, idle after a paint, its settling) exactly as the
// program does under ZORVA_REPORT_STARTUP, from the same code.
#include <QApplication>
#include <QWidget>

#include "ui/app/StartupReport.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(1024, 768);
    CStartupReport::Install(window);
    window.show();
    return application.exec();
}
