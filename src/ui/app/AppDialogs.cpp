/*
 * Builds the real popup-dialog runners. Each entry creates its dialog on the stack with owner as
 * parent, runs it modally and turns how it ended into the entry's result. The entries capture
 * session by reference, so the session must outlive the returned set.
 */
#include "ui/app/AppDialogs.h"

#include <QObject>

#include "session/LoggerSession.h"
#include "ui/config/CDevConfigDlg.h"
#include "ui/config/CDeviceInfoDlg.h"
#include "ui/config/CPromptDlg.h"
#include "ui/config/CSerialConfig.h"
#include "ui/config/CSystemConfigDlg.h"
#include "ui/config/CTimeCheckDlg.h"

AppDialogs MakeAppDialogs(LoggerSession& session, QWidget* owner, std::function<void()> startDownload) {
    AppDialogs dialogs;
    dialogs.runPrompt = [owner] {
        CPromptDlg prompt(owner);
        return prompt.exec() == QDialog::Accepted;
    };
    dialogs.runDeviceConfig = [&session, owner] {
        // The wizard's alarm page follows the enabled-channel list of the block the panel shows.
        DeviceParameters parameters = session.Context().deviceParameters;
        parameters.RebuildEnabledChannels();
        CDevConfigDlg wizard(session, parameters, owner);
        bool wrote = false;
        // writeFinished can fire while the wizard is still open; the flag tells a cancel after a
        // write from a plain cancel.
        QObject::connect(&wizard, &CDevConfigDlg::writeFinished, [&wrote] { wrote = true; });
        if (wizard.exec() == QDialog::Accepted) return WizardEnd::Written;
        return wrote ? WizardEnd::CancelledAfterWrite : WizardEnd::Cancelled;
    };
    dialogs.runSerialConfig = [&session, owner] {
        CSerialConfig dialog(session, owner);
        return dialog.exec() == QDialog::Accepted;
    };
    dialogs.runTimeCheck = [&session, owner, startDownload] {
        CTimeCheckDlg dialog(session, owner);
        // startDownload is passed through unchanged, so the dialog can archive the logger's
        // records before erasing them; an empty function stays empty.
        dialog.startDownload = startDownload;
        return dialog.exec() == QDialog::Accepted;
    };
    dialogs.runSystemConfig = [&session, owner, startDownload] {
        CSystemConfigDlg dialog(session, owner);
        dialog.startDownload = startDownload;
        // OK or cancel is ignored here: only whether the dialog wrote to the logger is reported.
        dialog.exec();
        return dialog.LoggerWritten();
    };
    dialogs.runDeviceInfo = [&session, owner] {
        CDeviceInfoDlg dialog(session, owner);
        // Nothing is reported back, so the entry returns void.
        dialog.exec();
    };
    return dialogs;
}
