// One table of inputs through both ways of configuring a logger: zorva-cli configure with a key
// file, and the wizard with its pages filled in as a user fills them. Both must accept, ask about
// and refuse the same inputs with the same messages, and write the same bytes to the emulator.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QtTest>
#include <fstream>
#include <map>

#include "core/device/Commands.h"
#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "session/LoggerSession.h"
#include "support/EmulatorProcess.h"
#include "support/RequestLog.h"
#include "support/ShellRun.h"
#include "ui/config/CDevConfigDlg.h"
#include "ui/skin/ShowMessage.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Key = std::pair<std::string, std::string>;

// Each outcome decides which checks the test runs: the command line's exit code and standard
// error, and then whether the wizard takes the keys, asks once, refuses or writes.
enum class Outcome {
    Written,       // both write it without a word
    Asked,         // the wizard asks (Yes writes), zorva-cli refuses unless --force (which writes)
    Refused,       // both refuse it with the same message, nothing written
    NotEnterable,  // the wizard's controls cannot hold it; zorva-cli refuses the file
};

// One row of the table, run once through zorva-cli and once through the wizard with the same keys,
// edition and emulator options.
struct RuleCase {
    // Also serves as the row name of the data-driven test.
    const char* name;
    Edition edition;
    std::vector<Key> keys;  // in the order a user sets them, page by page
    Outcome outcome;
    std::string message = "";                // Refused and Asked: what both say
    std::vector<std::string> emulator = {};  // extra emulator options
    Bytes names = {};                        // when given: the 60 bytes of the names step
};

// The write steps whose bytes must agree (the clock carries the moment of sending).
const uint8_t kCompared[] = {0x11, 0x20, 0x16, 0x21, 0x14, 0x15, 0x1F, 0x23};

// Builds the expected 60-byte payload: zero-filled, user name from byte 0 and title from byte 30,
// each expected to fit its 30 bytes.
Bytes NameField(const std::string& user, const std::string& title) {
    Bytes field(60, 0);
    // std::copy goes by the string's size, so an embedded NUL (as in the nine-byte title built
    // with an explicit length) is copied and not treated as the end.
    std::copy(user.begin(), user.end(), field.begin());
    std::copy(title.begin(), title.end(), field.begin() + 30);
    return field;
}

// The user half of every expected names payload in the table, since no case with names sets
// user_name.
const std::string kDefaultUser =
    "\xBB\xB7\xBE\xB3\xBC\xE0\xB2\xE2\xCA\xB5\xD1\xE9\xCA\xD2";  // 环境监测实验室
const std::string kWarehouse = "Warehouse B \x96 climate";       // in CP1252

