#include "ui/skin/FileDialogFolder.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/model/DeviceContext.h"
#include "core/model/ProfileFile.h"
#include "core/model/ProgramPaths.h"
#include "core/model/Settings.h"

namespace {
constexpr char kSectionFileDialog[] = "File_Dialog";
constexpr char kKeyLastFolder[] = "Last_Folder";

QString& Folder() {
    static QString folder;
    return folder;
}

// A save dialog whose overwrite question is about the file that will really be written.
class SaveFileDialog : public QFileDialog {
public:
    SaveFileDialog(QWidget* parent, const QString& folder, const QStringList& filters,
                   SaveTargetPath targetPath)
        : QFileDialog(parent), filters_(filters), targetPath_(std::move(targetPath)) {
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        // The question must name the file with the program's extension; only this dialog's own accept
        // step sees the name before it asks, a platform dialog would ask about the name as typed.
        setOption(QFileDialog::DontUseNativeDialog, true);
        setNameFilters(filters_);
        setDirectory(folder);
    }

    int FilterIndex() const { return static_cast<int>(filters_.indexOf(selectedNameFilter())) + 1; }

protected:
    void accept() override {
        const QStringList files = selectedFiles();
        // A folder is entered rather than saved to: leave its name alone.
        if (!files.isEmpty() && targetPath_ && !QFileInfo(files.first()).isDir()) {
            const QString target = targetPath_(files.first(), FilterIndex());
            if (!target.isEmpty() && target != files.first()) selectFile(target);
        }
        QFileDialog::accept();
    }

private:
    QStringList filters_;
    SaveTargetPath targetPath_;
};

// The settings file as it stands; nothing is created by reading.
std::string SettingsFile(const DeviceContext& context) {
    return (context.settingsDirectory.empty() ? context.programDirectory : context.settingsDirectory) +
           kSettingsFileName;
}
}  // namespace

QString LastFileFolder(const DeviceContext& context) {
    if (Folder().isEmpty())
        Folder() = QString::fromStdString(
            ReadProfileString(SettingsFile(context), kSectionFileDialog, kKeyLastFolder, ""));
    if (!Folder().isEmpty() && QFileInfo(Folder()).isDir()) return Folder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void RememberFileFolder(const DeviceContext& context, const QString& filePath) {
    if (filePath.isEmpty()) return;
    const QString folder = QFileInfo(filePath).absolutePath();
    if (folder == Folder()) return;
    Folder() = folder;
    // Kept for the next run too; a failed write only loses that convenience.
    WriteProfileString(PrepareSettingsFile(context), kSectionFileDialog, kKeyLastFolder,
                       folder.toStdString());
}

SaveFileChoice RunSaveFileDialog(QWidget* parent, const DeviceContext& context, const QStringList& filters,
                                 const SaveTargetPath& targetPath) {
    SaveFileDialog dialog(parent, LastFileFolder(context), filters, targetPath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QString chosen = dialog.selectedFiles().first();
    RememberFileFolder(context, chosen);
    const int filterIndex = dialog.FilterIndex();
    return {targetPath ? targetPath(chosen, filterIndex) : chosen, filterIndex};
}

QStringList FileDialogFilters(const QString& pairs) {
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString& pattern = parts[i + 1];
        if (description.isEmpty() || pattern.isEmpty()) break;
        // A dialog reads the patterns from the last parentheses; add them when the text lacks them.
        const QString patterns = QString(pattern).replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << (description.endsWith(QLatin1Char('(') + pattern + QLatin1Char(')'))
                        ? description
                        : description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters;
}
