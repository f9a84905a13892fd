/*
 * Runs a private PostgreSQL cluster by calling the installed server programs as child processes.
 * Start picks the highest-numbered server folder under /usr/lib/postgresql that has an executable
 * initdb, makes a temporary folder (handed to the postgres user when running as root), runs initdb
 * into its data subfolder, then StartServer. StartServer runs pg_ctl with the socket in that same
 * folder. Psql and CreateDatabase reach the server through psql over that socket. Run does the
 * fork, the optional change of user and the capture of output for every one of these steps. The
 * destructor stops a running server and removes the folder.
 */
#include "support/PgServer.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace {

// The newest installed server's programs (/usr/lib/postgresql/N/bin), or "".
std::string ServerPrograms() {
    // A name that does not start with digits reads as version 0. A folder only counts when its bin
    // holds an executable initdb, and a higher number replaces an earlier pick.
    std::string best;
    int bestVersion = -1;
    if (DIR* d = opendir("/usr/lib/postgresql")) {
        while (const dirent* e = readdir(d)) {
            const int version = std::atoi(e->d_name);
            const std::string bin = std::string("/usr/lib/postgresql/") + e->d_name + "/bin";
            if (version > bestVersion && access((bin + "/initdb").c_str(), X_OK) == 0) {
                bestVersion = version;
                best = bin;
            }
        }
        closedir(d);
    }
    return best;
}

// Runs argv (as user when given), its standard output and error in *out; true on exit status 0.
bool Run(const std::vector<std::string>& argv, const passwd* user, std::string* out) {
    int pipeFd[2];
    // The dup2 copies made in the child lose close-on-exec, so the program keeps stdout and stderr
    // on the pipe while the original pipe ends close at exec.
    if (pipe2(pipeFd, O_CLOEXEC) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(pipeFd[1], STDOUT_FILENO);
        dup2(pipeFd[1], STDERR_FILENO);
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0) dup2(devNull, STDIN_FILENO);
        // Groups are set before the user id, because once the user id is dropped the process can
        // no longer change them. Any failure exits with 126, so Run returns false.
        if (user && (setgid(user->pw_gid) != 0 || setgroups(0, nullptr) != 0 || setuid(user->pw_uid) != 0))
            _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execv does no PATH search, so argv[0] must be a full path, as in bin_ + "/initdb" or
        // "/bin/cat".
        execv(args[0], args.data());
        _exit(127);
    }
    // The parent closes its write end so that read returns 0 once every writer is gone. If it
    // stayed open, the loop below would wait forever.
    close(pipeFd[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    // Reading is retried after a signal interruption and stops at end of file or on any other
    // error.
    while ((n = read(pipeFd[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) text.append(buffer, static_cast<size_t>(n));
    close(pipeFd[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (out) *out = text;
    // Only a normal exit with status 0 counts as success; death by a signal is a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const passwd* ServerUser() {
    // Only a root process switches user. Otherwise the programs run as the current user. A missing
    // postgres account gives null.
    return geteuid() == 0 ? getpwnam("postgres") : nullptr;
}

}  // namespace

PgServer::~PgServer() {
    if (running_) StopServer();
    // Removal takes an error_code, so a failure to delete is ignored and does not throw from the
    // destructor.
    if (!folder_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
}

bool PgServer::RunAsServerUser(const std::vector<std::string>& args, std::string* out) const {
    return Run(args, ServerUser(), out);
}

bool PgServer::Start(std::string* why) {
    bin_ = ServerPrograms();
    if (bin_.empty()) {
        *why = "no PostgreSQL server under /usr/lib/postgresql (Debian package postgresql)";
        return false;
    }
    if (geteuid() == 0 && ServerUser() == nullptr) {
        *why = "running as root and there is no postgres user to run the server as";
        return false;
    }
    char pattern[] = "/tmp/zorva-pg-XXXXXX";  // short: a socket's path has a limit of 107 bytes
    if (!mkdtemp(pattern)) {
        *why = "no temporary folder";
        return false;
    }
    // The folder is recorded before any later step can fail, so the destructor removes it even
    // after a failed start.
    folder_ = pattern;
    if (const passwd* user = ServerUser()) {
        // The server, running as postgres, must own the folder to create its data, log and socket
        // there.
        if (chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0) {
            *why = "cannot hand the folder to the postgres user";
            return false;
        }
    }
    std::string out;
    // Makes the cluster with superuser zorva, trust authentication, UTF8 and the C locale. It
    // skips the sync to disk at the end.
    if (!RunAsServerUser({bin_ + "/initdb", "-D", folder_ + "/data", "-U", "zorva", "--auth=trust", "-E",
                          "UTF8", "--locale=C", "--no-sync"},
                         &out)) {
        *why = "initdb failed: " + out;
        return false;
    }
    if (!StartServer()) {
        std::string log;
        // The log pg_ctl was told to write explains a failed start. It is read with cat as the
        // current user and passed back in *why.
        Run({"/bin/cat", folder_ + "/log"}, nullptr, &log);
        *why = "the server did not start: " + log;
        return false;
    }
    return true;
}

bool PgServer::StartServer() {
    // fsync off: the tests look at what the server keeps, not at what a power cut leaves.
    running_ = RunAsServerUser({bin_ + "/pg_ctl", "-D", folder_ + "/data", "-l", folder_ + "/log", "-w", "-o",
                                "-c listen_addresses='' -c unix_socket_directories=" + folder_ +
                                    " -c fsync=off -c max_connections=60",
                                "start"});
    // running_ follows pg_ctl's exit status; -w makes pg_ctl wait until the server accepts
    // connections. The server's options turn TCP off and put the socket in the folder.
    return running_;
}

bool PgServer::StopServer() {
    const bool ok = RunAsServerUser({bin_ + "/pg_ctl", "-D", folder_ + "/data", "-w", "-m", "fast", "stop"});
    // running_ is cleared only on success, so the destructor tries again to stop a server whose
    // stop failed.
    if (ok) running_ = false;
    return ok;
}

std::string PgServer::Url(const std::string& database, const std::string& user) const {
    return "postgresql://" + user + "@/" + database + "?host=" + folder_;
}

bool PgServer::Psql(const std::string& database, const std::string& sql, std::string* out,
                    const std::string& user) const {
    // -X skips any psqlrc file, -A and -t print bare unaligned rows, and ON_ERROR_STOP turns a
    // failing statement into a non-zero exit, so the call returns false. psql runs as the current
    // user; the user argument only picks the role.
    return Run({bin_ + "/psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", folder_, "-U", user,
                "-d", database, "-c", sql},
               nullptr, out);
}

bool PgServer::CreateDatabase(const std::string& name) const {
    // Connects to the postgres database that initdb creates. The name goes into the SQL unquoted,
    // so PostgreSQL folds it to lower case.
    return Psql("postgres", "CREATE DATABASE " + name);
}