// Rebuilt on each call; the test keeps only a row's index and fetches the case from here again.
std::vector<RuleCase> Cases() {
    const Edition zh = Edition::Chinese, en = Edition::English;
    // Fifteen CJK characters take two bytes each in code page 936, so 30 bytes, exactly the limit;
    // one more character gives the 32 bytes of the refused case.
    const std::string fifteen = "一二三四五六七八九十一二三四五";
    return {
        // Names: an untouched one goes back byte for byte, a typed one must fit field and code page.
        {"untouched long title, English edition",
         en,
         {},
         Outcome::Written,
         "",
         {"--set", "device.title_hex=57 61 72 65 68 6F 75 73 65 20 42 20 96 20 63 6C 69 6D 61 74 65"},
         NameField(kDefaultUser, kWarehouse)},
        {"untouched title with blanks, a byte the code page lacks and bytes after its end",
         zh,
         {},
         Outcome::Written,
         "",
         {"--set", "device.title_hex=4C 61 62 FF 20 20 00 58 59"},
         NameField(kDefaultUser, std::string("Lab\xFF  \0XY", 9))},
        {"title outside code page 1252",
         en,
         {{"title", "Lab 温度 Ω"}},
         Outcome::Refused,
         "Title: the character \"温\" (U+6E29) is not in the logger's code page 1252 and cannot be stored"},
        {"the same title in code page 936",
         zh,
         {{"title", "Lab 温度 Ω"}},
         Outcome::Written,
         "",
         {},
         NameField(kDefaultUser, "Lab \xCE\xC2\xB6\xC8 \xA6\xB8")},
        {"title of 30 bytes", zh, {{"title", fifteen}}, Outcome::Written},
        {"title of 32 bytes",
         zh,
         {{"title", fifteen + "六"}},
         Outcome::Refused,
         "标题太长：在记录仪的代码页中占32字节，最多30字节"},
        {"user name of 30 bytes", en, {{"user_name", std::string(30, 'u')}}, Outcome::Written},
        {"user name of 31 bytes",
         en,
         {{"user_name", std::string(31, 'u')}},
         Outcome::Refused,
         "User name is too long: 31 bytes in the logger's code page, at most 30"},
        {"user name outside code page 936",
         zh,
         {{"user_name", "Lab 😀"}},
         Outcome::Refused,
         "用户名中的字符“😀”（U+1F600）不在记录仪的代码页936中，无法保存"},
        // Intervals and refresh modes.
        {"fast refresh, 1 s",
         zh,
         {{"display_refresh", "fast"}, {"record_interval", "00:00:01"}},
         Outcome::Written},
        {"interval 0",
         zh,
         {{"display_refresh", "fast"}, {"record_interval", "00:00:00"}},
         Outcome::Refused,
         "记录间隔应大于0"},
        {"interval 0, English",
         en,
         {{"display_refresh", "fast"}, {"record_interval", "00:00:00"}},
         Outcome::Refused,
         "Recording interval should be greater than zero"},
        {"synchronous refresh, 9 s",
         zh,
         {{"display_refresh", "sync"}, {"record_interval", "00:00:09"}},
         Outcome::Refused,
         "“显示刷新”为记录同步时记录间隔不能小于10秒"},
        {"synchronous refresh, 10 s",
         zh,
         {{"display_refresh", "sync"}, {"record_interval", "00:00:10"}},
         Outcome::Written},
        {"longest interval", zh, {{"record_interval", "23:59:59"}}, Outcome::Written},
        {"interval of a day", zh, {{"record_interval", "24:00:00"}}, Outcome::NotEnterable},
        // Record modes, dates and stop counts.
        {"manual recording", zh, {{"record_mode", "manual"}}, Outcome::Written},
        {"last times the date byte holds",
         zh,
         {{"record_mode", "auto"},
          {"start_mode", "timed"},
          {"start_time", "2207-12-31 23:59:58"},
          {"stop_mode", "timed"},
          {"stop_time", "2207-12-31 23:59:59"}},
         Outcome::Written},
        {"start after the date byte",
         zh,
         {{"record_mode", "auto"}, {"start_mode", "timed"}, {"start_time", "2208-01-01 00:00:00"}},
         Outcome::NotEnterable},
        {"start before the date byte",
         zh,
         {{"record_mode", "auto"}, {"start_mode", "timed"}, {"start_time", "1999-12-31 23:59:59"}},
         Outcome::NotEnterable},
        {"no such day",
         zh,
         {{"record_mode", "auto"}, {"start_mode", "timed"}, {"start_time", "2026-02-30 08:00:00"}},
         Outcome::NotEnterable},
        {"timed stop before the timed start",
         zh,
         {{"record_mode", "auto"},
          {"start_mode", "timed"},
          {"start_time", "2026-06-01 08:00:00"},
          {"stop_mode", "timed"},
          {"stop_time", "2026-06-01 07:59:59"}},
         Outcome::Asked,
         "停止时间2026-06-01 07:59:59不晚于启动时间2026-06-01 08:00:00：记录时长为零"},
        {"timed stop at the timed start, English",
         en,
         {{"record_mode", "auto"},
          {"start_mode", "timed"},
          {"start_time", "2026-06-01 08:00:00"},
          {"stop_mode", "timed"},
          {"stop_time", "2026-06-01 08:00:00"}},
         Outcome::Asked,
         "The stop time 2026-06-01 08:00:00 is not after the start time 2026-06-01 08:00:00: the recording "
         "would last no time at all"},
        {"stop count 0",
         zh,
         {{"record_mode", "auto"}, {"stop_mode", "count"}, {"stop_count", "0"}},
         Outcome::Asked,
         "停止次数为0：记录仪记录一条后即停止"},
        {"stop count 65535",
         zh,
         {{"record_mode", "auto"}, {"stop_mode", "count"}, {"stop_count", "65535"}},
         Outcome::Written},
        {"stop count 65536",
         zh,
         {{"record_mode", "auto"}, {"stop_mode", "count"}, {"stop_count", "65536"}},
         Outcome::Refused,
         "停止次数不能超过65535"},
        {"negative stop count",
         zh,
         {{"record_mode", "auto"}, {"stop_mode", "count"}, {"stop_count", "-1"}},
         Outcome::NotEnterable},
        {"a count beyond 16 bits left behind by another stop mode",
         zh,
         {{"record_mode", "auto"},
          {"stop_mode", "count"},
          {"stop_count", "70000"},
          {"stop_mode", "memory-full"}},
         Outcome::Written},
        // Alarm limits: the channel's range, and the 16-bit tenths the logger holds.
        {"limits at the channel's range", zh, {{"alarm.1", "on, -40, 125"}}, Outcome::Written},
        {"limit beyond the channel's range",
         zh,
         {{"alarm.1", "on, -10, 200"}},
         Outcome::Asked,
         "通道1的报警限值200.0超出该通道的量程（-40.0至125.0）"},
        {"limit beyond the channel's range, English",
         en,
         {{"alarm.1", "on, -10, 200"}},
         Outcome::Asked,
         "Channel1: the alarm limit 200.0 lies outside the channel's range (-40.0 to 125.0)"},
        {"disabled alarm beyond the range", zh, {{"alarm.4", "off, 0, 200"}}, Outcome::Written},
        {"limits at the 16-bit ends",
         zh,
         {{"alarm.1", "on, -3276.8, 3276.7"}},
         Outcome::Asked,
         "通道1的报警限值3276.7超出该通道的量程（-40.0至125.0）"},
        {"upper limit beyond 16 bits", zh, {{"alarm.1", "on, -10, 3276.8"}}, Outcome::NotEnterable},
        {"lower limit beyond 16 bits", zh, {{"alarm.1", "on, -3276.9, 10"}}, Outcome::NotEnterable},
        {"a fraction beyond 16 bits", zh, {{"alarm.1", "on, -10, 3276.75"}}, Outcome::NotEnterable},
        {"lower above upper", zh, {{"alarm.2", "on, 30, 20"}}, Outcome::Refused, "通道2报警下限不能大于上限"},
        {"a channel the logger does not enable", zh, {{"alarm.3", "on, 1, 2"}}, Outcome::NotEnterable},
    };
}

