/*
 * Carries out the two archive subcommands that work on a lab server. RunArchiveInit checks
 * --archive-url and the role name, opens the server's archive, and prints the grant statements
 * ProgramRoleGrants returns for that role under SQL comments that give the schema version.
 * RunArchiveSync opens the local archive and the server, has SyncToServer send what the server
 * lacks, and prints the counts whether or not the run finished. Both are called from
 * RunArchiveCommand after it has created the QCoreApplication.
 */
#include "ArchiveServerCommands.h"

#include <cstdio>
#include <optional>
#include <string>

#include "CliArchive.h"
#include "CliOptions.h"
#include "JsonWriter.h"
#include "store/ArchiveStore.h"
#include "store/ArchiveSync.h"
#include "store/ServerGrants.h"

namespace {

// The role IT makes for the workstations when --role does not name another.
constexpr char kDefaultRole[] = "zorva_program";

int Failed(const ArchiveStatus& status) {
    CliError(status.message.toStdString());
    return kExitFailure;
}

bool Print(const std::string& text) {
    if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
        CliError("cannot write to standard output");
        return false;
    }
    return true;
}

}  // namespace

// The URL and role are checked before any connection, so a missing URL or a role such as
// "Lab-Role" is a usage error; only then is the server opened, and a failure there gives the
// failure status.
int RunArchiveInit(const CliOptions& options) {
    std::optional<ArchiveLocation> server;
    if (!ReadServerLocation(options, &server)) return kExitUsage;
    if (!server) {
        CliError("archive init needs --archive-url postgresql://...");
        return kExitUsage;
    }
    const QString role = QString::fromStdString(options.Value("--role").value_or(kDefaultRole));
    if (!IsPlainRoleName(role)) {
        CliError("--role: '" + role.toStdString() +
                 "' is no plain role name (lower-case letters, digits and _, not starting with a digit)");
        return kExitUsage;
    }
    ArchiveStore store;
    if (const ArchiveStatus s = store.Open(*server); !s.Ok()) return Failed(s);
    const ServerGrants grants = ProgramRoleGrants(*server, role);
    if (!grants.status.Ok()) return Failed(grants.status);
    // SQL comments around the statements: the output can go to psql as it is.
    std::string out = "-- The archive " + server->Display().toStdString() + " holds schema version " +
                      std::to_string(store.Version()) + ".\n-- Run as its owner to let the role " +
                      role.toStdString() + " read it and append to it:\n";
    // The statements are printed one per line, in the order ProgramRoleGrants returns them.
    for (const QString& statement : grants.statements) out += statement.toStdString() + "\n";
    return Print(out) ? kExitOk : kExitFailure;
}

int RunArchiveSync(const CliOptions& options) {
    std::optional<ArchiveLocation> server;
    if (!ReadServerLocation(options, &server)) return kExitUsage;
    if (!server) {
        CliError("archive sync needs --archive-url postgresql://...");
        return kExitUsage;
    }
    ArchiveLocation location;
    // The local archive comes from --archive or its default, the same rule the other subcommands
    // use.
    if (!ReadArchiveLocation(options, &location)) return kExitUsage;
    ArchiveStore local, remote;
    if (const ArchiveStatus s = local.Open(location); !s.Ok()) return Failed(s);
    if (const ArchiveStatus s = remote.Open(*server); !s.Ok()) return Failed(s);
    const SyncOutcome outcome = SyncToServer(local, remote);
    std::string out;
    if (options.Has("--json")) {
        JsonWriter json;
        json.BeginObject();
        // complete is false when the sync stopped part-way, and the counts still report what was
        // sent before that.
        json.Bool("complete", outcome.status.Ok());
        json.Number("recordings_sent", outcome.recordingsSent);
        json.Number("entries_sent", outcome.entriesSent);
        json.Number("already_there", outcome.alreadyThere);
        json.Number("pending", outcome.pending);
        if (outcome.status.Ok())
            json.Null("error");
        else
            json.String("error", outcome.status.message.toStdString());
        json.EndObject();
        out = json.Text();
    } else {
        out = SyncSummary(outcome) + "\n";
    }
    // What was sent stays sent: the counts are printed either way, the reason it stopped on stderr.
    if (!Print(out)) return kExitFailure;
    if (outcome.status.Ok()) return kExitOk;
    // The pending count tells how many audit entries remain for a later sync.
    CliError(outcome.status.message.toStdString() + " (" + std::to_string(outcome.pending) +
             " audit entries not sent yet)");
    return kExitFailure;
}
