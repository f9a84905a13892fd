#pragma once

#include <string>
#include <vector>

// A PostgreSQL server of the test's own: a cluster made by initdb in a temporary folder, listening on
// a Unix socket in that folder and on no TCP port, stopped and removed when the object goes. The server
// refuses to run as root, so a test run as root starts it as the "postgres" user that Debian's package
// makes. The cluster's superuser is "zorva", trusted on the socket (nothing else can reach it).
class PgServer {
public:
    PgServer() = default;
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // Makes the cluster and starts the server; false (and *why) when it cannot, for instance when the
    // server's programs are not installed.
    bool Start(std::string* why);
    // Stops the server (a fast shutdown: connections are cut) and starts it again on the same cluster.
    bool StopServer();
    bool StartServer();

    const std::string& Folder() const { return folder_; }
    // The archive location of a database on this server, as a user types it.
    std::string Url(const std::string& database, const std::string& user = "zorva") const;
    // Runs SQL through psql as user on database; its output (unaligned, tuples only) in *out.
    bool Psql(const std::string& database, const std::string& sql, std::string* out = nullptr,
              const std::string& user = "zorva") const;
    bool CreateDatabase(const std::string& name) const;

private:
    // Runs a program of the server's, as the server's user; its output in *out.
    bool RunAsServerUser(const std::vector<std::string>& args, std::string* out = nullptr) const;
    std::string bin_;
    std::string folder_;
    bool running_ = false;
};
