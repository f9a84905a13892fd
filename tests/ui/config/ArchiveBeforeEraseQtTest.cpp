// The commands that erase the logger's records first offer to download and archive the records the
// archive lacks. The modal boxes are answered as a user would; the logger is the emulator, the
// archive a temporary file.
#include <QAbstractButton>
#include <QComboBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "core/model/Edition.h"
#include "session/LoggerSession.h"
#include "store/ArchiveStore.h"
#include "support/EmulatorProcess.h"
#include "support/RequestLog.h"
#include "ui/app/AppFixture.h"
#include "ui/app/PelnixDlg.h"
#include "ui/app/TitlebarDlg.h"
#include "ui/config/ArchiveBeforeErase.h"
#include "ui/config/CDevConfigDlg.h"
#include "ui/config/EraseQuestion.h"
#include "ui/history/CProcessDlg.h"
#include "ui/skin/MsgBox.h"
#include "ui/skin/ShowMessage.h"

namespace {

constexpr int kRecords = 120;

// Presses the buttons (by control id) of whichever modal dialog is open, one press per poll, in order;
// "1046=1" picks entry 1 of the combo box 1046, and "CTimeCheckDlg/11025" presses only in a dialog of
// that class (11025, the close box, is in every popup). ready(i), when given, holds press i until it
// says yes. At each press it notes what seen() says, and the text of a message box.
class ModalClicker : public QObject {
public:
    ModalClicker(QStringList presses, std::function<int()> seen, std::function<bool(int)> ready = {})
        : presses_(std::move(presses)) {
        connect(&timer_, &QTimer::timeout, this, [this, seen, ready] {
            QWidget* modal = QApplication::activeModalWidget();
            // A queued press not yet handled still leaves its dialog on top: wait for it.
            if (!modal || pending_ || presses_.isEmpty()) return;
            if (auto* wizard = qobject_cast<CDevConfigDlg*>(modal); wizard && wizard->Writing()) return;
            if (ready && !ready(pressed_)) return;
            QString next = presses_.first();
            if (const int slash = next.indexOf(QLatin1Char('/')); slash >= 0) {
                if (next.left(slash) != QLatin1String(modal->metaObject()->className())) return;
                next = next.mid(slash + 1);
            }
            const QStringList press = next.split(QLatin1Char('='));
            if (press.size() == 2) {
                auto* combo = modal->findChild<QComboBox*>(press[0]);
                if (!combo) return;
                combo->setCurrentIndex(press[1].toInt());
                Pressed(seen);
                return;
            }
            auto* button = modal->findChild<QAbstractButton*>(press[0]);
            if (!button) return;
            if (auto* box = qobject_cast<CMsgBox*>(modal)) questions << box->Text();
            Pressed(seen);
            // Queued: a press that opens another modal box must not hold this timer's slot.
            pending_ = true;
            QMetaObject::invokeMethod(
                this,
                [this, button = QPointer<QAbstractButton>(button)] {
                    pending_ = false;
                    if (button) button->click();
                },
                Qt::QueuedConnection);
        });
        timer_.start(30);
    }
    bool Done() const { return presses_.isEmpty(); }

    QStringList questions;
    QList<int> seenAtPress;

private:
    void Pressed(const std::function<int()>& seen) {
        seenAtPress << seen();
        presses_.removeFirst();
        ++pressed_;
    }

    QStringList presses_;
    int pressed_ = 0;
    bool pending_ = false;
    QTimer timer_;
};

std::vector<int> Commands(const std::string& log) {
    std::vector<int> commands;
    for (const auto& frame : ReadRequestLog(log)) commands.push_back(frame[2]);
    return commands;
}

// Position of the first command code in the log, or -1.
int IndexOf(const std::vector<int>& commands, int code) {
    const auto it = std::find(commands.begin(), commands.end(), code);
    return it == commands.end() ? -1 : static_cast<int>(it - commands.begin());
}

int LastIndexOf(const std::vector<int>& commands, int code) {
    const auto it = std::find(commands.rbegin(), commands.rend(), code);
    return it == commands.rend() ? -1 : static_cast<int>(commands.rend() - it) - 1;
}

constexpr int kReadHistoryPageCount = 0x19;
constexpr int kReadHistoryPage = 0x1A;

// The command's own question about the records it erases.
QString EraseQuestion() {
    return QStringLiteral("记录仪中的 %1 条记录将被清除，是否继续？").arg(kRecords);
}

}  // namespace

class ArchiveBeforeEraseQtTest : public QObject {
    Q_OBJECT
    AppFixture fixture_;
    QTemporaryDir archiveDir_;
    QStringList messages_;
    EmulatorProcess logger_;
    std::string log_;
    std::unique_ptr<LoggerSession> session_;
    std::unique_ptr<CPelnixDlg> window_;

    // Recordings in the session's archive.
    std::vector<RecordingInfo> Archived() {
        std::vector<RecordingInfo> recordings;
        ArchiveStore* store = session_->Archive();
        if (store != nullptr) store->List({}, &recordings);
        return recordings;
    }
    int ArchivedCount() { return static_cast<int>(Archived().size()); }