// Maps a key to the wizard page holding its control: names on 1, refresh and interval on 2, alarms
// on 4, and anything else (modes, times, counts) on 3.
int PageOf(const std::string& key) {
    if (key == "user_name" || key == "title") return 1;
    if (key == "display_refresh" || key == "record_interval") return 2;
    // rfind with position 0 is a prefix test, so "alarm.1" through "alarm.4" all match.
    if (key.rfind("alarm.", 0) == 0) return 4;
    return 3;
}

// Parses fixed positions HH:MM:SS with no checks, e.g. "00:00:09" gives 0, 0, 9; "24:00:00" gives
// an invalid QTime that Enter then rejects.
QTime ClockOf(const std::string& text) {
    return QTime(std::stoi(text.substr(0, 2)), std::stoi(text.substr(3, 2)), std::stoi(text.substr(6, 2)));
}

template <typename T>
T* Control(QWidget* dialog, const QString& id) {
    // qFatal aborts the whole run when a control id is not found, so a changed id fails loudly
    // instead of through a null pointer.
    T* control = dialog->findChild<T*>(id);
    if (!control) qFatal("no control %s", qPrintable(id));
    return control;
}

// Types keys into a line edit as a user does, so that its validator has its say.
QString Type(QLineEdit* edit, const QString& keys) {
    // Focus and a full selection make the typed keys replace the old text rather than append to
    // it.
    edit->setFocus();
    edit->selectAll();
    // Each key goes through the edit's validator; if it drops a character, the returned text
    // differs from the keys and the caller reports the value as not enterable.
    QTest::keyClicks(edit, keys);
    return edit->text();
}

