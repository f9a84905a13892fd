/*
 * Handles the history window's save button and the text export it leads to. Both entry points
 * first check the session's history set: nothing happens until dataValid is set, and a set without
 * a channel or a record shows the no-data message. The button then either drops a two-item menu
 * and returns the chosen command id, or, outside the Chinese edition, runs the export at once. The
 * export asks for a path through the save dialog or a test hook, and the chosen filter entry
 * decides whether RecordFile::Save, the CSV writer or the text writer produces the file.
 */
#include "ui/reports/SaveHistoryCommand.h"

#include <QFile>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "core/history/HistoryDataSet.h"
#include "core/history/RecordFile.h"
#include "core/model/DeviceParameters.h"
#include "core/model/Edition.h"
#include "core/model/Texts.h"
#include "core/reports/HistoryExport.h"
#include "session/LoggerSession.h"
#include "ui/menus/SkinnedMenu.h"
#include "ui/skin/FileDialogFolder.h"
#include "ui/skin/ShowMessage.h"

namespace {

// A function-local static shared by SetDialogHook and RunSaveDialog; it starts empty, which
// selects the real dialog.
SaveHistoryCommand::DialogHook& Hook() {
    static SaveHistoryCommand::DialogHook hook;
    return hook;
}

SaveHistoryCommand::Choice RunSaveDialog(QWidget* parent, const DeviceContext& context,
                                         const QStringList& filters) {
    // A set hook replaces the dialog entirely: no folder is remembered and no extension rule is
    // applied to the path it returns.
    if (Hook()) return Hook()(parent, filters);
    // The record file's rule is the same as the exports': ".jc" unless the name ends in exactly it.
    const SaveFileChoice choice =
        RunSaveFileDialog(parent, context, filters, [](const QString& chosen, int filterIndex) {
            // Converts the chosen name to a local 8-bit path, applies the filter entry's extension
            // rule and decodes it back; the dialog asks about this name before replacing a file
            // and returns it as the path.
            return QFile::decodeName(
                ApplyExportExtension(QFile::encodeName(chosen).toStdString(), filterIndex).c_str());
        });
    return {choice.path, choice.filterIndex};
}

// A file that could not be created: the fixed text first, then the file and the system's reason.
QString CreateFailedMessage(const std::string& path, int error) {
    // A zero error would print as success, so it falls back to EIO and the message always carries
    // a reason.
    return QString::fromUtf8(Tx(TextId::ExportCreateFailed)) + QLatin1Char('\n') +
           QFile::decodeName(path.c_str()) + QStringLiteral(": ") +
           QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO));
}

// Both a channel and a record are needed; either count at zero means nothing to save.
bool HasRecords(const HistoryDataSet& set) {
    return set.channelCount >= 1 && set.recordCount >= 1;
}

}  // namespace

SaveHistoryCommand::DialogHook SaveHistoryCommand::SetDialogHook(DialogHook hook) {
    // Installs the new hook and returns the old one, so a test can put it back afterwards.
    return std::exchange(Hook(), std::move(hook));
}

int SaveHistoryCommand::OnSaveButton(QWidget* button, LoggerSession& session) {
    const HistoryDataSet& set = session.History();
    // No finished download or file load yet: do nothing and show nothing.
    if (set.dataValid.load() == 0) return 0;
    if (!HasRecords(set)) {
        ShowMessage(button, TextId::ExportNoData);
        return 0;
    }
    if (!IsChineseEdition()) {
        RunTextExport(button, session);
        return 0;
    }
    SkinnedMenu menu(button);
    menu.AddItem(kSaveText, QString::fromUtf8(Tx(TextId::ExportMenuSaveText)));
    menu.AddItem(kSavePicture, QString::fromUtf8(Tx(TextId::ExportMenuSavePicture)));
    // The menu opens under the button's lower-left corner in global coordinates; without a button
    // it opens at the origin.
    const QPoint lowerLeft = button ? button->mapToGlobal(QPoint(0, button->height())) : QPoint();
    return menu.Exec(lowerLeft);
}

bool SaveHistoryCommand::RunTextExport(QWidget* parent, LoggerSession& session) {
    const HistoryDataSet& set = session.History();
    const DeviceParameters& history = session.Context().historyParameters;
    // The same checks as the button's, since command 1012 can also reach this directly.
    if (set.dataValid.load() == 0) return false;
    if (!HasRecords(set)) {
        ShowMessage(parent, TextId::ExportNoData);
        return false;
    }
    const Choice choice = RunSaveDialog(parent, session.Context(),
                                        FileDialogFilters(QString::fromUtf8(Tx(TextId::ExportSaveFilter))));
    // An empty path means the dialog was cancelled: no file, no message, false.
    if (choice.path.isEmpty()) return false;
    const std::string chosen = QFile::encodeName(choice.path).toStdString();

    if (choice.filterIndex == kExportFilterRecordFile) {
        RecordFile::SaveFailure failure;
        std::string written;
        const RecordFileStatus status = RecordFile::Save(chosen, set, history, &written, &failure);
        // Save returns the name it actually tried through written, so the message names that file
        // rather than the one typed.
        if (status == RecordFileStatus::CannotCreate)
            ShowMessage(parent, CreateFailedMessage(written, failure.systemError));
        else if (status != RecordFileStatus::Ok)
            ShowMessage(parent, QString::fromStdString(RecordFile::SaveMessage(status, failure)));
        return status == RecordFileStatus::Ok;
    }
    const std::vector<ChannelListRow> rows = ShownChannelListRows(set, session.Context().units);
    const bool csv = choice.filterIndex == kExportFilterCsv;
    // Paths from a hook get their extension only here; a dialog path already ending in it gets
    // nothing more appended.
    const std::string path = ApplyExportExtension(chosen, csv ? kExportFilterCsv : kExportFilterText);
    const std::string deviceNumber = DeviceNumberText(history.SerialNumber());
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const ExportResult result = csv ? WriteCsvExport(path, set, rows, deviceNumber, now)
                                    : WriteTextExport(path, set, rows, deviceNumber, now);
    if (result.code == ExportResult::CreateFailed)
        ShowMessage(parent, CreateFailedMessage(path, result.systemError));
    else if (!result.Succeeded())
        ShowMessage(parent, QString::fromStdString(result.Message()));
    return result.Succeeded();
}
