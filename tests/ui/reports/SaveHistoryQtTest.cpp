/*
 * Checks the save button's command. In the Chinese edition it shows a skinned menu and returns the
 * chosen id without acting; in the English edition it opens the file dialog at once. RunTextExport
 * writes a text, CSV or record file according to the dialog's filter entry. The menu, the dialog
 * and the message box are hooks that record what they are shown into members and return
 * menuAnswer_ or dialogAnswer_. The last test removes the dialog hook and drives the real dialog
 * with SaveDialogDriver.
 */
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "core/history/HistoryDataSet.h"
#include "core/history/RecordFile.h"
#include "core/model/CodePage.h"
#include "core/model/DeviceContext.h"
#include "core/model/DeviceParameters.h"
#include "core/model/Edition.h"
#include "session/LoggerSession.h"
#include "support/SampleHistory.h"
#include "support/SaveDialogDriver.h"
#include "support/TimeZoneScope.h"
#include "ui/menus/SkinnedMenu.h"
#include "ui/reports/SaveHistoryCommand.h"
#include "ui/skin/ShowMessage.h"

// The save button's flow with the menu and the dialog replaced by hooks: what is offered, what
// happens on no data, and which file the chosen filter entry writes.
class SaveHistoryQtTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void nothingWithoutData();
    void noDataMessage_data();
    void noDataMessage();
    void chineseMenuOffersTextAndPicture();
    void englishOpensDialogDirectly();
    void filterEntryDecidesFormat_data();
    void filterEntryDecidesFormat();
    void cancelWritesNothing();
    void createFailureShowsMessage();
    void realDialogAsksBeforeReplacingTheFileWritten_data();
    void realDialogAsksBeforeReplacingTheFileWritten();

private:
    // A session of the current edition; set_ and history_ are its history set and parameters.
    void NewSession();
    void FillSet(int records);
    QByteArray Read(const QString& name) const;

    TimeZoneScope zone_{"Asia/Shanghai"};
    QTemporaryDir dir_;
    std::unique_ptr<LoggerSession> session_;
    HistoryDataSet* set_ = nullptr;
    DeviceParameters* history_ = nullptr;
    // The parent widget passed to each command; it is deleted in cleanup.
    QPushButton* button_ = nullptr;
    QStringList messages_;
    // Each list of items the menu hook was shown, one per call.
    std::vector<std::vector<SkinnedMenu::Item>> menus_;
    // Each filter list the dialog hook was shown, one per call.
    QList<QStringList> dialogs_;
    int menuAnswer_ = 0;
    // The path and the 1-based filter entry the dialog hook returns: 1 writes .txt, 2 .csv and 3
    // .jc; an empty path stands for cancel.
    SaveHistoryCommand::Choice dialogAnswer_;
};

void SaveHistoryQtTest::initTestCase() {
    QVERIFY(dir_.isValid());
}

void SaveHistoryQtTest::init() {
    SetEdition(Edition::Chinese);
    NewSession();
    // A new button per test, so no state carries over from an earlier test.
    button_ = new QPushButton(QStringLiteral("保存"));
    button_->resize(50, 43);
    messages_.clear();
    menus_.clear();
    dialogs_.clear();
    menuAnswer_ = 0;
    dialogAnswer_ = {};
    SetShowMessageHook([this](const QString& text) { messages_ << text; });
    SkinnedMenu::SetExecHook([this](const std::vector<SkinnedMenu::Item>& items) {
        menus_.push_back(items);
        return menuAnswer_;
    });
    SaveHistoryCommand::SetDialogHook([this](QWidget*, const QStringList& filters) {
        dialogs_ << filters;
        return dialogAnswer_;
    });
}

void SaveHistoryQtTest::cleanup() {
    SetShowMessageHook({});
    SkinnedMenu::SetExecHook({});
    SaveHistoryCommand::SetDialogHook({});
    delete button_;
    session_.reset();
    set_ = nullptr;
    history_ = nullptr;
    // The edition is reset to Chinese so a test that switched to English does not change the next
    // test's init.
    SetEdition(Edition::Chinese);
}

void SaveHistoryQtTest::NewSession() {
    // Tests call this again after SetEdition, so the session is built with the edition they need.
    session_ = std::make_unique<LoggerSession>();
    set_ = &session_->History();
    history_ = &session_->Context().historyParameters;
}

