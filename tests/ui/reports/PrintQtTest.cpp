/*
 * Checks the print button's flow, the PDF report writer, the print options dialog and the main
 * window's history buttons. Most modal steps are replaced by hooks: the message box, the options
 * dialog, the printer chooser, the PDF save dialog and the skinned menu each record their
 * arguments into members and return a scripted answer. init builds a fresh LoggerSession and
 * installs the hooks before each test, and cleanup removes them before the session is dropped. A
 * test fills the history set through FillSet, runs one command, then compares the recorded
 * messages, presets, document name and offered pages with the files on disk. FileSizeLimit makes
 * writes fail part-way so the failure path can be checked.
 */
#include <sys/resource.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QtTest>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "core/history/HistoryChartView.h"
#include "core/history/HistoryDataSet.h"
#include "core/model/DateTimeField.h"
#include "core/model/DeviceContext.h"
#include "core/model/DeviceParameters.h"
#include "core/model/Edition.h"
#include "session/LoggerSession.h"
#include "support/SampleHistory.h"
#include "support/SaveDialogDriver.h"
#include "support/TimeZoneScope.h"
#include "ui/app/PelnixApp.h"
#include "ui/app/PelnixDlg.h"
#include "ui/history/CHisdataDlg.h"
#include "ui/menus/SkinnedMenu.h"
#include "ui/reports/CPrintDlg.h"
#include "ui/reports/PdfReport.h"
#include "ui/reports/PrintCommand.h"
#include "ui/reports/SaveHistoryCommand.h"
#include "ui/skin/ShowMessage.h"

// The print button's flow and the PDF report command with their dialogs replaced by hooks, the
// print options dialog itself, and the main window's wiring of the history window's print and save
// buttons.
class PrintQtTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dialogStartsWithNothingTicked();
    void dialogTextsOfBothEditions();
    void dialogRefusesStartAfterEnd();
    void printButtonNeedsData();
    void printButtonRunsTheChosenJob_data();
    void printButtonRunsTheChosenJob();
    void pdfReportAppendsExtensionAndReportsFailures();
    void pdfSaveDialogAsksBeforeReplacing_data();
    void pdfSaveDialogAsksBeforeReplacing();
    void fullDiskKeepsTheOldFileAndSaysWhy_data();
    void fullDiskKeepsTheOldFileAndSaysWhy();
    void printToAFileThatCannotBeCreatedSaysWhy();
    void historyWindowPrintButtonReachesThePrintCommand();

private:
    void FillSet(HistoryDataSet& set, int records);

    // Fixing the zone keeps LocalToEpoch in initTestCase and the dialogs' date and time fields in
    // step, so t0_ reads back as 07:00 whatever zone the machine has.
    TimeZoneScope zone_{"Asia/Shanghai"};
    // One folder shared by every test in the run, so files left by one test are still there in the
    // next; init deletes print.pdf for this reason.
    QTemporaryDir dir_;
    // set_ and history_ are the session's history set and parameters.
    std::unique_ptr<LoggerSession> session_;
    HistoryDataSet* set_ = nullptr;
    DeviceParameters* history_ = nullptr;
    const HistoryChartView view_{};  // the view a new history chart shows
    // Every text handed to the show-message hook, in order; tests compare the whole list so an
    // extra message also fails.
    QStringList messages_;
    // Returned unchanged by the options hook; init empties it, and tests that need a print job set
    // it first.
    std::optional<PrintOptions> options_;
    // One entry per call of the options hook: the start and end it was offered, so its size counts
    // how often the dialog would have opened.
    QList<QPair<int64_t, int64_t>> presets_;
    // The chooser hook's return value; false stands for the user cancelling the print dialog.
    bool acceptPrinter_ = true;
    // The PDF path the chooser hook points the printer at; a test may change it after init to aim
    // at a blocked or shared path.
    QString printFile_;
    QString docName_;  // the document name the print dialog was given
    QString offered_;  // the page range it offered, "min-max", or "" for none
    // Epoch seconds of 07:00 local time, set once in initTestCase; FillSet puts record i at t0_ +
    // 60 * i.
    int64_t t0_ = 0;
};

void PrintQtTest::initTestCase() {
    QVERIFY(dir_.isValid());
    InstallFontSubstitutions();
    t0_ = LocalToEpoch(2024, 5, 6, 7, 0, 0);
}

