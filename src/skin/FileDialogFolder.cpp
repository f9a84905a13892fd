#include "skin/FileDialogFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString& Folder() {
    static QString folder;
    return folder;
}
}  // namespace

QString LastFileFolder() {
    if (!Folder().isEmpty() && QFileInfo(Folder()).isDir()) return Folder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void RememberFileFolder(const QString& filePath) {
    if (filePath.isEmpty()) return;
    Folder() = QFileInfo(filePath).absolutePath();
}