    // The emulator with a plain history of kRecords (and the faults), an empty archive (at archive in
    // the temporary folder), the main window connected.
    bool Connect(const std::vector<std::string>& faults = {}, const QString& archive = "archive.sqlite") {
        std::vector<std::string> options{
            "--set",           "device.work_status=0", "--records", std::to_string(kRecords),
            "--plain-history", "--request-log",        log_};
        options.insert(options.end(), faults.begin(), faults.end());
        if (!logger_.start(options)) return false;
        logger_.attachToContext(session_->Context(), 2);
        session_->Context().downloadWait = 0;
        session_->SetArchiveLocation(ArchiveLocation::SQLiteFile(archiveDir_.filePath(archive)));
        window_ = std::make_unique<CPelnixDlg>(*session_);
        window_->TitleBar()->OnCommand(1141);
        return window_->TitleBar()->Flags().connected;
    }

    // Runs the erasing command of the row, answering with presses.
    void Run(const QString& command, ModalClicker& clicker) {
        std::remove(log_.c_str());
        if (command == "wizard") window_->TitleBar()->OnCommand(1143);
        if (command == "clock") window_->DispatchMenuCommand(1006);
        if (command == "temperature") window_->DispatchMenuCommand(1005);
        QTRY_VERIFY_WITH_TIMEOUT(clicker.Done(), 30000);
    }

    static void AddCommands() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("start");  // what opens the command's own question
        QTest::addColumn<int>("erase");          // the first command that changes the logger
    }
    static void AddCommandRows(const char* suffix, const std::function<void(QTestData&)>& more) {
        more(QTest::newRow(qPrintable(QStringLiteral("wizard") + suffix))
             << QString("wizard") << QStringList{} << 0x11);
        more(QTest::newRow(qPrintable(QStringLiteral("clock") + suffix))
             << QString("clock") << QStringList{"1031"} << 0x13);
        more(QTest::newRow(qPrintable(QStringLiteral("temperature") + suffix))
             << QString("temperature") << QStringList{"1046=1", "1007"} << 0x23);
    }

