#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
struct DeviceContext;

// The folder the file dialogs open in: the one a file was last opened or saved in (kept in the
// settings file of the context across runs), else the user's documents folder. Window thread only.
QString LastFileFolder(const DeviceContext& context);
// Remembers the folder of a chosen file, here and in the settings file.
void RememberFileFolder(const DeviceContext& context, const QString& filePath);

// "Text file(*.txt)|*.txt|...||" (description|pattern pairs) as name filters of a file dialog.
QStringList FileDialogFilters(const QString& pairs);

// What a save dialog chose: the file that will be written and the filter entry (counted from 1).
// An empty path means the dialog was cancelled.
struct SaveFileChoice {
    QString path;
    int filterIndex = 0;
};

// The file really written for a name chosen in a save dialog under a filter entry (from 1): the
// program appends the entry's extension by its own rule, not the dialog's.
using SaveTargetPath = std::function<QString(const QString& chosen, int filterIndex)>;

// The save dialog of the history's files, in the last folder used. Before it closes on a file that
// exists, it asks whether to replace it, about the file targetPath names (report.TXT under the text
// entry asks about report.TXT.txt), default No; No leaves the dialog open. Window thread only.
SaveFileChoice RunSaveFileDialog(QWidget* parent, const DeviceContext& context, const QStringList& filters,
                                 const SaveTargetPath& targetPath);
