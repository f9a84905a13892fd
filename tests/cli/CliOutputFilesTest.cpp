// zorva-cli's output files: where they go (links, names, standard output), what may never be
// overwritten, what a full disk or an interrupted command leaves behind.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/history/HistoryDataSet.h"
#include "core/history/RecordFile.h"
#include "core/model/CodePage.h"
#include "core/model/DateTimeField.h"
#include "core/model/DeviceContext.h"
#include "core/model/DeviceParameters.h"
#include "core/model/Edition.h"
#include "support/EmulatorProcess.h"
#include "support/FileText.h"
#include "support/SampleHistory.h"
#include "support/ShellRun.h"
#include "support/TimeZoneScope.h"

namespace {

// zorva-cli started with fork and exec, for what a shell line cannot set up: a file-size limit, a
// pipe on standard output, a signal at a chosen moment.
class CliChild {
public:
    struct Setup {
        rlim_t fileSizeLimit = RLIM_INFINITY;
        std::string tmpdir;       // TMPDIR of the child, when not empty
        bool stdoutPipe = false;  // standard output into a pipe the test reads (or not)
        std::string stdoutFile;   // else into this file ("" : /dev/null)
    };

    CliChild(const std::vector<std::string>& args, const Setup& setup, const std::string& errFile)
        : errFile_(errFile) {
        int pipeEnds[2] = {-1, -1};
        if (setup.stdoutPipe && pipe(pipeEnds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            if (setup.stdoutPipe) {
                dup2(pipeEnds[1], STDOUT_FILENO);
                close(pipeEnds[0]);
                close(pipeEnds[1]);
            } else {
                const std::string out = setup.stdoutFile.empty() ? "/dev/null" : setup.stdoutFile;
                const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                dup2(fd, STDOUT_FILENO);
            }
            const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, STDERR_FILENO);
            if (!setup.tmpdir.empty()) setenv("TMPDIR", setup.tmpdir.c_str(), 1);
            if (setup.fileSizeLimit != RLIM_INFINITY) {
                // A full disk sends no signal: the write just fails.
                signal(SIGXFSZ, SIG_IGN);
                rlimit limit{setup.fileSizeLimit, setup.fileSizeLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            std::vector<char*> argv{const_cast<char*>(ZORVA_CLI)};
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(ZORVA_CLI, argv.data());
            _exit(127);
        }
        if (setup.stdoutPipe) {
            close(pipeEnds[1]);
            out_ = pipeEnds[0];
        }
    }
    ~CliChild() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        CloseOut();
    }

    pid_t Pid() const { return pid_; }
    int Out() const { return out_; }
    void CloseOut() {
        if (out_ >= 0) close(out_);
        out_ = -1;
    }
    // The wait status.
    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }
    std::string Err() const { return ReadFileText(errFile_); }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string errFile_;
};

class CliOutputFilesTest : public ::testing::Test {
protected:
    TimeZoneScope zone_{"Asia/Shanghai"};
    void SetUp() override {
        char pattern[] = "/tmp/zorva-cli-files-XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override {
        emulator_.stop();
        SetEdition(Edition::Chinese);
        ASSERT_EQ(std::system(("chmod -R u+rwx '" + dir_ + "' && rm -rf '" + dir_ + "'").c_str()), 0);
    }

    ShellRun Cli(const std::vector<std::string>& args) { return RunShell(ShellWords(ZORVA_CLI, args), dir_); }

