/*
 * Runs the program's start and exit. The single-instance lock decides whether this process becomes
 * the program or only forwards a record file to the one already running. Run sets the numeric
 * locale, fonts, settings, translations and popup skin, then shows the main window, starts
 * auto-connect and listens on the lock's socket for files sent by later starts. Closing the window
 * quits the event loop. The window is destroyed before Run returns, and the destructor then
 * releases the lock and tears down the device context and the serial port.
 */
#include "app/PelnixApp.h"

#include <QApplication>
#include <QFont>
#include <QTimer>
#include <clocale>
#include <memory>

#include "app/AppHooks.h"
#include "app/DesktopSupport.h"
#include "app/InstanceChannel.h"
#include "app/PelnixDlg.h"
#include "device/SerialPort.h"
#include "device/SerialPorts.h"
#include "model/DeviceContext.h"
#include "model/Edition.h"
#include "model/ProgramPaths.h"
#include "model/Settings.h"
#include "skin/PopupFrameSkin.h"

std::atomic<bool> CPelnixApp::running_{false};

namespace {
constexpr char kCjkFamily[] = "WenQuanYi Zen Hei";
constexpr char kPopupSkinFile[] = "public_config.ini";
}  // namespace

void InstallFontSubstitutions() {
    for (const char* face : {"宋体", "粗体", "SimSun", "新宋体"})
        QFont::insertSubstitution(QString::fromUtf8(face), QString::fromLatin1(kCjkFamily));
}

CPelnixApp::CPelnixApp() {
    running_ = true;
}

CPelnixApp::~CPelnixApp() {
    lock_.Release();
    DestroyDeviceContext();
    DestroySerialPort();
}

bool CPelnixApp::AcquireInstanceLock() {
    return lock_.Held() || lock_.Acquire(kLockName);
}

int CPelnixApp::HandOver(const QStringList& arguments) {
    // Started again with a file: the running program opens it; without one, nothing happens.
    const QString recordFile = RecordFileArgument(arguments);
    // SendFile's result is ignored, so a second start exits with 0 even when no instance answered.
    if (!recordFile.isEmpty()) CInstanceChannel::SendFile(kLockName, recordFile);
    return 0;
}

int CPelnixApp::HandOver(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return HandOver(arguments);
}

int CPelnixApp::Run(QApplication& application) {
    // AcquireInstanceLock returns true at once when the lock is already held, so main may take the
    // lock before Run without binding a second time.
    if (!AcquireInstanceLock()) return HandOver(QCoreApplication::arguments());
    const QString recordFile = RecordFileArgument(QCoreApplication::arguments());
    // Qt hands the desktop's locale to the C library; values on screen and in exported files are
    // written with a decimal point whatever the desktop's language.
    std::setlocale(LC_NUMERIC, "C");
    InstallFontSubstitutions();
    DeviceContext& context = GetDeviceContext();
    context.programDirectory = ProgramDirectory();
    LoadProgramSettings(context, IsChineseEdition() ? "zh" : "en");
    InstallQtTranslations(application);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(
        QString::fromLatin1(IsChineseEdition() ? "zorva-record" : "zorva-record-en"));
    // Serial ports are enumerated at start only when autoSearch is exactly 1.
    if (context.autoSearch == 1) EnumerateSerialPorts(context);
    LoadPopupFrameSkin(QString::fromStdString(context.programDirectory),
                       QString::fromStdString(context.skinFolder), QString::fromLatin1(kPopupSkinFile));

    InstallWindowHooks();
    // Quitting is left to the window's closed signal rather than to the last window closing. The
    // connection is queued, so the quit reaches the loop only after the signal's emitter has
    // returned.
    QApplication::setQuitOnLastWindowClosed(false);
    auto window = std::make_unique<CPelnixDlg>();
    QObject::connect(window.get(), &CPelnixDlg::closed, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window->show();
    window->StartAutoConnect();
    // The channel lives on Run's stack, so it listens only while exec runs. A failed Listen is
    // ignored, and the program then runs without receiving files.
    CInstanceChannel channel;
    channel.Listen(lock_);
    CPelnixDlg* main = window.get();
    QObject::connect(&channel, &CInstanceChannel::fileRequested, main, [main](const QString& path) {
        main->BringToFront();
        main->OpenRecordFile(path);
    });
    // The file named on the command line is opened from the event loop once exec starts, after the
    // window is shown.
    if (!recordFile.isEmpty())
        QTimer::singleShot(0, main, [main, recordFile] { main->OpenRecordFile(recordFile); });
    const int code = application.exec();
    // The window is destroyed while the QApplication still exists.
    window.reset();
    return code;
}
