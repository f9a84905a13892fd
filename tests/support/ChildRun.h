#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <new>
#include <string>

// How a body run by RunInChild ended.
struct ChildOutcome {
    bool exited = false;  // returned (or called exit); code holds its result
    int code = -1;
    int signal = 0;  // killed by this signal: SIGALRM when it overran its time

    bool Returned(int expected) const { return exited && code == expected; }
    std::string Describe() const {
        if (exited) return "exited with " + std::to_string(code);
        return signal == SIGALRM ? std::string("still running at its deadline")
                                 : "killed by signal " + std::to_string(signal);
    }
};

// Exit codes of a body that did not return normally.
inline constexpr int kChildOutOfMemory = 120;
inline constexpr int kChildThrew = 121;

// Runs body in a forked child, so that a body that blocks for ever or grabs all memory cannot take the
// test process with it. The child is killed after seconds; with extraAddressSpace > 0 it may map only
// that many bytes beyond what it maps at the start (relative, so that a sanitizer's reserved shadow
// does not count). The child's result is body's return value.
inline ChildOutcome RunInChild(const std::function<int()>& body, unsigned seconds,
                               int64_t extraAddressSpace = 0) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return {};
    if (child == 0) {
        ::alarm(seconds);
        if (extraAddressSpace > 0) {
            std::ifstream status("/proc/self/status");
            int64_t mappedKb = 0;
            for (std::string word; status >> word;)
                if (word == "VmSize:" && status >> mappedKb) break;
            const rlim_t limit = static_cast<rlim_t>(mappedKb * 1024 + extraAddressSpace);
            const rlimit cap{limit, limit};
            if (mappedKb == 0 || ::setrlimit(RLIMIT_AS, &cap) != 0) ::_exit(kChildThrew);
        }
        int code = kChildThrew;
        try {
            code = body();
        } catch (const std::bad_alloc&) {
            code = kChildOutOfMemory;
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    pid_t waited;
    while ((waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited != child) return {};
    ChildOutcome outcome;
    outcome.exited = WIFEXITED(status);
    outcome.code = outcome.exited ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return outcome;
}