// One channel (device channel 1, temperature in ℃) with the given number of records.
void SaveHistoryQtTest::FillSet(int records) {
    ChannelConfig channel;
    channel.type = 1;
    channel.unit = 1;
    SampleHistory sample;
    sample.channels = {{0, channel}};
    sample.records = records;
    sample.time = [](int i) { return int64_t{1425182400} + 10 * i; };
    // For 3 records the values are 20.0, -1000.0 and 22.0; the English test expects the middle one
    // written as ERROR.
    sample.value = [](int, int i) { return i == 1 ? -1000.0 : 20.0 + i; };
    sample.intervalSeconds = 10;
    sample.Build(*history_, *set_);
    set_->dataValid = 1;
}

QByteArray SaveHistoryQtTest::Read(const QString& name) const {
    QFile file(dir_.filePath(name));
    // An empty result stands for a missing file, which the callers check for.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void SaveHistoryQtTest::nothingWithoutData() {
    FillSet(3);
    // The records exist, but with dataValid 0 the command must not show a message, a menu or a
    // dialog.
    set_->dataValid = 0;
    QCOMPARE(SaveHistoryCommand::OnSaveButton(button_, *session_), 0);
    QVERIFY(!SaveHistoryCommand::RunTextExport(button_, *session_));
    QVERIFY(messages_.isEmpty());
    QVERIFY(menus_.empty());
    QVERIFY(dialogs_.isEmpty());
}

void SaveHistoryQtTest::noDataMessage_data() {
    QTest::addColumn<bool>("english");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("message");
    QTest::newRow("zh no records") << false << 0 << QStringLiteral("无有效数据保存");
    QTest::newRow("en no records") << true << 0 << QStringLiteral("no data");
    QTest::newRow("zh no channels") << false << -1 << QStringLiteral("无有效数据保存");
}

void SaveHistoryQtTest::noDataMessage() {
    QFETCH(bool, english);
    QFETCH(int, records);
    QFETCH(QString, message);
    if (english) {
        SetEdition(Edition::English);
        NewSession();
    }
    if (records >= 0) {
        FillSet(records);
    } else {  // records but no channel
        set_->timestamps = {1425182400};
        set_->recordCount = 1;
    }
    set_->dataValid = 1;
    QCOMPARE(SaveHistoryCommand::OnSaveButton(button_, *session_), 0);
    QCOMPARE(messages_, QStringList{message});
    QVERIFY(menus_.empty());
    QVERIFY(dialogs_.isEmpty());
}

void SaveHistoryQtTest::chineseMenuOffersTextAndPicture() {
    FillSet(3);
    // Each answer, including 0, must come back unchanged as the button's result.
    for (int answer : {1012, 1013, 0}) {
        menuAnswer_ = answer;
        QCOMPARE(SaveHistoryCommand::OnSaveButton(button_, *session_), answer);
    }
    QCOMPARE(menus_.size(), size_t(3));
    const std::vector<SkinnedMenu::Item>& items = menus_.front();
    QCOMPARE(items.size(), size_t(2));
    QCOMPARE(items[0].id, 1012);
    QCOMPARE(items[0].text, QStringLiteral("保存文本"));
    QCOMPARE(items[1].id, 1013);
    QCOMPARE(items[1].text, QStringLiteral("保存图片"));
    QVERIFY(items[0].enabled && items[1].enabled);
    // The menu only chooses; the main window dispatches the command.
    QVERIFY(dialogs_.isEmpty());
    QVERIFY(messages_.isEmpty());
}

void SaveHistoryQtTest::englishOpensDialogDirectly() {
    SetEdition(Edition::English);
    NewSession();
    FillSet(3);
    // Filter 1 with a name without extension, so the file written is en.txt.
    dialogAnswer_ = {dir_.filePath(QStringLiteral("en")), 1};
    QCOMPARE(SaveHistoryCommand::OnSaveButton(button_, *session_), 0);
    QVERIFY(menus_.empty());
    QCOMPARE(dialogs_.size(), 1);
    QCOMPARE(dialogs_.front(),
             (QStringList{QStringLiteral("Text file(*.txt)"), QStringLiteral("Excel file(*.csv)"),
                          QStringLiteral("Data file(*.jc)")}));
    // The text file is decoded from CP936 before its words are checked.
    const QString text = QString::fromStdString(DecodeCp936(Read(QStringLiteral("en.txt")).toStdString()));
    QVERIFY2(text.startsWith(QStringLiteral("The time to save：")), qPrintable(text.left(40)));
    QVERIFY(text.contains(QStringLiteral("\tERROR\r\n")));
}

