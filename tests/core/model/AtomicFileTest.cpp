#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/model/AtomicFile.h"
#include "support/FileText.h"

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zorva-atomic-XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0); }

    // Writes text through an AtomicFile; the errno of the failure, 0 when committed.
    static int Save(const std::string& path, const std::string& text) {
        AtomicFile file(path);
        if (file.Fd() < 0) return file.Error();
        file.Write(text.data(), text.size());
        return file.Commit() ? 0 : file.Error();
    }

    std::vector<std::string> Names(const std::string& folder = "") const {
        std::vector<std::string> names;
        if (DIR* d = opendir((folder.empty() ? dir_ : folder).c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    bool IsLink(const std::string& path) const {
        struct stat st {};
        return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    }

    std::string dir_;
};

// A link is written through to the file it finally names; the link stays a link.
TEST_F(AtomicFileTest, WritesThroughSymbolicLinks) {
    ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0755), 0);
    WriteFileText(dir_ + "/sub/target", "old");
    ASSERT_EQ(symlink("sub/target", (dir_ + "/relative").c_str()), 0);
    ASSERT_EQ(symlink((dir_ + "/sub/target").c_str(), (dir_ + "/absolute").c_str()), 0);
    ASSERT_EQ(symlink("relative", (dir_ + "/chain").c_str()), 0);
    ASSERT_EQ(symlink("target", (dir_ + "/sub/inner").c_str()), 0);  // relative to its own folder
    for (const char* link : {"relative", "absolute", "chain", "sub/inner"}) {
        SCOPED_TRACE(link);
        EXPECT_EQ(AtomicFile::ResolveLinks(dir_ + "/" + link), dir_ + "/sub/target");
        ASSERT_EQ(Save(dir_ + "/" + link, link), 0);
        EXPECT_EQ(ReadFileText(dir_ + "/sub/target"), link);
        EXPECT_TRUE(IsLink(dir_ + "/" + link));
    }
    // A link to a file not yet there creates that file.
    ASSERT_EQ(symlink("sub/new", (dir_ + "/dangling").c_str()), 0);
    ASSERT_EQ(Save(dir_ + "/dangling", "new"), 0);
    EXPECT_EQ(ReadFileText(dir_ + "/sub/new"), "new");
    EXPECT_TRUE(IsLink(dir_ + "/dangling"));

    // A loop of links is refused and leaves the links alone.
    ASSERT_EQ(symlink("loop-b", (dir_ + "/loop-a").c_str()), 0);
    ASSERT_EQ(symlink("loop-a", (dir_ + "/loop-b").c_str()), 0);
    EXPECT_EQ(Save(dir_ + "/loop-a", "x"), ELOOP);
    EXPECT_TRUE(IsLink(dir_ + "/loop-a"));
    EXPECT_TRUE(IsLink(dir_ + "/loop-b"));
    EXPECT_EQ(Names(dir_ + "/sub"), (std::vector<std::string>{"inner", "new", "target"}));
}

// Every name the folder takes can be written: the temporary name is short whatever the target's.
TEST_F(AtomicFileTest, NamesUpToTheFoldersLimit) {
    for (size_t length : {1u, 200u, 248u, 255u}) {
        const std::string name(length, 'n');
        EXPECT_EQ(Save(dir_ + "/" + name, "x"), 0) << length;
        EXPECT_EQ(ReadFileText(dir_ + "/" + name), "x") << length;
        std::remove((dir_ + "/" + name).c_str());
    }
    EXPECT_EQ(Save(dir_ + "/" + std::string(256, 'n'), "x"), ENAMETOOLONG);
    EXPECT_EQ(Names(), std::vector<std::string>{});
}

// The replaced file's mode is kept, a read-only one included; the writer may reopen the temporary
// file by name until the commit (as the PDF writers do).
TEST_F(AtomicFileTest, KeepsTheModeAndLetsTheWriterOpenByName) {
    const std::string path = dir_ + "/readonly";
    WriteFileText(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    {
        AtomicFile file(path);
        ASSERT_GE(file.Fd(), 0);
        EXPECT_TRUE(file.TargetExisted());
        struct stat st {};
        ASSERT_EQ(stat(file.TemporaryPath().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IWUSR, S_IWUSR);
        WriteFileText(file.TemporaryPath(), "by name");
        ASSERT_TRUE(file.Commit());
    }
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(ReadFileText(path), "by name");
}

// A write that fails part-way (a file-size limit, like a full disk) keeps the old file and says why.
TEST_F(AtomicFileTest, FailedWriteKeepsTheTargetAndNamesTheCause) {
    const std::string path = dir_ + "/kept";
    WriteFileText(path, "the old file");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    bool wrote = true, committed = true;
    int error = 0;
    {
        AtomicFile file(path);
        const std::string block(3000, 'x');
        wrote = file.Write(block.data(), block.size()) && file.Write(block.data(), block.size());
        committed = file.Commit();
        error = file.Error();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(wrote);
    EXPECT_FALSE(committed);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(ReadFileText(path), "the old file");
    EXPECT_EQ(Names(), std::vector<std::string>{"kept"});
}

// A process ended by a signal while it writes leaves no temporary file, nor the folders and files it
// listed; it still dies of that signal. A signal the process ignores stays ignored.
TEST_F(AtomicFileTest, SignalsRemoveTheTemporaryFilesAndStillEndTheProcess) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGQUIT}) {
        SCOPED_TRACE(strsignal(sig));
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            const int ignored = sig == SIGHUP ? SIGINT : SIGHUP;  // as nohup leaves it
            signal(ignored, SIG_IGN);
            AtomicFile::RemoveTemporariesOnSignals();
            const std::string folder = dir_ + "/private";
            mkdir(folder.c_str(), 0700);
            AtomicFile::Track(folder, true);
            WriteFileText(folder + "/output", "x");
            AtomicFile::Track(folder + "/output", false);
            AtomicFile file(dir_ + "/target");
            file.Write("partial", 7);
            raise(ignored);  // ignored before the handlers came: still ignored
            if (write(ready[1], "r", 1) != 1) _exit(3);
            for (;;) pause();
        }
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        EXPECT_EQ(Names().size(), 2u);  // the private folder and the temporary file
        kill(child, sig);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(Names(), std::vector<std::string>{});
    }
}

}  // namespace
