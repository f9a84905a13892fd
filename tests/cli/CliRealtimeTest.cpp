#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "support/EmulatorProcess.h"

namespace {

// zorva-cli as a child process with stdout and stderr on pipes.
class CliProcess {
public:
    explicit CliProcess(const std::vector<std::string>& args) {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            std::vector<char*> argv{const_cast<char*>(ZORVA_CLI)};
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(ZORVA_CLI, argv.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~CliProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
        if (err_ >= 0) close(err_);
    }

    // Reads stdout until it holds n lines or timeoutMs pass; the lines read so far.
    std::vector<std::string> ReadLines(size_t n, int timeoutMs) {
        while (Lines().size() < n && Drain(out_, stdout_, timeoutMs)) {
        }
        return Lines();
    }
    void Interrupt() { kill(pid_, SIGINT); }
    // Waits for the exit and collects the rest of both streams; the exit code or -1.
    int Wait() {
        while (Drain(out_, stdout_, 60000)) {
        }
        while (Drain(err_, stderr_, 1000)) {
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t at; (at = stdout_.find('\n', start)) != std::string::npos; start = at + 1)
            lines.push_back(stdout_.substr(start, at - start));
        return lines;
    }
    const std::string& Err() const { return stderr_; }

private:
    // One read of whatever arrives within timeoutMs; false at the end of the stream or on time-out.
    static bool Drain(int fd, std::string& into, int timeoutMs) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        into.append(buffer, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    std::string stdout_, stderr_;
};

// Poll time, then the three channels of the emulator's default mask, then the record count.
bool MatchLine(const std::string& line, const std::string& value, std::smatch& m) {
    const std::regex format("(\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2})\\t" + value + "\\t" + value + "\\t" +
                            value + "\\t(\\d+)");
    return std::regex_match(line, m, format);
}

TEST(CliRealtime, ThreePollsPrintTimeValuesAndTheGrowingRecordCountInBothEditions) {
    // A live logger stores a record every second, so the count moves between the polls.
    EmulatorProcess logger;
    ASSERT_TRUE(logger.start({"--live", "--interval", "1"}));
    for (const char* edition : {"zh", "en"}) {
        CliProcess cli({"realtime", "--device", logger.linkPath(), "--count", "3", "--interval", "1",
                        "--edition", edition});
        ASSERT_EQ(cli.Wait(), 0) << cli.Err();
        EXPECT_EQ(cli.Err(), "");
        const std::vector<std::string> lines = cli.Lines();
        ASSERT_EQ(lines.size(), 3u);
        std::vector<long> counts;
        for (const std::string& line : lines) {
            std::smatch m;
            ASSERT_TRUE(MatchLine(line, "-?\\d+\\.\\d", m)) << line;
            counts.push_back(std::stol(m[2].str()));
        }
        EXPECT_LT(counts.front(), counts.back()) << edition;
    }
}

TEST(CliRealtime, FailedPollsPrintErrSayTheLoggerIsSilentAndFailWhenNoneWasAnswered) {
    EmulatorProcess logger;
    ASSERT_TRUE(logger.start({"--no-reply-to", "05"}));
    const struct {
        const char* edition;
        const char* error;
    } cases[] = {{"zh", "ERR"}, {"en", "ERROR"}};
    for (const auto& c : cases) {
        CliProcess cli({"realtime", "--device", logger.linkPath(), "--count", "1", "--edition", c.edition});
        EXPECT_EQ(cli.Wait(), 1) << cli.Err();
        EXPECT_EQ(cli.Err(), "zorva-cli: the logger does not answer\nzorva-cli: no poll was answered\n");
        ASSERT_EQ(cli.Lines().size(), 1u);
        std::smatch m;
        const std::string line = cli.Lines()[0];
        ASSERT_TRUE(MatchLine(line, c.error, m)) << line;
        EXPECT_EQ(m[2].str(), "1500");
    }
}

TEST(CliRealtime, ALoggerThatAnswersAgainIsSaidOnceAndTheRunSucceeds) {
    EmulatorProcess logger;
    // The first poll goes unanswered through all its tries; the later ones are answered.
    ASSERT_TRUE(logger.start({"--no-reply-to", "05:3"}));
    CliProcess cli({"realtime", "--device", logger.linkPath(), "--count", "3", "--interval", "1"});
    EXPECT_EQ(cli.Wait(), 0) << cli.Err();
    EXPECT_EQ(cli.Err(), "zorva-cli: the logger does not answer\nzorva-cli: the logger answers again\n");
    ASSERT_EQ(cli.Lines().size(), 3u);
    std::smatch m;
    EXPECT_TRUE(MatchLine(cli.Lines()[0], "ERR", m)) << cli.Lines()[0];
    EXPECT_TRUE(MatchLine(cli.Lines()[2], "-?\\d+\\.\\d", m)) << cli.Lines()[2];
}

TEST(CliRealtime, CtrlCEndsWith130AfterTheLineOfThePoll) {
    EmulatorProcess logger;
    ASSERT_TRUE(logger.start());
    CliProcess cli({"realtime", "--device", logger.linkPath(), "--interval", "60"});
    ASSERT_EQ(cli.ReadLines(1, 10000).size(), 1u);  // printed at once, not at the end
    cli.Interrupt();
    EXPECT_EQ(cli.Wait(), 130);
    EXPECT_EQ(cli.Lines().size(), 1u);
}

TEST(CliRealtime, CtrlCDuringTheConnectEndsWith130WithoutAPoll) {
    EmulatorProcess logger;
    // The device information is answered only on the third try: the connect takes a while.
    ASSERT_TRUE(logger.start({"--no-reply-to", "06:2"}));
    CliProcess cli({"realtime", "--device", logger.linkPath(), "--interval", "60"});
    usleep(300 * 1000);  // well inside the connect, which takes about two seconds
    cli.Interrupt();
    EXPECT_EQ(cli.Wait(), 130);
    EXPECT_TRUE(cli.Lines().empty());
}

TEST(CliRealtime, ConnectFailureAndBadArguments) {
    CliProcess missing({"realtime", "--device", "/nonexistent/ttyZorva", "--edition", "en"});
    EXPECT_EQ(missing.Wait(), 1);
    EXPECT_EQ(missing.Err(),
              "Connecting device fails, check the communication situation\n"
              "zorva-cli: /nonexistent/ttyZorva: no such device (not plugged in, or a wrong path)\n");
    EXPECT_TRUE(missing.Lines().empty());
    for (const std::vector<std::string>& args : {std::vector<std::string>{"realtime"},
                                                 {"realtime", "--device", "/dev/null", "--count", "0"},
                                                 {"realtime", "--device", "/dev/null", "--interval", "x"},
                                                 {"realtime", "--device"}}) {
        CliProcess cli(args);
        EXPECT_EQ(cli.Wait(), 2) << args.back();
    }
}

}  // namespace