private slots:
    void initTestCase() {
        QVERIFY(fixture_.Valid());
        SetShowMessageHook([this](const QString& text) { messages_ << text; });
        log_ = fixture_.Directory().toStdString() + "requests.log";
    }
    void init() {
        SetEdition(Edition::Chinese);
        QVERIFY(archiveDir_.isValid());
        QFile::remove(archiveDir_.filePath("archive.sqlite"));
        session_ = std::make_unique<LoggerSession>();
        fixture_.ResetContext(*session_);
        messages_.clear();
        std::remove(log_.c_str());
    }
    void cleanup() {
        window_.reset();
        logger_.stop();
        session_.reset();
    }

    void archiveFirstStoresTheRecordsBeforeTheErase_data() {
        AddCommands();
        AddCommandRows("", [](QTestData&) {});
    }
    void archiveFirstStoresTheRecordsBeforeTheErase() {
        QFETCH(QString, command);
        QFETCH(QStringList, start);
        QFETCH(int, erase);
        QVERIFY(Connect());
        QVERIFY(session_->HoldsUnarchivedRecords());
        // 进入, Next x3 and Finish for the wizard; Yes to the erase question for the others.
        const QStringList then =
            command == "wizard" ? QStringList{"1007", "1039", "1039", "1039", "1039"} : QStringList{"1106"};
        ModalClicker clicker(start + QStringList{QString::number(kArchiveFirstId)} + then,
                             [this] { return ArchivedCount(); });
        Run(command, clicker);

        QCOMPARE(clicker.questions.value(0), UnarchivedRecordsQuestion(kRecords));
        QVERIFY(!messages_.contains(QString::fromUtf8(Tx(TextId::AppArchiveFirstFailed))));
        // The command's own question came only once the records were in the archive.
        QCOMPARE(clicker.seenAtPress.value(start.size()), 0);
        QCOMPARE(clicker.seenAtPress.value(start.size() + 1), 1);
        if (command != "wizard") QCOMPARE(clicker.questions.value(1), EraseQuestion());
        const std::vector<RecordingInfo> archived = Archived();
        QCOMPARE(archived.size(), size_t{1});
        QCOMPARE(archived[0].recordCount, kRecords);
        QCOMPARE(archived[0].logger.serial, QStringLiteral("A1B2C3D4"));
        // Every page was read before the first byte that changes the logger.
        const std::vector<int> commands = Commands(log_);
        QVERIFY(LastIndexOf(commands, kReadHistoryPage) >= 0);
        QVERIFY(IndexOf(commands, erase) > LastIndexOf(commands, kReadHistoryPage));
    }

    void otherAnswersLeaveTheArchiveAlone_data() {
        AddCommands();
        QTest::addColumn<int>("answer");
        AddCommandRows(" cancel", [](QTestData& row) { row << int(kCancelEraseId); });
        AddCommandRows(" continue", [](QTestData& row) { row << int(kContinueWithoutId); });
    }
    void otherAnswersLeaveTheArchiveAlone() {
        QFETCH(QString, command);
        QFETCH(QStringList, start);
        QFETCH(int, answer);
        QVERIFY(Connect());
        QStringList presses = start + QStringList{QString::number(answer)};
        // Continued: the command's own question follows and is declined (Cancel on the prompt).
        if (answer == kContinueWithoutId) presses << (command == "wizard" ? "1008" : "1107");
        // The dialog stays open after a cancel or a declined question: its close button.
        if (command != "wizard") presses << "11025";
        ModalClicker clicker(presses, [this] { return ArchivedCount(); });
        Run(command, clicker);

        QCOMPARE(clicker.questions.value(0), UnarchivedRecordsQuestion(kRecords));
        if (answer == kContinueWithoutId && command != "wizard")
            QCOMPARE(clicker.questions.value(1), EraseQuestion());
        QCOMPARE(clicker.questions.size(), answer == kContinueWithoutId && command != "wizard" ? 2 : 1);
        // Nothing was downloaded, nothing sent, nothing stored.
        QCOMPARE(Commands(log_), std::vector<int>{});
        QCOMPARE(ArchivedCount(), 0);
        QVERIFY(messages_.isEmpty());
    }

    void failedArchiveFirstCancelsTheErase_data() {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QStringList>("during");  // pressed while the download runs
        QTest::newRow("pages unreadable")
            << QStringList{"--bad-checksum-to", "1A"} << "archive.sqlite" << QStringList{};
        // Slow pages, and the progress popup's cancel.
        QTest::newRow("download cancelled")
            << QStringList{"--delay", "150"} << "archive.sqlite" << QStringList{"1059"};
        // A plain file where the archive's folder should be.
        QTest::newRow("archive refused") << QStringList{} << "taken/archive.sqlite" << QStringList{};
    }
    void failedArchiveFirstCancelsTheErase() {
        QFETCH(QStringList, faults);
        QFETCH(QString, archive);
        QFETCH(QStringList, during);
        QFile taken(archiveDir_.filePath("taken"));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();
        std::vector<std::string> options;
        for (const QString& fault : faults) options.push_back(fault.toStdString());
        QVERIFY(Connect(options, archive));
        // 校准, download and archive first, then the dialog's close button once it says why (not the
        // progress popup's, which may still be on top while the download ends).
        const QStringList presses = QStringList{"1031", QString::number(kArchiveFirstId)} + during +
                                    QStringList{"CTimeCheckDlg/11025"};
        const QString failed = QString::fromUtf8(Tx(TextId::AppArchiveFirstFailed));
        ModalClicker clicker(
            presses, [this] { return ArchivedCount(); },
            [this, &presses, failed](int press) {
                return press < presses.size() - 1 || messages_.contains(failed);
            });
        Run("clock", clicker);
        // Said last, after whatever the download or the archive said.
        QCOMPARE(messages_.value(messages_.size() - 1), QString::fromUtf8(Tx(TextId::AppArchiveFirstFailed)));
        // The download began, yet the command's own question never came and the clock was not set.
        const std::vector<int> commands = Commands(log_);
        QVERIFY(IndexOf(commands, kReadHistoryPageCount) >= 0);
        QCOMPARE(clicker.questions, QStringList{UnarchivedRecordsQuestion(kRecords)});
        QCOMPARE(IndexOf(commands, 0x13), -1);
        QCOMPARE(ArchivedCount(), 0);
    }

    void archivedRecordsAskNothingNew_data() {
        AddCommands();
        AddCommandRows("", [](QTestData&) {});
    }
    void archivedRecordsAskNothingNew() {
        QFETCH(QString, command);
        QFETCH(QStringList, start);
        QFETCH(int, erase);
        QVERIFY(Connect());
        QSignalSpy archived(session_.get(), &LoggerSession::downloadArchived);
        window_->TitleBar()->OnCommand(1140);
        QTRY_VERIFY_WITH_TIMEOUT(archived.count() == 1 && window_->TitleBar()->Flags().downloadIdle, 30000);
        QVERIFY(!session_->HoldsUnarchivedRecords());

        // The command's own question comes first, and Yes erases.
        const QStringList then =
            command == "wizard" ? QStringList{"1007", "1039", "1039", "1039", "1039"} : QStringList{"1106"};
        ModalClicker clicker(start + then, [this] { return ArchivedCount(); });
        Run(command, clicker);
        for (const QString& question : clicker.questions)
            QVERIFY(question != UnarchivedRecordsQuestion(kRecords));
        QVERIFY(IndexOf(Commands(log_), erase) >= 0);
        QCOMPARE(ArchivedCount(), 1);
    }
};

QTEST_MAIN(ArchiveBeforeEraseQtTest)
#include "ArchiveBeforeEraseQtTest.moc"
