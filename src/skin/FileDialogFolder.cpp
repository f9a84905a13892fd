/*
 * Keeps the file dialogs' starting folder in a function-local static. LastFileFolder fills it from
 * the File_Dialog / Last_Folder entry of the settings file on first need. RememberFileFolder
 * replaces it and writes it back. A stored folder that no longer exists falls back to the
 * documents folder, then to the home folder.
 */
#include "skin/FileDialogFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "model/DeviceContext.h"
#include "model/ProfileFile.h"
#include "model/ProgramPaths.h"
#include "model/Settings.h"

namespace {
constexpr char kSectionFileDialog[] = "File_Dialog";
constexpr char kKeyLastFolder[] = "Last_Folder";

QString& Folder() {
    static QString folder;
    return folder;
}

// The settings file as it stands; nothing is created by reading.
std::string SettingsFile() {
    const DeviceContext& context = GetDeviceContext();
    return (context.settingsDirectory.empty() ? context.programDirectory : context.settingsDirectory) +
           kSettingsFileName;
}
}  // namespace

QString LastFileFolder() {
    // The settings file is read only while nothing is cached. An empty stored value leaves the
    // cache empty, so every call reads again until a folder is remembered.
    if (Folder().isEmpty())
        Folder() =
            QString::fromStdString(ReadProfileString(SettingsFile(), kSectionFileDialog, kKeyLastFolder, ""));
    if (!Folder().isEmpty() && QFileInfo(Folder()).isDir()) return Folder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void RememberFileFolder(const QString& filePath) {
    if (filePath.isEmpty()) return;
    const QString folder = QFileInfo(filePath).absolutePath();
    // Choosing another file in the same folder skips the settings write.
    if (folder == Folder()) return;
    Folder() = folder;
    // Kept for the next run too; a failed write only loses that convenience.
    WriteProfileString(PrepareSettingsFile(GetDeviceContext()), kSectionFileDialog, kKeyLastFolder,
                       folder.toStdString());
}
