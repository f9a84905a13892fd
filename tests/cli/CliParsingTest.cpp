/*
 * Runs the zorva-cli binary with argument strings and checks its exit code, stdout and stderr.
 * Exit code 2 marks input rejected during parsing, and 0 marks the help and version output. The
 * table-driven test matches expected fragments of each stream as substrings, and for successful
 * runs it also requires stderr to be empty. The second test checks that a valid leap day and the
 * --opt=value form get past parsing, so the run then fails with 1 because the input file is
 * missing.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/ShellRun.h"

namespace {

using CliRun = ShellRun;

// Appends the args string as written, with one space after the binary path and no quoting added,
// and runs it from the test temp directory.
CliRun RunCli(const std::string& args) {
    return RunShell(std::string(ZORVA_CLI) + " " + args, testing::TempDir());
}

// Argument lists that never reach a logger or a file: the parsing alone decides the outcome.
TEST(CliParsing, FollowsTheConventionsOfGnuTools) {
    // One row per invocation; rows that expect exit 0 must also leave stderr empty, which the loop
    // checks below.
    struct Case {
        const char* args;
        int exitCode;
        const char* stdoutHas;  // "" when nothing is expected there
        // Matched as a substring, so a row may give just a fragment such as "is not a time" when
        // the quoted input varies.
        const char* stderrHas;
    } cases[] = {
        {"", 2, "", "usage: zorva-cli COMMAND"},
        {"--help", 0, "usage: zorva-cli COMMAND", ""},
        {"--version", 0, "zorva-cli ", ""},
        {"frobnicate", 2, "", "zorva-cli: unknown command 'frobnicate'"},
        {"--frobnicate", 2, "", "zorva-cli: unrecognized option '--frobnicate'"},
        {"info --help", 0, "usage: zorva-cli info", ""},
        {"info -h", 0, "usage: zorva-cli info", ""},
        {"ports --help", 0, "usage: zorva-cli ports", ""},
        {"download --help", 0, "usage: zorva-cli download", ""},
        {"export --help", 0, "code page 936", ""},
        {"info --devcie /dev/null", 2, "",
         "zorva-cli: unrecognized option '--devcie'\nTry 'zorva-cli info --help'"},
        {"info --json=yes --device /dev/null", 2, "", "option '--json' doesn't allow an argument"},
        {"info --device", 2, "", "option '--device' requires an argument"},
        {"info --port=0", 2, "", "--port takes a number from 1 to 256"},
        {"info --port 12x", 2, "", "--port takes a number from 1 to 256"},
        {"info --device=/dev/null --edition=fr", 2, "", "--edition must be zh or en"},
        {"info", 2, "", "give --port N or --device PATH"},
        {"info extra --device /dev/null", 2, "", "info takes no file or word: 'extra'"},
        {"ports -x", 2, "", "invalid option '-x'"},
        {"download --device /dev/null", 2, "", "download needs --out"},
        {"export a.jc", 2, "", "export needs FILE.jc and --out"},
        {"export a.jc --out a.pdf", 2, "", "--out must end in .txt or .csv"},
        {"export a.jc --out - --format pdf", 2, "", "--format must be txt or csv"},
        {"export a.jc --out a.txt --encoding latin1", 2, "", "--encoding must be cp936 or utf-8"},
        {"export a.jc --out a.txt --from '2026-02-30 00:00:00'", 2, "",
         "--from: '2026-02-30 00:00:00' is not a time"},
        {"export a.jc --out a.txt --to '2026-13-01 00:00:00'", 2, "",
         "--to: '2026-13-01 00:00:00' is not a time"},
        {"export a.jc --out a.txt --to '2026-01-01 00:00'", 2, "", "is not a time"},
        {"export a.jc --out a.txt --from '2024-02-29 00:00:00x'", 2, "", "is not a time"},
        {"summary --help", 0, "usage: zorva-cli summary", ""},
        {"summary", 2, "", "summary needs one FILE.jc"},
        {"summary a.jc b.jc", 2, "", "summary needs one FILE.jc"},
        {"summary a.jc --json=1", 2, "", "option '--json' doesn't allow an argument"},
        {"summary a.jc --out a.txt", 2, "", "unrecognized option '--out'"},
        {"summary a.jc --to '2026-02-29 12:00:00'", 2, "", "--to: '2026-02-29 12:00:00' is not a time"},
        {"realtime --help", 0, "usage: zorva-cli realtime", ""},
        {"realtime --device /dev/null --count 0", 2, "", "--count takes a number from 1"},
        {"report --help", 0, "usage: zorva-cli report", ""},
        {"report a.jc --out a.pdf --edition en", 2, "", "the English edition has no PDF report"},
        {"report a.jc --out a.pdf --from '2026-02-29 00:00:00'", 2, "",
         "--from: '2026-02-29 00:00:00' is not a time"},
        {"print --help", 0, "usage: zorva-cli print", ""},
        {"configure --help", 0, "record_interval = hh:mm:ss", ""},
        {"configure --device /dev/null", 2, "", "configure needs --from FILE"},
        {"configure --device /dev/null --from x.conf --temperature kelvin", 2, "",
         "--temperature must be celsius"},
        {"clock --help", 0, "usage: zorva-cli clock", ""},
        {"temperature kelvin --device /dev/null", 2, "", "temperature takes celsius or fahrenheit"},
        {"stop extra --device /dev/null", 2, "", "stop takes no file or word: 'extra'"},
        {"print a.jc --out a.pdf", 2, "", "print needs --curves separate|combined, --data or both"},
        {"print a.jc --out a.pdf --data=1", 2, "", "option '--data' doesn't allow an argument"},
    };
    // Each row starts a fresh process, so no row depends on an earlier one.
    for (const Case& c : cases) {
        const CliRun run = RunCli(c.args);
        // On a wrong exit code the args and all of stderr are printed, which usually names the
        // option the parser rejected.
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args << "\n" << run.err;
        EXPECT_NE(run.out.find(c.stdoutHas), std::string::npos) << c.args << "\n" << run.out;
        // The date rows reject 2026-02-30 (February has no 30th), 2026-13-01 (no month 13),
        // 2026-02-29 (2026 is not a leap year), a time without seconds, and trailing text after
        // the seconds.
        EXPECT_NE(run.err.find(c.stderrHas), std::string::npos) << c.args << "\n" << run.err;
        // Help and version must write nothing to stderr, not merely contain the expected text on
        // stdout.
        if (c.exitCode == 0) {
            EXPECT_EQ(run.err, "") << c.args;
        }
    }
}

// Counterpart to the date rows: 2024-02-29 is a real leap day.
TEST(CliParsing, AcceptsALeapDayAndTheEqualsForm) {
    // A valid leap day gets past the parsing and fails only on the missing file (exit 1, not 2).
    const CliRun run = RunCli("export /nonexistent/a.jc --out=" + testing::TempDir() +
                              "/a.txt --from='2024-02-29 00:00:00'");
    // Exit 1, not 2, shows that parsing accepted both --out= and --from= and that the failure came
    // later, when the file was opened.
    EXPECT_EQ(run.exitCode, 1) << run.err;
}

}  // namespace