void PrintQtTest::init() {
    SetEdition(Edition::Chinese);
    session_ = std::make_unique<LoggerSession>();
    set_ = &session_->History();
    history_ = &session_->Context().historyParameters;
    messages_.clear();
    presets_.clear();
    options_.reset();
    acceptPrinter_ = true;
    printFile_ = dir_.filePath(QStringLiteral("print.pdf"));
    // Left over from an earlier test, the file would make the QFile::exists checks pass without
    // anything being printed.
    QFile::remove(printFile_);
    SetShowMessageHook([this](const QString& text) { messages_ << text; });
    // Records the range the command presets before returning the scripted options, so the preset
    // is checked even when nothing is printed.
    PrintCommand::SetOptionsHook([this](QWidget*, int64_t start, int64_t end) {
        presets_.append({start, end});
        return options_;
    });
    docName_.clear();
    offered_.clear();
    // Takes the place of the print dialog: records the printer's document name and the offered
    // page range ("" when no pages are offered), sends the output to a PDF at printFile_, and
    // leaves the two page out-parameters untouched.
    PrintCommand::SetChooserHook(
        [this](QPrinter& printer, bool offerPages, int minPage, int maxPage, int*, int*) {
            docName_ = printer.docName();
            offered_ = offerPages ? QStringLiteral("%1-%2").arg(minPage).arg(maxPage) : QString();
            printer.setOutputFileName(printFile_);
            printer.setOutputFormat(QPrinter::PdfFormat);
            return acceptPrinter_;
        });
}

// Hooks are removed first because their lambdas capture this and locals of the test; the raw
// pointers are cleared before the session that owns their targets is destroyed.
void PrintQtTest::cleanup() {
    SetShowMessageHook({});
    SetPdfSaveDialogHook({});
    SkinnedMenu::SetExecHook({});
    PrintCommand::SetOptionsHook({});
    PrintCommand::SetChooserHook({});
    set_ = nullptr;
    history_ = nullptr;
    session_.reset();
}

// Two channels, records a minute apart from t0_.
void PrintQtTest::FillSet(HistoryDataSet& set, int records) {
    // For example, 3 records give times t0_, t0_ + 60 and t0_ + 120; channel 0 cycles through 20
    // to 26 and channel 1 stays at 50.
    SampleHistory sample;
    sample.channels = {{0, ChannelConfig{1, 1, 1, 350, -100, 1250, -400}},
                       {1, ChannelConfig{2, 4, 1, 900, 300, 1000, 0}}};
    sample.records = records;
    sample.time = [this](int i) { return t0_ + 60 * i; };
    sample.value = [](int k, int i) { return k == 0 ? 20 + i % 7 : 50; };
    sample.Build(*history_, set);
    // Set after Build; without it the set counts as having no data, which printButtonNeedsData
    // relies on for its first case.
    set.dataValid = 1;
}

void PrintQtTest::dialogStartsWithNothingTicked() {
    // Each edition is checked with its own dialog, built after SetEdition so it takes that
    // edition's texts.
    for (Edition edition : {Edition::Chinese, Edition::English}) {
        SetEdition(edition);
        CPrintDlg dialog(t0_, t0_ + 3600);
        QCOMPARE(dialog.windowTitle(), QString(edition == Edition::Chinese ? "打印数据" : "Print Dialog"));
        QVERIFY(!dialog.CurveBox()->isChecked());
        QVERIFY(!dialog.DataBox()->isChecked());
        QVERIFY(dialog.SeparateRadio()->isChecked());
        QVERIFY(!dialog.SeparateRadio()->isEnabled());
        QVERIFY(!dialog.CombinedRadio()->isEnabled());
        QCOMPARE(dialog.StartTime()->time(), QTime(7, 0, 0));
        QCOMPARE(dialog.EndTime()->time(), QTime(8, 0, 0));
        QCOMPARE(dialog.CurveBox()->text(), QString(edition == Edition::Chinese ? "打印曲线" : "Curve"));
        // Ticking Curve enables both layout radios, and unticking disables them again; Separate
        // stays the default either way.
        dialog.CurveBox()->setChecked(true);
        QVERIFY(dialog.SeparateRadio()->isEnabled() && dialog.CombinedRadio()->isEnabled());
        dialog.CurveBox()->setChecked(false);
        QVERIFY(!dialog.CombinedRadio()->isEnabled());
    }
}

