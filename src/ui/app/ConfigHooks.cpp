/*
 * Fills the dialog entries of the global AppHooks with the real configuration dialogs. Each entry
 * builds its dialog on the stack, runs it modally and turns the result into the hook's return
 * value. Owner reads g_pMainDlg each time a dialog opens, not at install time, so the dialogs are
 * parented to whatever main window exists then.
 */
#include "ui/app/ConfigHooks.h"

#include "ui/app/AppHooks.h"
#include "ui/app/PelnixDlg.h"
#include "ui/config/CDevConfigDlg.h"
#include "ui/config/CDeviceInfoDlg.h"
#include "ui/config/CPromptDlg.h"
#include "ui/config/CSerialConfig.h"
#include "ui/config/CSystemConfigDlg.h"
#include "ui/config/CTimeCheckDlg.h"
#include "core/model/DeviceContext.h"

namespace {
QWidget* Owner() {
    return g_pMainDlg;
}

template <typename Dialog>
bool RunModal(Dialog& dialog) {
    // Only Accepted counts as confirmation; any other exec result counts as cancel.
    return dialog.exec() == QDialog::Accepted;
}
}  // namespace

void InstallConfigHooks() {
    AppHooks& hooks = GetAppHooks();
    hooks.runPrompt = [] {
        CPromptDlg prompt(Owner());
        return RunModal(prompt);
    };
    hooks.runDeviceConfig = [] {
        // The wizard's alarm page follows the enabled-channel list of the block the panel shows.
        DeviceParameters parameters = GetDeviceContext().deviceParameters;
        parameters.RebuildEnabledChannels();
        CDevConfigDlg wizard(parameters, Owner());
        bool wrote = false;
        // The flag tells a cancel after a partial write from a cancel that changed nothing.
        QObject::connect(&wizard, &CDevConfigDlg::writeFinished, [&wrote] { wrote = true; });
        if (RunModal(wizard)) return WizardEnd::Written;
        return wrote ? WizardEnd::CancelledAfterWrite : WizardEnd::Cancelled;
    };
    hooks.runSerialConfig = [] {
        CSerialConfig dialog(Owner());
        return RunModal(dialog);
    };
    hooks.runTimeCheck = [] {
        CTimeCheckDlg dialog(Owner());
        return RunModal(dialog);
    };
    hooks.runSystemConfig = [] {
        CSystemConfigDlg dialog(Owner());
        // The result ignores OK or cancel and reports only whether the logger was written.
        dialog.exec();
        return dialog.LoggerWritten();
    };
    hooks.runDeviceInfo = [] {
        CDeviceInfoDlg dialog(Owner());
        dialog.exec();
    };
}