void SaveHistoryQtTest::filterEntryDecidesFormat_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("firstDataLine");  // empty: the record file
    // A name that already ends in another format's extension still gets the chosen entry's
    // extension, and the upper-case TXT does not count as .txt.
    QTest::newRow("text filter, csv name") << "r1.csv" << 1 << "r1.csv.txt"
                                           << "0\t2015-03-01 12:00:00\t20.0";
    QTest::newRow("text filter, TXT name") << "r2.TXT" << 1 << "r2.TXT.txt"
                                           << "0\t2015-03-01 12:00:00\t20.0";
    QTest::newRow("csv filter, no extension") << "r3" << 2 << "r3.csv"
                                              << "0,2015-03-01 12:00:00,20.0";
    QTest::newRow("csv filter, txt name") << "r4.txt" << 2 << "r4.txt.csv"
                                          << "0,2015-03-01 12:00:00,20.0";
    QTest::newRow("record file filter, txt name") << "r5.txt" << 3 << "r5.txt.jc"
                                                  << "";
}

void SaveHistoryQtTest::filterEntryDecidesFormat() {
    QFETCH(QString, typed);
    QFETCH(int, filter);
    QFETCH(QString, written);
    QFETCH(QString, firstDataLine);
    FillSet(3);
    const char serial[] = "SN000042";
    for (int k = 0; k < 8; ++k)
        history_->SetByte(history_->Offsets().deviceInfo + DeviceParameters::kInfoSerial + k,
                          static_cast<uint8_t>(serial[k]));
    dialogAnswer_ = {dir_.filePath(typed), filter};
    QVERIFY(SaveHistoryCommand::RunTextExport(button_, *session_));
    QVERIFY(messages_.isEmpty());
    QCOMPARE(dialogs_.size(), 1);
    QCOMPARE(dialogs_.front(),
             (QStringList{QStringLiteral("文本文件(*.txt)"), QStringLiteral("Excel文件(*.csv)"),
                          QStringLiteral("数据记录文件(*.jc)")}));
    QVERIFY2(!QFile::exists(dir_.filePath(typed)), "only the name with the entry's extension is written");
    const QByteArray bytes = Read(written);
    QVERIFY2(!bytes.isEmpty(), qPrintable(written));
    if (firstDataLine.isEmpty()) {
        // A record file is checked only by its expected length, since it has no text lines.
        QCOMPARE(bytes.size(), RecordFile::FileLength(static_cast<int>(history_->Size()), 3, 1, 0));
    } else {
        const QStringList lines =
            QString::fromStdString(DecodeCp936(bytes.toStdString())).split(QStringLiteral("\r\n"));
        QVERIFY(lines.size() >= 5);
        QVERIFY2(lines[1].startsWith(filter == 2 ? QStringLiteral("设备号：,SN000042,")
                                                 : QStringLiteral("设备号：SN000042\t")),
                 qPrintable(lines[1]));
        QCOMPARE(lines[4], firstDataLine);
    }
    // The folder is shared by all rows, so the file written here is removed before the next row.
    QFile::remove(dir_.filePath(written));
}

void SaveHistoryQtTest::cancelWritesNothing() {
    FillSet(3);
    const QStringList before = QDir(dir_.path()).entryList(QDir::Files);
    // An empty path stands for a cancelled dialog: the export returns false and the folder's
    // listing must not change.
    dialogAnswer_ = {QString(), 1};
    QVERIFY(!SaveHistoryCommand::RunTextExport(button_, *session_));
    QCOMPARE(dialogs_.size(), 1);
    QVERIFY(messages_.isEmpty());
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), before);
}