void PrintQtTest::dialogTextsOfBothEditions() {
    struct Case {
        Edition edition;
        QStringList labels;   // static texts, top to bottom
        QStringList buttons;  // 1061, 1101, 1102, 1062, 1, 2
    } cases[] = {
        {Edition::Chinese,
         {"请选择打印的内容", "请选择打印的时间段", "开始：", "结束："},
         {"打印曲线", "分离", "合并", "打印数据", "确定", "取消"}},
        {Edition::English,
         {"please selecting type to print", "please selecting the time about data", "Start", "End"},
         {"Curve", "single", "merge", "Data", "OK", "Cancel"}},
    };
    // Labels are matched as a set, so their order among the dialog's children does not matter;
    // empty labels are skipped.
    for (const Case& c : cases) {
        SetEdition(c.edition);
        // The end preset is one day and one hour after t0_, so the end date must be the day after
        // the start date while the time is still 08:00.
        CPrintDlg dialog(t0_, t0_ + 86400 + 3600);
        QStringList labels;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            if (!label->text().isEmpty()) labels << label->text();
        for (const QString& text : c.labels) QVERIFY2(labels.contains(text), qPrintable(text));
        // Object names of the six buttons, in the same order as Case::buttons.
        const char* ids[] = {"1061", "1101", "1102", "1062", "1", "2"};
        for (int i = 0; i < 6; ++i) {
            auto* button = dialog.findChild<QAbstractButton*>(QString::fromLatin1(ids[i]));
            QVERIFY2(button, ids[i]);
            QCOMPARE(button->text(), c.buttons[i]);
        }
        // Both date pickers and both time pickers show the presets.
        QCOMPARE(dialog.StartDate()->date(), QDate(2024, 5, 6));
        QCOMPARE(dialog.EndDate()->date(), QDate(2024, 5, 7));
        QCOMPARE(dialog.EndTime()->time(), QTime(8, 0, 0));
    }
}

void PrintQtTest::dialogRefusesStartAfterEnd() {
    CPrintDlg dialog(t0_, t0_ + 3600);
    dialog.show();
    // One second past the 08:00 end: OK must show the message and leave the dialog open instead of
    // accepting.
    dialog.StartTime()->setTime(QTime(8, 0, 1));
    dialog.OkButton()->click();
    QCOMPARE(messages_, QStringList{"起始时间不能大于结束时间"});
    QVERIFY(dialog.isVisible());
    // Equal times are accepted; the ticks and the layout are read on OK.
    dialog.StartTime()->setTime(QTime(8, 0, 0));
    dialog.CurveBox()->setChecked(true);
    dialog.CombinedRadio()->setChecked(true);
    dialog.DataBox()->setChecked(true);
    dialog.OkButton()->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.Options().printStartTime, t0_ + 3600);
    QCOMPARE(dialog.Options().printEndTime, t0_ + 3600);
    QCOMPARE(dialog.Options().printCurve, 1);
    QCOMPARE(dialog.Options().printData, 1);
    // 0 because the Combined radio was chosen before OK.
    QCOMPARE(dialog.Options().separateCharts, 0);
}

void PrintQtTest::printButtonNeedsData() {
    // No data yet: nothing at all.
    QVERIFY(!PrintCommand::Run(nullptr, *session_, view_));
    QVERIFY(messages_.isEmpty() && presets_.isEmpty());
    // Data without records: the message, no dialog.
    FillSet(*set_, 0);
    QVERIFY(!PrintCommand::Run(nullptr, *session_, view_));
    QCOMPARE(messages_, QStringList{"无有效数据打印"});
    QVERIFY(presets_.isEmpty());
}

