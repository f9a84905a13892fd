#include "ui/app/PelnixApp.h"

#include <QApplication>
#include <QFont>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <memory>

#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "core/model/ProgramPaths.h"
#include "core/model/Settings.h"
#include "core/model/Texts.h"
#include "session/LoggerSession.h"
#include "ui/app/DesktopSupport.h"
#include "ui/app/HandOverReceiver.h"
#include "ui/app/InstanceChannel.h"
#include "ui/app/PelnixDlg.h"
#include "ui/app/StartWarmUp.h"
#include "ui/app/StartupReport.h"
#include "ui/history/CHisdataDlg.h"
#include "ui/history/CHistoryChart.h"
#include "ui/history/HistoryDataModel.h"
#include "ui/skin/ListCtrlCl.h"
#include "ui/skin/PopupFrameSkin.h"

std::atomic<bool> CPelnixApp::running_{false};

namespace {
constexpr char kCjkFamily[] = "WenQuanYi Zen Hei";
constexpr char kPopupSkinFile[] = "public_config.ini";
// A running program may end between a later start's failed lock and its hand-over: that start then
// takes the lock itself. Bounded, should the lock and the socket disagree for good.
constexpr int kStartAttempts = 3;
}  // namespace

void InstallFontSubstitutions() {
    for (const char* face : {"宋体", "粗体", "SimSun", "新宋体"})
        QFont::insertSubstitution(QString::fromUtf8(face), QString::fromLatin1(kCjkFamily));
}

namespace {
// The start-up diagnostic (off by default): a record file named on the command line has settled once
// it shows and the data list has been filled from it.
void ReportStartup(CPelnixDlg& window, LoggerSession& session, bool withFile) {
    // The history window is asked for only once the file is in it: the report must not make it.
    CStartupReport::Install(
        window,
        [&window, &session, withFile] {
            return !withFile ||
                   (window.historyFileLoaded &&
                    window.HistoryWindow()->DataModel()->rowCount() == session.History().recordCount);
        },
        [&window] {
            if (!window.historyFileLoaded) return QList<QWidget*>();
            CHisdataDlg* history = window.HistoryWindow();
            return QList<QWidget*>{history->Chart(), history->DataList()};
        });
}
}  // namespace

CPelnixApp::CPelnixApp() {
    running_ = true;
}

CPelnixApp::~CPelnixApp() {
    lock_.Release();
}

int CPelnixApp::Main(int argc, char** argv) {
    CPelnixApp app;
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (app.AcquireInstanceLock()) {
            // Connecting to the display takes a while: fonts and skin images are read meanwhile.
            CStartWarmUp warmUp;
            QApplication application(argc, argv);
            warmUp.Join();
            return app.Run(application);
        }
        if (HandOver(argc, argv) == 0) return 0;
    }
    std::fprintf(stderr, "%s\n", Tx(TextId::AppInstanceNoAnswer));
    return kNoAnswer;
}

bool CPelnixApp::AcquireInstanceLock() {
    if (lock_.Held() || lock_.Acquire(kLockName)) return true;
    if (lock_.HeldElsewhere()) return false;
    // One program per user is a convenience: without a place for the lock, run unguarded.
    std::fprintf(stderr, "%s\n", FormatText(Tx(TextId::AppInstanceNoLock), lock_.Problem().c_str()).c_str());
    return true;
}

int CPelnixApp::HandOver(const QStringList& arguments) {
    // With a file the running program opens it; without one it comes to the front.
    return CInstanceChannel::SendFile(kLockName, RecordFileArgument(arguments)) ? 0 : kNoAnswer;
}

int CPelnixApp::HandOver(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return HandOver(arguments);
}

int CPelnixApp::Run(QApplication& application) {
    const QString recordFile = RecordFileArgument(QCoreApplication::arguments());
    // Qt hands the desktop's locale to the C library; values on screen and in exported files are
    // written with a decimal point whatever the desktop's language.
    std::setlocale(LC_NUMERIC, "C");
    InstallFontSubstitutions();
    // The session outlives the main window: the windows hold it by reference.
    LoggerSession session;
    DeviceContext& context = session.Context();
    context.programDirectory = ProgramDirectory();
    session.LoadSettings(IsChineseEdition() ? "zh" : "en");
    InstallQtTranslations(application);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(
        QString::fromLatin1(IsChineseEdition() ? "zorva-record" : "zorva-record-en"));
    LoadPopupFrameSkin(QString::fromStdString(context.programDirectory),
                       QString::fromStdString(context.skinFolder), QString::fromLatin1(kPopupSkinFile));

    QApplication::setQuitOnLastWindowClosed(false);
    auto window = std::make_unique<CPelnixDlg>(session);
    QObject::connect(window.get(), &CPelnixDlg::closed, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    ReportStartup(*window, session, !recordFile.isEmpty());
    window->show();
    window->StartAutoConnect();
    CInstanceChannel channel;
    if (lock_.Held()) channel.Listen(lock_);
    auto* receiver = new CHandOverReceiver(channel, *window);
    if (!recordFile.isEmpty())
        QTimer::singleShot(0, receiver, [receiver, recordFile] { receiver->Open(recordFile); });
    const int code = application.exec();
    window.reset();
    return code;
}