// A file that cannot be created: the fixed text, then the file really aimed at and the system's
// reason. A missing folder, and a regular file standing where the folder should be (this holds for
// root too, unlike a read-only folder).
void SaveHistoryQtTest::createFailureShowsMessage() {
    FillSet(3);
    QFile blocker(dir_.filePath(QStringLiteral("plain")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const struct {
        const char* folder;
        int error;
    } folders[] = {{"missing", ENOENT}, {"plain", ENOTDIR}};
    // Indexed by filter number, so slot 0 is unused; the message names the path with the extension
    // the command appended.
    const char* extensions[] = {"", ".txt", ".csv", ".jc"};
    for (const auto& folder : folders) {
        for (int filter : {1, 2, 3}) {
            messages_.clear();
            const QString chosen = dir_.filePath(QStringLiteral("%1/out").arg(folder.folder));
            dialogAnswer_ = {chosen, filter};
            QVERIFY(!SaveHistoryCommand::RunTextExport(button_, *session_));
            QCOMPARE(messages_, QStringList{QStringLiteral("创建文件失败\n%1%2: %3")
                                                .arg(chosen, extensions[filter], strerror(folder.error))});
        }
    }
}

void SaveHistoryQtTest::realDialogAsksBeforeReplacingTheFileWritten_data() {
    QTest::addColumn<QString>("existing");  // a file there before the save
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("filter");
    QTest::addColumn<bool>("replace");     // the answer to the question, if one comes
    QTest::addColumn<QString>("written");  // the file the command writes
    QTest::addColumn<bool>("asked");
    // Each row has the file already there, the name typed, the filter, the answer to any replace
    // question and the file that ends up written. The last row asks nothing because the command
    // writes n.TXT.txt next to the existing n.TXT.
    QTest::newRow("typed name exists, replaced") << "old.csv"
                                                 << "old.csv" << 2 << true << "old.csv" << true;
    QTest::newRow("extension added: asks about old.csv, kept") << "old.csv"
                                                               << "old" << 2 << false << "" << true;
    QTest::newRow("report.TXT asks about report.TXT.txt, kept") << "report.TXT.txt"
                                                                << "report.TXT" << 1 << false << "" << true;
    QTest::newRow("record file: s asks about s.jc, replaced") << "s.jc"
                                                              << "s" << 3 << true << "s.jc" << true;
    QTest::newRow("typed name exists, another is written: no question")
        << "n.TXT"
        << "n.TXT" << 1 << false << "n.TXT.txt" << false;
}

// The real dialog asks before it replaces a file, about the file the command will really write
// (the program appends the entry's extension by its own rule); No keeps the file and saves nothing.
void SaveHistoryQtTest::realDialogAsksBeforeReplacingTheFileWritten() {
    QFETCH(QString, existing);
    QFETCH(QString, typed);
    QFETCH(int, filter);
    QFETCH(bool, replace);
    QFETCH(QString, written);
    QFETCH(bool, asked);
    // Removing the dialog hook lets the command open the real file dialog, which the driver then
    // works.
    SaveHistoryCommand::SetDialogHook({});
    FillSet(3);
    QTemporaryDir folder;
    const QByteArray old(5000, 'x');
    // The dialog remembers its folder in the settings file: keep that file out of the program's folder.
    QTemporaryDir settings;
    session_->Context().settingsDirectory = (settings.path() + QLatin1Char('/')).toStdString();
    {
        QFile file(folder.filePath(existing));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    SaveDialogDriver driver;
    driver.Arm(filter, folder.filePath(typed), replace ? QMessageBox::Yes : QMessageBox::No);
    const bool saved = SaveHistoryCommand::RunTextExport(button_, *session_);
    QCoreApplication::processEvents();
    QVERIFY(driver.sawDialog);
    QVERIFY(messages_.isEmpty());
    QCOMPARE(!driver.question.isEmpty(), asked);
    if (asked) QVERIFY2(driver.question.contains(existing), qPrintable(driver.question));
    QCOMPARE(driver.stayedOpen, asked && !replace);
    QCOMPARE(saved, !written.isEmpty());
    QFile kept(folder.filePath(existing));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The old contents stay only when a different file was written or nothing was saved.
    QCOMPARE(kept.readAll() == old, written != existing);
    if (!written.isEmpty()) {
        QFile out(folder.filePath(written));
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QByteArray bytes = out.readAll();
        // No 'x' left shows the old 5000 bytes were fully replaced, not partly overwritten.
        QVERIFY(!bytes.contains('x'));
        if (filter == 3)
            QCOMPARE(bytes.size(), RecordFile::FileLength(static_cast<int>(history_->Size()), 3, 1, 0));
        else
            QVERIFY(bytes.contains(filter == 2 ? "\r\n0,2015-03-01 12:00:00,20.0\r\n"
                                               : "\r\n0\t2015-03-01 12:00:00\t20.0\r\n"));
    }
    // One file when nothing was saved or the old one was replaced, two when a new file was written
    // beside it.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(),
             written.isEmpty() || written == existing ? 1 : 2);
}

QTEST_MAIN(SaveHistoryQtTest)
#include "SaveHistoryQtTest.moc"