// Each row runs one print job over the 120 records of FillSet. The offered page range depends on
// how many records fall in the range, 120 giving "1-3" and 51 giving "1-2". The curve-only jobs
// offer none. Rows with -1 minutes pick a range between two records: data then shows the no-data
// message and writes nothing, while curves alone still print.
void PrintQtTest::printButtonRunsTheChosenJob_data() {
    QTest::addColumn<int>("curve");
    QTest::addColumn<int>("data");
    QTest::addColumn<int>("fromMinute");
    QTest::addColumn<int>("toMinute");
    QTest::addColumn<bool>("printerAccepted");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("docName");  // "" when the print dialog is not shown
    QTest::addColumn<QString>("offered");  // pages the print dialog offers
    QTest::newRow("curves") << 1 << 0 << 0 << 119 << true << "打印完毕" << true << false << "打印曲线"
                            << "";
    QTest::newRow("data") << 0 << 1 << 0 << 119 << true << "打印完毕" << true << false << "打印数据"
                          << "1-3";
    QTest::newRow("both") << 1 << 1 << 0 << 119 << true << "打印完毕" << true << false << "打印曲线和数据"
                          << "";
    // Neither box ticked: no message, no print dialog and no file.
    QTest::newRow("neither") << 0 << 0 << 0 << 119 << true << "" << false << false << ""
                             << "";
    QTest::newRow("data between records") << 0 << 1 << -1 << -1 << true << "无数据" << false << false << ""
                                          << "";
    QTest::newRow("both between records")
        << 1 << 1 << -1 << -1 << true << "无数据" << false << false << "打印曲线和数据"
        << "";
    QTest::newRow("curves between records")
        << 1 << 0 << -1 << -1 << true << "打印完毕" << true << false << "打印曲线"
        << "";
    // The printer is refused, so no file appears and no message is shown, although the document
    // name was still set.
    QTest::newRow("print dialog cancelled")
        << 1 << 1 << 0 << 119 << false << "" << false << false << "打印曲线和数据"
        << "";
    QTest::newRow("en curves") << 1 << 0 << 0 << 119 << true << "print end" << true << true << "Print curve"
                               << "";
    QTest::newRow("en data 51 records")
        << 0 << 1 << 0 << 50 << true << "Print end" << true << true << "Print data"
        << "1-2";
    QTest::newRow("en both") << 1 << 1 << 0 << 119 << true << "Print end" << true << true
                             << "Print curve and data"
                             << "";
    QTest::newRow("en data between records") << 0 << 1 << -1 << -1 << true << "No data" << false << true << ""
                                             << "";
}

void PrintQtTest::printButtonRunsTheChosenJob() {
    QFETCH(int, curve);
    QFETCH(int, data);
    QFETCH(int, fromMinute);
    QFETCH(int, toMinute);
    QFETCH(bool, printerAccepted);
    QFETCH(QString, message);
    QFETCH(bool, written);
    QFETCH(bool, english);
    QFETCH(QString, docName);
    QFETCH(QString, offered);
    SetEdition(english ? Edition::English : Edition::Chinese);
    FillSet(*set_, 120);
    // Channel 1's report statistics must stay at zero count and zero average after any run,
    // whatever the range.
    set_->channels[1].values.assign(120, InvalidSample);  // no valid sample in any range
    PrintOptions options;
    options.printCurve = curve;
    options.printData = data;
    // -1: ten to forty seconds past the first minute, between two records.
    options.printStartTime = fromMinute < 0 ? t0_ + 10 : t0_ + 60 * fromMinute;
    options.printEndTime = toMinute < 0 ? t0_ + 40 : t0_ + 60 * toMinute;
    options_ = options;
    acceptPrinter_ = printerAccepted;
    PrintCommand::Run(nullptr, *session_, view_);
    // The options dialog is always preset to the whole set, t0_ to t0_ + 7140 for 120 records, not
    // to the range the scripted answer picks.
    QCOMPARE(presets_.size(), 1);
    QCOMPARE(presets_[0].first, t0_);
    QCOMPARE(presets_[0].second, t0_ + 60 * 119);
    QCOMPARE(messages_, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(QFile::exists(printFile_), written);
    QCOMPARE(docName_, docName);
    QCOMPARE(offered_, offered);
    QCOMPARE(set_->channels[1].reportValidCount, 0);
    QCOMPARE(set_->channels[1].reportAverage, 0.0);
}

void PrintQtTest::pdfReportAppendsExtensionAndReportsFailures() {
    FillSet(*set_, 30);
    QString answer;
    SetPdfSaveDialogHook([&answer](QWidget*) { return answer; });
    // The uppercase extension does not count as .pdf, so ".pdf" is appended; report.PDF itself
    // must never be created.
    answer = dir_.filePath(QStringLiteral("report.PDF"));
    WritePdfReport(nullptr, *session_, view_);
    QVERIFY(QFile::exists(answer + ".pdf"));
    QVERIFY(!QFile::exists(answer));
    QVERIFY(messages_.isEmpty());
    QFile file(answer + ".pdf");
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The first eight bytes are the PDF header, proving a real document and not an empty file.
    QVERIFY(file.read(8).startsWith("%PDF-1.4"));

    // A folder that cannot hold the file (here a regular file in the way, which holds for root too):
    // the fixed text, then the path and the system's reason, in the skinned message box.
    QFile blocker(dir_.filePath(QStringLiteral("plain")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A path inside the regular file "plain" fails with ENOTDIR.
    answer = dir_.filePath(QStringLiteral("plain/report.pdf"));
    WritePdfReport(nullptr, *session_, view_);
    QCOMPARE(messages_, QStringList{QStringLiteral("打开文件出错!\n%1: %2").arg(answer, strerror(ENOTDIR))});

    // An empty answer stands for a cancelled dialog; no new message follows, so the list stays at
    // the one from the failure above.
    answer.clear();  // cancelled
    WritePdfReport(nullptr, *session_, view_);
    QCOMPARE(messages_.size(), 1);
}

void PrintQtTest::pdfSaveDialogAsksBeforeReplacing_data() {
    QTest::addColumn<bool>("replace");
    QTest::newRow("No keeps the file") << false;
    QTest::newRow("Yes replaces it") << true;
}

// report.PDF is saved as report.PDF.pdf: the real dialog asks about that file before replacing it.
void PrintQtTest::pdfSaveDialogAsksBeforeReplacing() {
    QFETCH(bool, replace);
    FillSet(*set_, 30);
    QTemporaryDir folder;
    const QString existing = folder.filePath(QStringLiteral("report.PDF.pdf"));
    // The dialog remembers its folder in the settings file: keep that file out of the program's folder.
    QTemporaryDir settings;
    session_->Context().settingsDirectory = (settings.path() + QLatin1Char('/')).toStdString();
    {
        QFile old(existing);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old report");
    }
    SaveDialogDriver driver;
    // The driver works the real save dialog: it types report.PDF and gives the scripted answer to
    // the replace question.
    driver.Arm(1, folder.filePath(QStringLiteral("report.PDF")),
               replace ? QMessageBox::Yes : QMessageBox::No);
    WritePdfReport(nullptr, *session_, view_);
    // Lets events still queued for the driver run before its recorded fields are read.
    QCoreApplication::processEvents();
    QVERIFY(driver.sawDialog);
    QVERIFY2(driver.question.contains(QStringLiteral("report.PDF.pdf")), qPrintable(driver.question));
    // On No the dialog stays open and nothing is saved; on Yes it closes and the file is
    // rewritten.
    QCOMPARE(driver.stayedOpen, !replace);
    QVERIFY(messages_.isEmpty());
    QFile file(existing);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Old contents "old report" do not start with the PDF header, so this tells whether the file
    // was replaced.
    QCOMPARE(file.read(8).startsWith("%PDF-1.4"), replace);
    QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("report.PDF"))));
}