// Puts one key's value into the wizard's controls; false when they do not take it as given.
bool Enter(QWidget* wizard, const Key& key) {
    const QString value = QString::fromStdString(key.second);
    const std::string& name = key.first;
    if (name == "user_name" || name == "title") {
        auto* edit = Control<QLineEdit>(wizard, name == "title" ? "1002" : "1001");
        // Set in one go like a paste; the comparison below catches any change the edit makes to
        // the text.
        edit->setText(value);  // pasted
        return edit->text() == value;
    }
    // Each list is in the combo's index order, so a value's position is the index to select, e.g.
    // stop_mode "count" is index 3.
    const std::map<std::string, std::pair<const char*, QStringList>> combos = {
        {"display_refresh", {"1003", {"fast", "sync"}}},
        {"record_mode", {"1006", {"manual", "auto"}}},
        {"start_mode", {"1007", {"immediate", "timed"}}},
        {"stop_mode", {"1010", {"memory-full", "timed", "fifo", "count"}}},
    };
    if (auto it = combos.find(name); it != combos.end()) {
        auto* combo = Control<QComboBox>(wizard, it->second.first);
        combo->setCurrentIndex(int(it->second.second.indexOf(value)));
        // Succeeds only when the combo keeps the index that was set.
        return combo->currentIndex() == it->second.second.indexOf(value);
    }
    if (name == "record_interval") {
        auto* picker = Control<QTimeEdit>(wizard, "1004");
        // The picker is set from the parsed clock and then compared; an invalid clock such as
        // 24:00:00 fails the isValid check even if the picker's time happens to match.
        picker->setTime(ClockOf(key.second));
        return picker->time() == ClockOf(key.second) && ClockOf(key.second).isValid();
    }
    // Dates are "YYYY-MM-DD HH:MM:SS": year, month and day are read from fixed positions and the
    // clock from position 11 onward.
    if (name == "start_time" || name == "stop_time") {
        const bool start = name == "start_time";
        auto* date = Control<QDateEdit>(wizard, start ? "1095" : "1097");
        auto* time = Control<QTimeEdit>(wizard, start ? "1096" : "1098");
        const QDate wanted(std::stoi(key.second.substr(0, 4)), std::stoi(key.second.substr(5, 2)),
                           std::stoi(key.second.substr(8, 2)));
        date->setDate(wanted);
        time->setTime(ClockOf(key.second.substr(11)));
        // "2026-02-30" gives an invalid QDate; a valid date the edit does not hold as given, such
        // as 2208-01-01, fails the date() comparison instead.
        return wanted.isValid() && date->date() == wanted && time->time() == ClockOf(key.second.substr(11));
    }
    // Typed key by key so the line edit's validator decides, e.g. whether "-1" survives.
    if (name == "stop_count") return Type(Control<QLineEdit>(wizard, "1037"), value) == value;
    // alarm.N = on|off, LOWER, UPPER
    const int row = std::stoi(name.substr(6)) - 1;
    // "on, -10, 200" splits into "on", " -10" and " 200", each trimmed before use.
    const QStringList parts = value.split(QLatin1Char(','));
    auto* box = Control<QCheckBox>(wizard, QString::number(1013 + 3 * row));
    // A disabled checkbox marks a channel the logger does not enable, so the value cannot be
    // entered at all.
    if (!box->isEnabled()) return false;
    box->setChecked(parts[0].trimmed() == QLatin1String("on"));
    const QString lower = parts[1].trimmed(), upper = parts[2].trimmed();
    // The upper edit is only typed into when the lower one kept its text, since && stops at the
    // first failure.
    return Type(Control<QLineEdit>(wizard, QString::number(1012 + 3 * row)), lower) == lower &&
           Type(Control<QLineEdit>(wizard, QString::number(1011 + 3 * row)), upper) == upper;
}

// Collects the logged payloads of the compared write steps, keyed by command; commands with no
// payload get no entry, so a run that wrote nothing yields an empty map.
std::map<uint8_t, std::vector<Bytes>> WrittenSteps(const std::string& log) {
    std::map<uint8_t, std::vector<Bytes>> steps;
    for (uint8_t command : kCompared) {
        auto payloads = LoggedPayloads(log, command);
        if (!payloads.empty()) steps[command] = payloads;
    }
    return steps;
}

}  // namespace

