/*
 * Collects record-file paths for the archive. They come either from an open dialog, which starts
 * in and then remembers the last folder used, or from the local URLs in dropped data.
 */
#include "ui/archive/ArchiveFiles.h"

#include <QFileDialog>
#include <QMimeData>
#include <QUrl>

#include "core/history/RecordFile.h"
#include "core/model/Texts.h"
#include "ui/skin/FileDialogFolder.h"

QStringList ChooseRecordFiles(QWidget* parent, const DeviceContext& context) {
    QFileDialog dialog(parent, QString(), LastFileFolder(context));
    dialog.setNameFilters(FileDialogFilters(QString::fromUtf8(Tx(TextId::ArwExportFilter))));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // A cancelled dialog returns an empty list and leaves the remembered folder unchanged.
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    // Only the first selected file's folder is remembered for the next dialog.
    if (!files.isEmpty()) RememberFileFolder(context, files.front());
    return files;
}

QStringList DroppedRecordFiles(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return {};
    QStringList files;
    bool anyRecordFile = false;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        files << path;
        // One record file is enough to accept the whole drop, and other local files stay in the
        // list; non-local URLs are skipped. For example, a record file plus a text file gives both
        // paths, while the text file alone gives an empty list.
        anyRecordFile = anyRecordFile || RecordFile::HasExtension(path.toStdString());
    }
    return anyRecordFile ? files : QStringList();
}