    // A record file of n records one minute apart from 2015-03-01 12:00:00 on device channels 1 and 3,
    // with the clock stepped back by two hours at record stepBack (when > 0).
    std::string WriteRecordFile(const std::string& name, int n, const char* serial = "ZV001234",
                                int stepBack = 0) {
        const int64_t t0 = LocalToEpoch(2015, 3, 1, 12, 0, 0);
        SampleHistory sample;
        sample.channels = {{0, ChannelConfig{1, 1, 1, 300, -100, 800, -400}},
                           {2, ChannelConfig{2, 4, 0, 900, 100, 1000, 0}}};
        sample.records = n;
        sample.time = [t0, stepBack](int i) {
            return t0 + 60 * int64_t{i} - (stepBack > 0 && i >= stepBack ? 7200 : 0);
        };
        sample.value = [](int k, int i) { return k == 0 ? -20.0 + (i % 100) * 0.5 : 40.0 + i % 11; };
        if (stepBack > 0) sample.breakPoints = {stepBack};
        sample.intervalSeconds = 60;
        sample.serial = std::string(serial, 8);
        DeviceParameters history;
        HistoryDataSet set;
        sample.Build(history, set);
        const std::string path = dir_ + "/" + name;
        EXPECT_EQ(RecordFile::Save(path, set, history), RecordFileStatus::Ok);
        return path;
    }

    // Names in the folder starting with '.', other than "." and "..": temporary files left behind.
    static std::vector<std::string> HiddenNames(const std::string& folder) {
        std::vector<std::string> names;
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                if (name != "." && name != ".." && name[0] == '.') names.push_back(name);
            }
            closedir(d);
        }
        return names;
    }
    static std::vector<std::string> AllNames(const std::string& folder) {
        std::vector<std::string> names;
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            closedir(d);
        }
        return names;
    }

    std::string dir_;
    EmulatorProcess emulator_;
};