namespace {
// Files may grow only to limit bytes while it lives, and a write beyond fails (EFBIG) instead of
// killing the process: a full disk, unprivileged.
class FileSizeLimit {
public:
    // Only the soft limit is lowered and the hard limit is kept, so the destructor can raise it
    // back without privileges. SIGXFSZ is ignored first, so the write that crosses the limit
    // returns an error and does not end the process.
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    sighandler_t previous_ = nullptr;
};
}  // namespace

void PrintQtTest::fullDiskKeepsTheOldFileAndSaysWhy_data() {
    QTest::addColumn<bool>("report");  // the PDF report, else printing curves and data to a PDF file
    QTest::newRow("PDF report") << true;
    QTest::newRow("print to PDF") << false;
}

// The disk fills up while the document is written: the file saved before stays as it was, no partial
// file is left, and the message says so and why instead of reporting success.
void PrintQtTest::fullDiskKeepsTheOldFileAndSaysWhy() {
    QFETCH(bool, report);
    // 2000 records make the first document larger than 8 KiB, so half its size is still a sizeable
    // limit that is reached part-way through.
    FillSet(*set_, 2000);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("full.pdf"));
    SetPdfSaveDialogHook([&path](QWidget*) { return path; });
    // The printer chooser hook writes to the same path as the report hook, so both rows save to
    // full.pdf.
    printFile_ = path;
    PrintOptions options;
    options.printCurve = 1;
    options.printData = 1;
    options.printStartTime = t0_;
    options.printEndTime = t0_ + 60 * 2000;
    options_ = options;
    auto save = [&] {
        if (report)
            WritePdfReport(nullptr, *session_, view_);
        else
            PrintCommand::Run(nullptr, *session_, view_);
    };

    save();  // a first save with room enough
    // Only printing shows a completion message; the report saves silently on success.
    QCOMPARE(messages_, report ? QStringList() : QStringList{"打印完毕"});
    QFile first(path);
    QVERIFY(first.open(QIODevice::ReadOnly));
    const QByteArray saved = first.readAll();
    first.close();
    // The disk fills up half-way through the document.
    QVERIFY2(saved.size() > 8 * 1024, qPrintable(QString::number(saved.size())));
    // For example, a 40000-byte first save gives a 20000-byte limit, so the second save of the
    // same document fails halfway.
    const rlim_t kLimit = static_cast<rlim_t>(saved.size() / 2);

    messages_.clear();
    {
        FileSizeLimit full(kLimit);
        // The limit lives only for this block, so the checks below read and list files without it.
        save();
    }
    const QString reason = QString::fromUtf8(strerror(EFBIG));
    const QString kept = QStringLiteral("写入文件失败，原有文件保留未变：") + reason;
    // The report prefixes its failure texts with "错误信息：", while the print path shows the bare
    // text.
    QCOMPARE(messages_, QStringList{report ? QStringLiteral("错误信息：") + kept : kept});
    QVERIFY(first.open(QIODevice::ReadOnly));
    QVERIFY(first.readAll() == saved);
    // Hidden files are listed too, so a temporary file left beside full.pdf would also fail the
    // check.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"full.pdf"});

    // With no file there before, nothing at all is left.
    QVERIFY(QFile::remove(path));
    messages_.clear();
    {
        FileSizeLimit full(kLimit);
        save();
    }
    // With no earlier file the message changes to say nothing was saved, and the folder must end
    // up empty.
    const QString nothing = QStringLiteral("写入文件失败，没有保存文件：") + reason;
    QCOMPARE(messages_, QStringList{report ? QStringLiteral("错误信息：") + nothing : nothing});
    QVERIFY(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A printer printing to a file that cannot be created says so and why; nothing is printed.
void PrintQtTest::printToAFileThatCannotBeCreatedSaysWhy() {
    FillSet(*set_, 30);
    QFile blocker(dir_.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The regular file "blocker" stands where a folder is needed, so creating the output fails
    // with ENOTDIR.
    printFile_ = dir_.filePath(QStringLiteral("blocker/print.pdf"));
    PrintOptions options;
    options.printCurve = 1;
    options.printStartTime = t0_;
    options.printEndTime = t0_ + 60 * 29;
    options_ = options;
    PrintCommand::Run(nullptr, *session_, view_);
    QCOMPARE(messages_,
             QStringList{QStringLiteral("创建文件失败\n%1: %2").arg(printFile_, strerror(ENOTDIR))});
    QVERIFY(!QFile::exists(printFile_));
}

void PrintQtTest::historyWindowPrintButtonReachesThePrintCommand() {
    // The bundled skin; the settings file, should anything be saved, in a folder of the test's own.
    QTemporaryDir settings;
    DeviceContext& context = session_->Context();
    // The program folder is the parent of the bundled skin folder, and skinFolder names the skin
    // folder inside it.
    context.programDirectory = QFileInfo(QStringLiteral(ZORVA_SKIN_DIR)).path().toStdString() + "/";
    context.skinFolder = "SkinConfig";
    context.settingsDirectory = (settings.path() + QLatin1Char('/')).toStdString();
    CPelnixDlg window(*session_);
    CHisdataDlg* history = window.HistoryWindow();
    QVERIFY(history);
    // The history window's own set is filled, not set_, so the button reaches the command through
    // the window's data.
    FillSet(history->DataSet(), 10);
    auto* print = history->findChild<QAbstractButton*>(QString::number(CHisdataDlg::kButtonPrint));
    QVERIFY(print);
    print->click();
    QCOMPARE(presets_.size(), 1);
    // Ten records a minute apart put the preset end at t0_ + 540.
    QCOMPARE(presets_[0].second, t0_ + 60 * 9);

    // The save button's menu entry "保存图片" writes the PDF report of the same set.
    const QString answer = dir_.filePath(QStringLiteral("picture.pdf"));
    SetPdfSaveDialogHook([&answer](QWidget*) { return answer; });
    int menus = 0;
    // The menu hook always picks the picture entry, so the save button goes on to the PDF report
    // and its save hook.
    SkinnedMenu::SetExecHook([&menus](const std::vector<SkinnedMenu::Item>&) {
        ++menus;
        return SaveHistoryCommand::kSavePicture;
    });
    auto* save = history->findChild<QAbstractButton*>(QString::number(CHisdataDlg::kButtonSave));
    QVERIFY(save);
    save->click();
    QCOMPARE(menus, 1);
    QVERIFY(messages_.isEmpty());
    QFile report(answer);
    QVERIFY(report.open(QIODevice::ReadOnly));
    QVERIFY(report.read(8).startsWith("%PDF-1.4"));
}

QTEST_MAIN(PrintQtTest)
#include "PrintQtTest.moc"
