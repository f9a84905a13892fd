// zorva-config-shots OUTDIR zh|en DEVICE SKIN_PARENT: renders the prompt, the four wizard pages and
// the clock, system, serial-port and device-information dialogs against the logger at DEVICE (for
// example the emulator's link) into OUTDIR/config-<edition>-<name>.png. SKIN_PARENT is the folder
// holding SkinConfig. Used by scripts/screenshots.sh; run it with QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <clocale>
#include <cstdio>

#include "core/device/Commands.h"
#include "core/device/SerialPorts.h"
#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "session/LoggerSession.h"
#include "ui/app/PelnixApp.h"
#include "ui/config/CDevConfigDlg.h"
#include "ui/config/CDeviceInfoDlg.h"
#include "ui/config/CPromptDlg.h"
#include "ui/config/CSerialConfig.h"
#include "ui/config/CSystemConfigDlg.h"
#include "ui/config/CTimeCheckDlg.h"
#include "ui/skin/PopupFrameSkin.h"

namespace {
// Output folder and edition word, set once in main before the first Save call, which builds every
// file name from them.
QString g_out;
QString g_edition;

// Shows the dialog, then processes pending events so it is laid out and painted before grab()
// captures it. Example: edition "zh" and name "prompt" give OUTDIR/config-zh-prompt.png. It hides
// the dialog afterwards and returns whether the PNG was saved, printing "wrote" or "FAILED" with
// the path.
bool Save(QWidget& dialog, const char* name) {
    dialog.show();
    QApplication::processEvents();
    const QString path =
        QStringLiteral("%1/config-%2-%3.png").arg(g_out, g_edition, QString::fromLatin1(name));
    const bool ok = dialog.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toLocal8Bit().constData());
    dialog.hide();
    return ok;
}
}  // namespace

int main(int argc, char** argv) {
    // Exactly four arguments are required; anything else prints the usage and exits with status 2.
    if (argc != 5) {
        std::fprintf(stderr, "usage: zorva-config-shots OUTDIR zh|en DEVICE SKIN_PARENT\n");
        return 2;
    }
    QApplication application(argc, argv);
    // Numeric formatting is reset to the C locale after QApplication is constructed, so decimal
    // points come out as '.' whatever the environment's locale.
    std::setlocale(LC_NUMERIC, "C");
    g_out = QString::fromLocal8Bit(argv[1]);
    g_edition = QString::fromLatin1(argv[2]);
    // Any edition word other than "en" selects Chinese.
    SetEdition(g_edition == QLatin1String("en") ? Edition::English : Edition::Chinese);
    InstallFontSubstitutions();
    LoggerSession session;
    DeviceContext& context = session.Context();
    // DEVICE is registered as COM device 1 and made the only port, so the session's link opens
    // DEVICE for port 1.
    context.comDevices[1] = argv[3];
    context.portNumber = 1;
    context.portList = {1};
    LoadPopupFrameSkin(QString::fromLocal8Bit(argv[4]) + QLatin1Char('/'), QStringLiteral("SkinConfig"),
                       QStringLiteral("public_config.ini"));
    // The logger's state is read once, before any dialog is built. Without a reply, no image is
    // made and the exit status is 1.
    if (!ReadDeviceState(session.Link(), context.deviceParameters)) {
        std::fprintf(stderr, "zorva-config-shots: no logger at %s\n", argv[3]);
        return 1;
    }
    // The enabled-channel list is rebuilt from the parameters just read, before the dialogs use
    // them.
    context.deviceParameters.RebuildEnabledChannels();

    // ok collects every Save result, so a failed image does not stop the later ones. Each dialog
    // lives in its own block, so it is destroyed before the next is built.
    bool ok = true;
    {
        CPromptDlg prompt;
        ok &= Save(prompt, "prompt");
    }
    {
        CDevConfigDlg wizard(session, context.deviceParameters);
        const char* pages[] = {"wizard-1", "wizard-2", "wizard-3", "wizard-4"};
        // The next button is found by its object name "1039". Four pages take three clicks,
        // because the last page is not advanced past.
        auto* next = wizard.findChild<QPushButton*>(QStringLiteral("1039"));
        for (int page = 0; page < 4; ++page) {
            // The combos are set before the third page (index 2) is grabbed, so its image shows
            // those choices.
            if (page == 2) {
                // Show the timed start and the stop count of an automatic recording.
                wizard.findChild<QComboBox*>(QStringLiteral("1007"))->setCurrentIndex(1);
                wizard.findChild<QComboBox*>(QStringLiteral("1010"))->setCurrentIndex(3);
            }
            ok &= Save(wizard, pages[page]);
            if (page < 3) next->click();
        }
    }
    {
        CTimeCheckDlg clock(session);
        ok &= Save(clock, "clock");
    }
    {
        CSystemConfigDlg system(session);
        ok &= Save(system, "system");
    }
    {
        CSerialConfig serial(session);
        ok &= Save(serial, "serial");
    }
    {
        CDeviceInfoDlg info(session);
        ok &= Save(info, "device-info");
    }
    return ok ? 0 : 1;
}