// "export a.jc --out a.jc" replaced the record file with its own export. The output may not be the
// input under any name: itself, a hard link, a symbolic link; for every command reading a file.
TEST_F(CliOutputFilesTest, OutputThatIsTheInputIsRefusedBeforeAnythingIsWritten) {
    const std::string file = WriteRecordFile("history.jc", 30);
    const std::string original = ReadFileText(file);
    ASSERT_EQ(link(file.c_str(), (dir_ + "/hard.jc").c_str()), 0);
    ASSERT_EQ(symlink("history.jc", (dir_ + "/alias.csv").c_str()), 0);
    ASSERT_EQ(symlink("history.jc", (dir_ + "/alias.pdf").c_str()), 0);
    const std::vector<std::vector<std::string>> cases = {
        {"export", file, "--out", file, "--format", "csv"},
        {"export", file, "--out", dir_ + "/hard.jc", "--format", "txt"},
        {"export", dir_ + "/hard.jc", "--out", file, "--format", "csv"},
        {"export", file, "--out", dir_ + "/alias.csv"},
        {"report", file, "--out", dir_ + "/alias.pdf"},
        {"print", file, "--out", dir_ + "/alias.pdf", "--data"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " --out " + args[3]);
        const ShellRun run = Cli(args);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find("is the input file"), std::string::npos) << run.err;
        EXPECT_EQ(ReadFileText(file), original);
        EXPECT_EQ(HiddenNames(dir_), std::vector<std::string>{});
    }
    struct stat st {};
    ASSERT_EQ(lstat((dir_ + "/alias.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// Where the output goes: through a symbolic link to its target, under a name of up to 255 bytes, with
// an extension in any case, and as text when standard output has no extension to tell.
TEST_F(CliOutputFilesTest, OutputNamesLinksAndStandardOutput) {
    const std::string file = WriteRecordFile("history.jc", 30);

    // A link, relative or through a second link, is written through; the links stay links.
    ASSERT_EQ(mkdir((dir_ + "/real").c_str(), 0755), 0);
    ASSERT_EQ(symlink("real/target.csv", (dir_ + "/link.csv").c_str()), 0);
    ASSERT_EQ(symlink("link.csv", (dir_ + "/link2.csv").c_str()), 0);
    ASSERT_EQ(symlink("real/new.txt", (dir_ + "/dangling.txt").c_str()), 0);
    for (const char* out : {"link.csv", "link2.csv", "dangling.txt"}) {
        SCOPED_TRACE(out);
        const ShellRun run = Cli({"export", file, "--out", dir_ + "/" + out});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        struct stat st {};
        ASSERT_EQ(lstat((dir_ + "/" + out).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
    }
    EXPECT_NE(DecodeCp936(ReadFileText(dir_ + "/real/target.csv")).find("设备号：,ZV001234"),
              std::string::npos);
    EXPECT_NE(DecodeCp936(ReadFileText(dir_ + "/real/new.txt")).find("设备号：ZV001234\t"),
              std::string::npos);
    ASSERT_EQ(symlink("loop-b.csv", (dir_ + "/loop-a.csv").c_str()), 0);
    ASSERT_EQ(symlink("loop-a.csv", (dir_ + "/loop-b.csv").c_str()), 0);
    const ShellRun loop = Cli({"export", file, "--out", dir_ + "/loop-a.csv"});
    EXPECT_EQ(loop.exitCode, 1);
    EXPECT_NE(loop.err.find(std::strerror(ELOOP)), std::string::npos) << loop.err;

    // Names up to the folder's limit of 255 bytes.
    for (size_t length : {247u, 248u, 251u}) {
        const std::string name = std::string(length, 'n') + ".csv";
        const ShellRun run = Cli({"export", file, "--out", dir_ + "/" + name});
        EXPECT_EQ(run.exitCode, 0) << name.size() << " " << run.err;
        EXPECT_EQ(access((dir_ + "/" + name).c_str(), F_OK), 0) << name.size();
    }

    // Standard output without --format: the text export.
    const ShellRun piped = Cli({"export", file, "--out", "-"});
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    const std::vector<std::string> lines = CrLfLines(DecodeCp936(piped.out));
    ASSERT_EQ(lines.size(), 5u + 30u);
    EXPECT_EQ(lines[1].rfind("设备号：ZV001234\t数据条数：30\t", 0), 0u) << lines[1];
    EXPECT_EQ(HiddenNames(dir_), std::vector<std::string>{});
}

// CSV fields from the logger: a separator or a quote is quoted, a leading '=' gets a '.
TEST_F(CliOutputFilesTest, LoggerTextCannotShiftColumnsOrRunAsAFormula) {
    const std::string file = WriteRecordFile("hostile.jc", 5, "=1+2,\"XY");
    const ShellRun run = Cli({"export", file, "--out", dir_ + "/hostile.csv"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = CrLfLines(DecodeCp936(ReadFileText(dir_ + "/hostile.csv")));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind("设备号：,\"'=1+2,\"\"XY\",数据条数：,5,", 0), 0u) << lines[1];
}

// A full disk (here a file-size limit, which fails the write the same way) keeps the file that was
// there, names the reason and leaves no temporary file: every output, the UTF-8 export and PDFs too.
TEST_F(CliOutputFilesTest, FailedWriteKeepsTheExistingFileAndSaysWhy) {
    const std::string file = WriteRecordFile("history.jc", 400);
    struct Case {
        std::vector<std::string> args;
        std::string out;
        rlim_t limit;
    } cases[] = {
        {{"export", file, "--out", dir_ + "/out.txt"}, "out.txt", 4096},
        {{"export", file, "--out", dir_ + "/out.csv"}, "out.csv", 4096},
        // The code-page export fits the limit, its UTF-8 form (three bytes a Chinese character) does not.
        {{"export", file, "--out", dir_ + "/out-utf8.csv", "--encoding", "utf-8"}, "out-utf8.csv", 0},
        {{"report", file, "--out", dir_ + "/out.pdf"}, "out.pdf", 4096},
        {{"print", file, "--out", dir_ + "/print.pdf", "--data"}, "print.pdf", 4096},
    };
    // The limit of the UTF-8 case: between the two sizes of the export.
    ASSERT_EQ(Cli({"export", file, "--out", dir_ + "/probe.csv"}).exitCode, 0);
    ASSERT_EQ(Cli({"export", file, "--out", dir_ + "/probe-utf8.csv", "--encoding", "utf-8"}).exitCode, 0);
    const size_t cp936Size = ReadFileText(dir_ + "/probe.csv").size();
    const size_t utf8ExportSize = ReadFileText(dir_ + "/probe-utf8.csv").size();
    ASSERT_LT(cp936Size + 100, utf8ExportSize);
    cases[2].limit = (cp936Size + utf8ExportSize) / 2;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        const std::string out = dir_ + "/" + c.out;
        WriteFileText(out, "the old file");
        CliChild cli(c.args, {c.limit, "", false, ""}, dir_ + "/err.txt");
        const int status = cli.Wait();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_NE(cli.Err().find(std::strerror(EFBIG)), std::string::npos) << cli.Err();
        EXPECT_EQ(ReadFileText(out), "the old file");
        EXPECT_EQ(HiddenNames(dir_), std::vector<std::string>{});
    }
}

// An interrupted export leaves no temporary file: SIGTERM while the file is written, SIGTERM and a
// closed pipe (`| head`) while it is copied to standard output.
TEST_F(CliOutputFilesTest, InterruptedExportLeavesNoTemporaryFile) {
    const std::string tmp = dir_ + "/tmp";
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    const std::string file = WriteRecordFile("big.jc", 1500000);

    // Standard output that nobody reads: the copy blocks with its file in TMPDIR.
    for (int signal : {SIGTERM, SIGPIPE}) {
        SCOPED_TRACE(strsignal(signal));
        CliChild cli({"export", file, "--out", "-", "--format", "csv"}, {RLIM_INFINITY, tmp, true, ""},
                     dir_ + "/err.txt");
        pollfd readable{cli.Out(), POLLIN, 0};
        ASSERT_EQ(poll(&readable, 1, 60000), 1) << "no output";
        ASSERT_EQ(AllNames(tmp).size(), 1u);
        if (signal == SIGTERM)
            kill(cli.Pid(), SIGTERM);
        else
            cli.CloseOut();  // as head does once it has its lines
        const int status = cli.Wait();
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(AllNames(tmp), std::vector<std::string>{});
    }

    // SIGTERM while the export file is being written beside the old one.
    const std::string out = dir_ + "/big.csv";
    WriteFileText(out, "the old file");
    CliChild cli({"export", file, "--out", out}, {}, dir_ + "/err.txt");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (HiddenNames(dir_).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_FALSE(HiddenNames(dir_).empty()) << "the export never started its file";
    kill(cli.Pid(), SIGTERM);
    const int status = cli.Wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << "the export ended before the signal: " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(HiddenNames(dir_), std::vector<std::string>{});
    EXPECT_EQ(ReadFileText(out), "the old file");
}

// Without a range, print takes the whole history, even one whose clock stepped back so that its
// last record is older than its first.
TEST_F(CliOutputFilesTest, PrintWithoutRangeTakesAHistoryWhoseClockSteppedBack) {
    const std::string file = WriteRecordFile("stepped.jc", 120, "ZV001234", 100);
    const ShellRun run = Cli({"print", file, "--out", dir_ + "/stepped.pdf", "--data"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "打印完毕\n");
    const ShellRun text = RunShell("pdftotext '" + dir_ + "/stepped.pdf' -", dir_);
    ASSERT_EQ(text.exitCode, 0);
    // Three pages of 50, 50 and 20 records: the first and the last record are there.
    EXPECT_NE(text.out.find("2015-03-01 12:00:00"), std::string::npos);
    EXPECT_NE(text.out.find("2015-03-01 11:59:00"), std::string::npos);  // record 119, after the step
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\f'), 3);

    // A range given the wrong way round is still refused.
    const ShellRun reversed = Cli({"print", file, "--out", dir_ + "/r.pdf", "--data", "--from",
                                   "2015-03-01 13:00:00", "--to", "2015-03-01 12:00:00"});
    EXPECT_EQ(reversed.exitCode, 2);
    EXPECT_NE(reversed.err.find("起始时间不能大于结束时间"), std::string::npos) << reversed.err;
}

// Device and folder are checked before anything is sent: an empty --device, a folder that takes no
// file (with the reason, before the connect).
TEST_F(CliOutputFilesTest, DownloadChecksDeviceAndFolderFirst) {
    const ShellRun empty = Cli({"download", "--device", "", "--out", dir_ + "/x.jc"});
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_NE(empty.err.find("--device needs the path"), std::string::npos) << empty.err;
    EXPECT_EQ(empty.err.find("COM256"), std::string::npos) << empty.err;

    const ShellRun missing = Cli({"download", "--device", "/nonexistent/tty", "--out", dir_ + "/no/x.jc"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find(dir_ + "/no: no file can be written there: " + std::strerror(ENOENT)),
              std::string::npos)
        << missing.err;
    EXPECT_EQ(missing.err.find("/nonexistent/tty"), std::string::npos) << "connected first: " << missing.err;

    // A read-only folder; root writes anywhere, so it runs as another user then.
    const bool root = geteuid() == 0;
    if (root && access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "root without setpriv";
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    const std::string readOnly = dir_ + "/ro";
    ASSERT_EQ(mkdir(readOnly.c_str(), 0555), 0);
    const std::string prefix = root ? "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const ShellRun denied = RunShell(
        prefix +
            ShellWords(ZORVA_CLI, {"download", "--device", "/nonexistent/tty", "--out", readOnly + "/x.jc"}),
        dir_);
    EXPECT_EQ(denied.exitCode, 1);
    EXPECT_NE(denied.err.find(readOnly + ": no file can be written there: " + std::strerror(EACCES)),
              std::string::npos)
        << denied.err;
    EXPECT_EQ(denied.err.find("/nonexistent/tty"), std::string::npos) << denied.err;
}

// A logger with no records writes no file: an existing good file stays, the exit is non-zero.
TEST_F(CliOutputFilesTest, DownloadOfNoRecordsWritesNothing) {
    const std::string good = WriteRecordFile("good.jc", 30);
    const std::string bytes = ReadFileText(good);
    for (const std::vector<std::string>& logger :
         {std::vector<std::string>{"--records", "0"}, {"--records", "10", "--pages-empty"}}) {
        SCOPED_TRACE(logger.back());
        ASSERT_TRUE(emulator_.start(logger));
        const ShellRun run = Cli({"download", "--device", emulator_.linkPath(), "--out", good});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("the logger holds no records"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(ReadFileText(good), bytes);
        EXPECT_EQ(HiddenNames(dir_), std::vector<std::string>{});
    }
}

// Records beyond the capacity are said on stderr; an upper-case ".JC" is kept as the extension;
// a record file that does not fit the disk keeps the old one and says why.
TEST_F(CliOutputFilesTest, DownloadNamesCapacityAndFullDisk) {
    ASSERT_TRUE(emulator_.start({"--records", "150", "--capacity", "100", "--plain-history"}));
    const ShellRun run = Cli({"download", "--device", emulator_.linkPath(), "--out", dir_ + "/upper.JC"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, dir_ + "/upper.JC\t100\n");
    EXPECT_NE(run.err.find("the logger sent 50 records beyond its storage capacity of 100; only the first "
                           "100 are kept"),
              std::string::npos)
        << run.err;
    HistoryDataSet set;
    DeviceParameters history;
    EXPECT_EQ(RecordFile::Load(dir_ + "/upper.JC", set, history), RecordFileStatus::Ok);
    EXPECT_EQ(set.recordCount, 100);
    EXPECT_NE(access((dir_ + "/upper.JC.jc").c_str(), F_OK), 0);

    const std::string out = dir_ + "/full.jc";
    WriteFileText(out, "the old file");
    CliChild cli({"download", "--device", emulator_.linkPath(), "--out", out}, {1024, "", false, ""},
                 dir_ + "/err.txt");
    const int status = cli.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(cli.Err().find(std::string("原有文件保留未变：") + std::strerror(EFBIG)), std::string::npos)
        << cli.Err();
    EXPECT_EQ(ReadFileText(out), "the old file");
    std::vector<std::string> hidden = HiddenNames(dir_);
    EXPECT_EQ(hidden, std::vector<std::string>{});
}

}  // namespace