// One test function driven by the table; the hooks set up in initTestCase send messages and yes/no
// questions here instead of opening boxes.
class ConfigRulesQtTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Every text shown through the message hook during a wizard run.
    QStringList messages_;
    // Every question asked through the yes/no hook; answer_ is what the hook returns.
    QStringList questions_;
    bool answer_ = false;
    EmulatorProcess logger_;
    std::string log_;

    // All files of the run live in the temporary directory, which is removed with the test object.
    std::string Path(const char* name) const { return dir_.path().toStdString() + "/" + name; }

    // Restarts the emulator and deletes the old log first, so the log holds only this run's
    // requests; the case's own emulator options come before the log option.
    bool StartLogger(const RuleCase& c) {
        logger_.stop();
        std::remove(log_.c_str());
        std::vector<std::string> options = c.emulator;
        options.insert(options.end(), {"--request-log", log_});
        return logger_.start(options);
    }

    // zorva-cli configure with the case's keys as its file: exit code, standard error, and the write
    // steps the logger received (an empty map when nothing was written).
    ShellRun RunCli(const RuleCase& c, bool force, std::map<uint8_t, std::vector<Bytes>>& written) {
        // A fresh emulator per run also means a forced second run starts from the same logger
        // state as the first.
        if (!StartLogger(c)) qFatal("emulator did not start");
        std::ofstream file(Path("keys.txt"));
        // Keys go out as "key = value" lines in table order, repeats included, so a later
        // stop_mode line follows the earlier one just as the wizard receives them.
        for (const Key& key : c.keys) file << key.first << " = " << key.second << "\n";
        file.close();
        std::vector<std::string> args{"configure",
                                      "--device",
                                      logger_.linkPath(),
                                      "--from",
                                      Path("keys.txt"),
                                      "--edition",
                                      c.edition == Edition::Chinese ? "zh" : "en",
                                      "--settings",
                                      Path("settings.ini")};
        if (force) args.push_back("--force");
        // Runs in the temporary directory against the emulator's device link and the empty
        // settings file made in initTestCase.
        const ShellRun run = RunShell(ShellWords(ZORVA_CLI, args), dir_.path().toStdString());
        // Filled even when the run refused, so the caller can check that nothing was written.
        written = WrittenSteps(log_);
        return run;
    }

