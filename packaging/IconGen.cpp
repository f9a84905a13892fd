// Draws the application picture at the icon theme's sizes: FOLDER/SIZE/zorva-record.png.
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <cstdio>

#include "ui/app/AppIcon.h"

// The arguments are FOLDER followed by one or more sizes, and each size gets a subfolder named by
// its number: "out 16 48" writes out/16/zorva-record.png and out/48/zorva-record.png.
int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Fewer than three arguments means no size was given, which is a usage error with exit code 2.
    if (arguments.size() < 3) {
        std::fputs("usage: zorva-icon-gen FOLDER SIZE...\n", stderr);
        return 2;
    }
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        const int size = arguments[i].toInt();
        const QString folder = arguments[1] + QLatin1Char('/') + QString::number(size);
        // A size that does not parse becomes 0 and is rejected here. The first failure ends the
        // run with exit code 1, and the sizes already written stay on disk.
        if (size <= 0 || !QDir().mkpath(folder) ||
            !AppPicture(size).save(folder + QStringLiteral("/zorva-record.png"), "PNG")) {
            std::fprintf(stderr, "zorva-icon-gen: cannot write the %s icon\n", qPrintable(arguments[i]));
            return 1;
        }
    }
    return 0;
}
