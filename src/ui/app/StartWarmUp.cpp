#include "ui/app/StartWarmUp.h"

#include <dlfcn.h>

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QStringList>

#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "core/model/Settings.h"
#include "ui/skin/SkinImages.h"
#include "ui/skin/SkinValues.h"

namespace {
// fontconfig's FcInit, from the library Qt's font database already loaded into the process (none
// when Qt uses another font back end): no build-time dependency on fontconfig's headers.
using FcInitFunction = int (*)();

FcInitFunction FindFcInit() {
    return reinterpret_cast<FcInitFunction>(::dlsym(RTLD_DEFAULT, "FcInit"));
}

// Every image named by the skin files of the folder the settings choose.
QStringList SkinImagePaths() {
    DeviceContext context;
    context.programDirectory = ProgramDirectory();
    LoadProgramSettings(context, IsChineseEdition() ? "zh" : "en");
    const QString programDirectory = QString::fromStdString(context.programDirectory);
    const QString skinFolder = QString::fromStdString(context.skinFolder);
    QStringList paths;
    const QDir folder(SkinPath(programDirectory, skinFolder, QString()));
    for (const QString& ini : folder.entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name))
        for (const QString& name : ImageNamesInSkinFile(folder.filePath(ini)))
            paths.append(SkinPath(programDirectory, skinFolder, name));
    return paths;
}
}  // namespace

CStartWarmUp::CStartWarmUp() {
    // The image readers' plugin list is made here, on the window thread, before the application
    // exists and before the thread below decodes: it is never made by two threads at once. A reader
    // of a named built-in format reads the plugins' descriptions and loads no plugin (the skin's
    // images need none; asking which formats the plugins support would load every one).
    QBuffer empty;
    QImageReader reader(&empty, "png");
    reader.setAutoDetectImageFormat(false);
    reader.canRead();
    const FcInitFunction init = FindFcInit();
    thread_ = std::thread([init] {
        // fontconfig initialises its default configuration once, safely from any thread; Qt's font
        // database later takes the same configuration.
        if (init) init();
        for (const QString& path : SkinImagePaths()) SkinImage(path);
    });
}

CStartWarmUp::~CStartWarmUp() {
    Join();
}

void CStartWarmUp::Join() {
    if (thread_.joinable()) thread_.join();
}