private slots:
    // Hooks are installed once for all rows; each row clears what they collected before the wizard
    // part.
    void initTestCase() {
        SetShowMessageHook([this](const QString& text) { messages_ << text; });
        SetAskYesNoHook([this](const QString& text) {
            questions_ << text;
            return answer_;
        });
        log_ = Path("requests.log");
        // Creates an empty settings file so --settings names a file that exists.
        std::ofstream(Path("settings.ini")) << "";
    }
    // Clears both hooks and restores the Chinese edition so later tests see the defaults.
    void cleanupTestCase() {
        SetShowMessageHook({});
        SetAskYesNoHook({});
        SetEdition(Edition::Chinese);
    }

    // Each row carries only the case's index; the test rebuilds the case from Cases().
    void bothWaysTakeTheSameInputs_data() {
        QTest::addColumn<int>("index");
        const auto cases = Cases();
        for (size_t i = 0; i < cases.size(); ++i) QTest::newRow(cases[i].name) << int(i);
    }
    void bothWaysTakeTheSameInputs() {
        QFETCH(int, index);
        const RuleCase c = Cases()[size_t(index)];
        // The edition is set before the session is constructed, since the session takes its sizing
        // from the current edition.
        SetEdition(c.edition);
        LoggerSession session;  // its context sized for the case's edition

        // The command line.
        std::map<uint8_t, std::vector<Bytes>> byCli;
        // Every non-Written outcome must exit with code 2, write nothing and name the case's
        // message on standard error.
        ShellRun cli = RunCli(c, false, byCli);
        if (c.outcome == Outcome::Written) {
            QVERIFY2(cli.exitCode == 0, cli.err.c_str());
            QCOMPARE(cli.err, std::string());
        } else {
            QCOMPARE(cli.exitCode, 2);
            QVERIFY2(byCli.empty(), "zorva-cli wrote although it refused");
            QVERIFY2(cli.err.find(c.message) != std::string::npos, cli.err.c_str());
        }
        if (c.outcome == Outcome::Asked) {
            // The forced run replaces byCli, so the later comparison is against what --force
            // wrote; the message is still reported even though it writes.
            cli = RunCli(c, true, byCli);
            QVERIFY2(cli.exitCode == 0, cli.err.c_str());
            QVERIFY2(cli.err.find(c.message) != std::string::npos, cli.err.c_str());  // still named
        }

        // The wizard, filled in page by page.
        QVERIFY(StartLogger(c));
        logger_.attachToContext(session.Context(), 3);
        // A single retry keeps a failing exchange short.
        session.Context().retryCount = 1;
        DeviceParameters block;
        // The wizard is built from the block read from the emulator, so both paths start from the
        // same logger state.
        QVERIFY(ReadDeviceState(session.Link(), block));
        block.RebuildEnabledChannels();
        // Deleted after the read, so the empty-log checks and the comparison below see only the
        // wizard's requests.
        std::remove(log_.c_str());
        messages_.clear();
        questions_.clear();
        answer_ = false;
        CDevConfigDlg wizard(session, block);
        wizard.show();
        auto* next = Control<QPushButton>(&wizard, QStringLiteral("1039"));
        bool entered = true;
        for (const Key& key : c.keys) {
            while (wizard.CurrentPage() < PageOf(key.first)) next->click();
            // Once one key fails, later keys are not entered; the outcome only records that the
            // input did not fit the controls.
            entered = entered && Enter(&wizard, key);
        }
        QCOMPARE(entered, c.outcome != Outcome::NotEnterable);
        // A value the controls cannot hold ends the row here; Finish is never pressed.
        if (!entered) return;
        while (wizard.CurrentPage() < 4) next->click();
        // The spy is attached before Finish so the write's signal cannot be missed.
        QSignalSpy done(&wizard, &CDevConfigDlg::writeFinished);
        next->click();  // Finish
        // A refusal must show exactly the case's message, ask nothing, start no write and send no
        // request.
        if (c.outcome == Outcome::Refused) {
            QCOMPARE(messages_, QStringList{QString::fromStdString(c.message)});
            QVERIFY(questions_.isEmpty());
            QVERIFY(!wizard.Writing());
            QVERIFY(ReadRequestLog(log_).empty());
            return;
        }
        // The first Finish is answered No: the question must name the message and nothing may be
        // sent; then the hook says Yes and Finish is pressed again.
        if (c.outcome == Outcome::Asked) {
            QCOMPARE(questions_.size(), 1);
            QVERIFY2(questions_[0].contains(QString::fromStdString(c.message)), qPrintable(questions_[0]));
            QVERIFY(!wizard.Writing());  // No: nothing is sent, the wizard stays on page 4
            QCOMPARE(wizard.CurrentPage(), 4);
            QVERIFY(ReadRequestLog(log_).empty());
            answer_ = true;
            next->click();
        }
        // A written case, or an asked one after Yes, shows no message before the write ends.
        QVERIFY(messages_.isEmpty());
        // Waits up to 20 seconds for writeFinished; its first argument must be kWriteOk.
        QVERIFY(done.wait(20000));
        QCOMPARE(done.at(0).at(0).toInt(), int(kWriteOk));

        // The same bytes, whichever way they went.
        const auto byWizard = WrittenSteps(log_);
        // All eight compared steps must appear in the wizard's log, and the whole map must equal
        // the command line's byte for byte.
        QCOMPARE(byWizard.size(), std::size(kCompared));
        QVERIFY(byWizard == byCli);
        // Only cases that give names check the payload logged for 0x11 against the expected 60
        // bytes.
        if (!c.names.empty()) QCOMPARE(byWizard.at(0x11).at(0), c.names);
    }
};

// The moc include below is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ConfigRulesQtTest)
#include "ConfigRulesQtTest.moc"
