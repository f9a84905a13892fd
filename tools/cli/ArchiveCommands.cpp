/*
 * Runs the archive subcommands of the command-line tool. RunArchiveCommand looks the subcommand up
 * in kSubcommands to check its operand count, reads that subcommand's own options through
 * ReadOptions, and validates the id, --out and --mark. It then settles whether the archive is the
 * local one or the server from --archive-url. Only after that does it create the QCoreApplication.
 * Init and sync go to the server commands, and every other subcommand opens one ArchiveStore and
 * runs List, Show, Import, Verify, Audit, export or review. Each of these builds tab-separated
 * text or JSON, writes it through Print and returns the exit status the help text lists.
 */
#include "ArchiveCommands.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "ArchiveServerCommands.h"
#include "CliArchive.h"
#include "CliOptions.h"
#include "JsonWriter.h"
#include "core/model/DateTimeField.h"
#include "store/ArchiveStore.h"

namespace {

// verify found something that does not match: not a failure to run, but a script must tell it apart.
constexpr int kExitMismatch = 3;

// Printed when the subcommand position holds --help or -h, and passed to FinishOptions.
const char kArchiveHelp[] =
    "usage: zorva-cli archive SUBCOMMAND [--archive PATH | --archive-url URL] [--edition zh|en] [options]\n"
    "\n"
    "The archive of downloaded and imported recordings and its audit trail, as the window keeps them.\n"
    "  list [--json] [--logger SERIAL] [--from T] [--to T] [--text S] [--reviewed | --unreviewed]\n"
    "                              one line per recording: id, model, serial, first and last time,\n"
    "                              records, review mark (- for none), \"deleted\" for a deleted one\n"
    "  show ID [--json]            everything the archive holds about a recording but its bytes\n"
    "  import FILE.jc... [--json]  store record files as they are; a file already there is not doubled\n"
    "  export ID --out FILE.jc     write a recording's bytes exactly as they were stored\n"
    "  verify [--json]             recompute every recording's SHA-256 and the audit chain; print each\n"
    "                              mismatch\n"
    "  review ID --mark reviewed|approved [--comment TEXT]\n"
    "                              mark a recording, bound to its SHA-256, in the audit trail\n"
    "  audit [--json] [--logger SERIAL] [--from T] [--to T] [--text S] [--action NAME]\n"
    "                              the audit trail, one line per entry\n"
    "  init --archive-url URL [--role NAME]\n"
    "                              make or migrate the archive's schema on a lab server, print its\n"
    "                              version and the GRANT statements that let the program's role NAME\n"
    "                              (default zorva_program) read and append, and nothing more\n"
    "  sync [--archive PATH] --archive-url URL [--json]\n"
    "                              send the archive's recordings and audit entries the server has not\n"
    "                              received yet; prints what was sent and what was already there\n"
    "\n"
    "--archive PATH names the archive (a file, or postgresql://... for a server); by default\n"
    "$XDG_DATA_HOME/zorva-record/archive.sqlite, created on first use. --archive-url URL names a lab\n"
    "server's archive (postgresql://[user[:password]@][host][:port]/database[?host=/socket/folder]):\n"
    "list, show, export, verify and audit then run on the server alone, and sync sends to it; the\n"
    "password comes from ~/.pgpass or URL and no message shows it. --edition zh|en chooses the\n"
    "messages and the record files import accepts (default zh). Times T are \"YYYY-MM-DD hh:mm:ss\"\n"
    "in local time; list keeps the recordings with records between them, audit the entries made\n"
    "between them. --text matches any part of the logger, summary, file or user (list) or of the\n"
    "user, action, values and reason (audit), in any case. --json prints JSON with stable keys; see\n"
    "zorva-cli(1).\n"
    "Exit status: 0 success, 1 the archive or a file cannot be read or written or holds no such\n"
    "recording, or sync stopped part-way (what was sent stays sent), 2 bad arguments, 3 verify found\n"
    "a mismatch.\n";

// Gives each verify issue kind a fixed token, used as the first text column and as the JSON
// "kind"; a value outside the listed kinds falls out of the switch to "unknown".
const char* KindName(VerifyIssue::Kind kind) {
    using Kind = VerifyIssue::Kind;
    switch (kind) {
        case Kind::BytesChanged:
            return "bytes-changed";
        case Kind::BytesMissing:
            return "bytes-missing";
        case Kind::BytesLeftover:
            return "bytes-leftover";
        case Kind::NoStoreEntry:
            return "no-store-entry";
        case Kind::FactsDiffer:
            return "facts-differ";
        case Kind::NoDeleteEntry:
            return "no-delete-entry";
        case Kind::RecordingGone:
            return "recording-gone";
        case Kind::EntryChanged:
            return "entry-changed";
        case Kind::EntriesMissing:
            return "entries-missing";
        case Kind::ChainBroken:
            return "chain-broken";
    }
    return "unknown";
}

std::string Std(const QString& s) {
    return s.toStdString();
}

std::string TimeText(qint64 seconds) {
    return FormatLocalDateTime(seconds, true);
}

// Store times are milliseconds; people read them to the second.
std::string MsText(qint64 ms) {
    // Integer division truncates: 12999 ms prints as second 12, the same as 12000 ms.
    return TimeText(ms / 1000);
}

// The key is written either way, as null when the time is absent, so every recording object has
// the same keys.
void OptionalTime(JsonWriter& json, const char* key, const std::optional<qint64>& seconds) {
    if (seconds)
        json.String(key, TimeText(*seconds));
    else
        json.Null(key);
}

// Presence is passed apart from the value because a present field may be an empty string, which
// JSON then shows as "" rather than null.
void OptionalText(JsonWriter& json, const char* key, bool present, const QString& value) {
    if (present)
        json.String(key, Std(value));
    else
        json.Null(key);
}

// Every key is written for every recording, and fields that apply only to deleted or reviewed
// recordings become null otherwise, so --json output keeps one shape.
void WriteRecording(JsonWriter& json, const RecordingInfo& r) {
    json.BeginObject();
    json.Number("id", r.id);
    json.String("sha256", Std(r.sha256));
    json.String("model", Std(r.logger.model));
    json.String("serial", Std(r.logger.serial));
    OptionalTime(json, "first_time", r.firstTime);
    OptionalTime(json, "last_time", r.lastTime);
    json.Number("record_count", r.recordCount);
    json.Number("channel_count", r.channelCount);
    json.Number("byte_count", r.byteCount);
    json.String("summary", Std(r.summary));
    json.String("origin", Std(r.origin));
    json.String("source", Std(r.source));
    json.String("stored_at", MsText(r.storedAt));
    json.String("stored_by", Std(r.storedBy));
    json.String("stored_host", Std(r.storedHost));
    json.Bool("deleted", r.deleted);
    if (r.deleted)
        json.String("deleted_at", MsText(r.deletedAt));
    else
        json.Null("deleted_at");
    OptionalText(json, "deleted_by", r.deleted, r.deletedBy);
    OptionalText(json, "delete_reason", r.deleted, r.deleteReason);
    OptionalText(json, "review", r.Reviewed(), r.verdict);
    OptionalText(json, "review_comment", r.Reviewed(), r.reviewComment);
    OptionalText(json, "reviewed_by", r.Reviewed(), r.reviewedBy);
    if (r.Reviewed())
        json.String("reviewed_at", MsText(r.reviewedAt));
    else
        json.Null("reviewed_at");
    json.EndObject();
}

std::string OrDash(const std::optional<qint64>& seconds) {
    return seconds ? TimeText(*seconds) : "-";
}

// One tab-separated line in the column order of the help text; a missing first or last time and a
// missing review mark print as "-", and only deleted recordings get an eighth column.
std::string RecordingLine(const RecordingInfo& r) {
    std::string line = std::to_string(r.id) + "\t" + Std(r.logger.model) + "\t" + Std(r.logger.serial) +
                       "\t" + OrDash(r.firstTime) + "\t" + OrDash(r.lastTime) + "\t" +
                       std::to_string(r.recordCount) + "\t" + (r.Reviewed() ? Std(r.verdict) : "-");
    if (r.deleted) line += "\tdeleted";
    return line + "\n";
}

// The "name: value" lines of show: source and summary appear only when non-empty, the deleted line
// only for deleted recordings, and the review line always, as "-" when there is none.
std::string RecordingDetails(const RecordingInfo& r) {
    std::string out;
    auto field = [&out](const char* name, const std::string& value) {
        out += std::string(name) + ": " + value + "\n";
    };
    field("id", std::to_string(r.id));
    field("sha256", Std(r.sha256));
    field("model", Std(r.logger.model));
    field("serial", Std(r.logger.serial));
    field("first time", OrDash(r.firstTime));
    field("last time", OrDash(r.lastTime));
    field("records", std::to_string(r.recordCount));
    field("channels", std::to_string(r.channelCount));
    field("bytes", std::to_string(r.byteCount));
    field("origin", Std(r.origin));
    if (!r.source.isEmpty()) field("source", Std(r.source));
    field("stored", MsText(r.storedAt) + " by " + Std(r.storedBy) + "@" + Std(r.storedHost));
    if (r.deleted)
        field("deleted", MsText(r.deletedAt) + " by " + Std(r.deletedBy) + ": " + Std(r.deleteReason));
    if (r.Reviewed())
        field("review", Std(r.verdict) + " " + MsText(r.reviewedAt) + " by " + Std(r.reviewedBy) +
                            (r.reviewComment.isEmpty() ? "" : ": " + Std(r.reviewComment)));
    else
        field("review", "-");
    if (!r.summary.isEmpty()) field("summary", Std(r.summary));
    return out;
}

// Every audit field goes out as a string, empty ones as "" rather than null, unlike the dashes of
// EntryLine.
void WriteEntry(JsonWriter& json, const AuditEntry& e) {
    json.BeginObject();
    json.Number("seq", e.seq);
    json.String("at", MsText(e.at));
    json.String("login", Std(e.login));
    json.String("host", Std(e.host));
    json.String("model", Std(e.logger.model));
    json.String("serial", Std(e.logger.serial));
    json.String("action", Std(e.action));
    json.String("recording_sha256", Std(e.recordingSha256));
    json.String("old_value", Std(e.oldValue));
    json.String("new_value", Std(e.newValue));
    json.String("reason", Std(e.reason));
    json.String("prev_hash", Std(e.prevHash));
    json.String("hash", Std(e.hash));
    json.EndObject();
}

std::string EntryLine(const AuditEntry& e) {
    // Empty fields print as "-" so no column is blank and each line splits into ten tab-separated
    // fields; time, login, host and action print as they are.
    auto dash = [](const QString& s) { return s.isEmpty() ? std::string("-") : Std(s); };
    return std::to_string(e.seq) + "\t" + MsText(e.at) + "\t" + Std(e.login) + "@" + Std(e.host) + "\t" +
           dash(e.logger.model) + "\t" + dash(e.logger.serial) + "\t" + Std(e.action) + "\t" +
           dash(e.recordingSha256) + "\t" + dash(e.oldValue) + "\t" + dash(e.newValue) + "\t" +
           dash(e.reason) + "\n";
}

bool Print(const std::string& text) {
    // Both the write and the flush are checked, so output that fails to reach standard output ends
    // in a failure status instead of success.
    if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
        CliError("cannot write to standard output");
        return false;
    }
    return true;
}

int StoreFailure(const ArchiveStatus& status) {
    // The store's own message is printed, and every such case ends with the failure status.
    CliError(Std(status.message));
    return kExitFailure;
}

// A recording id: a whole number from 1.
bool ParseId(const std::string& text, qint64* id) {
    char* end = nullptr;
    // strtoll leaves end at the first unread character, so "12" passes, "12x" and "1.5" fail on
    // *end, and "0" or "-3" fail the lower bound; "" is rejected by the empty check.
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 1) {
        CliError("'" + text + "' is no recording id (a number from 1, as list prints it)");
        return false;
    }
    *id = value;
    return true;
}

// --from and --to, in seconds; false (with a message) when either is no time or they are reversed.
bool ParseRange(const CliOptions& options, std::optional<qint64>* from, std::optional<qint64>* to) {
    // One loop serves both options through name and destination pairs; an absent option leaves its
    // destination empty.
    for (const auto& [name, out] : {std::tuple{"--from", from}, std::tuple{"--to", to}}) {
        if (const auto text = options.Value(name)) {
            int64_t value = 0;
            if (!ParseCliTime(*text, value)) {
                CliError(std::string(name) + ": '" + *text + "' is not a time \"YYYY-MM-DD hh:mm:ss\"");
                return false;
            }
            *out = value;
        }
    }
    // Order is checked only when both are given, and equal times pass.
    if (*from && *to && **from > **to) {
        CliError("--from is after --to");
        return false;
    }
    return true;
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Absent --logger and --text become empty strings in the filter; the matching recordings print as
// a JSON array or as one line each, and no match prints an empty array or nothing.
int List(ArchiveStore& store, const CliOptions& options) {
    RecordingFilter filter;
    if (!ParseRange(options, &filter.from, &filter.to)) return kExitUsage;
    // The two review filters exclude each other, so giving both is a usage error rather than an
    // empty list.
    if (options.Has("--reviewed") && options.Has("--unreviewed")) {
        CliError("give --reviewed or --unreviewed, not both");
        return kExitUsage;
    }
    filter.serial = Q(options.Value("--logger").value_or(""));
    filter.text = Q(options.Value("--text").value_or(""));
    if (options.Has("--reviewed")) filter.review = RecordingFilter::Review::Reviewed;
    if (options.Has("--unreviewed")) filter.review = RecordingFilter::Review::NotReviewed;
    std::vector<RecordingInfo> list;
    if (const ArchiveStatus s = store.List(filter, &list); !s.Ok()) return StoreFailure(s);
    std::string out;
    if (options.Has("--json")) {
        JsonWriter json;
        json.BeginArray();
        for (const RecordingInfo& r : list) WriteRecording(json, r);
        json.EndArray();
        out = json.Text();
    } else {
        for (const RecordingInfo& r : list) out += RecordingLine(r);
    }
    return Print(out) ? kExitOk : kExitFailure;
}

int Show(ArchiveStore& store, const CliOptions& options, qint64 id) {
    RecordingInfo info;
    // An unknown id fails in Find and gives the failure status.
    if (const ArchiveStatus s = store.Find(id, &info); !s.Ok()) return StoreFailure(s);
    std::string out;
    if (options.Has("--json")) {
        JsonWriter json;
        WriteRecording(json, info);
        out = json.Text();
    } else {
        out = RecordingDetails(info);
    }
    return Print(out) ? kExitOk : kExitFailure;
}

// Each file is imported on its own: one that fails has its message printed and is left out of the
// output, the rest are still stored, and the run then ends with the failure status. Text and JSON
// are both built and only one is printed.
int Import(ArchiveStore& store, const CliOptions& options, const std::vector<std::string>& files) {
    int code = kExitOk;
    JsonWriter json;
    json.BeginArray();
    std::string out;
    for (const std::string& file : files) {
        const ArchiveStore::Stored stored = store.ImportFile(Q(file));
        if (!stored.status.Ok()) {
            code = StoreFailure(stored.status);
            continue;
        }
        json.BeginObject();
        json.String("file", file);
        json.Number("id", stored.id);
        json.String("sha256", Std(stored.sha256));
        json.Bool("added", stored.added);
        json.EndObject();
        // added is false when the store already held these bytes; the line then says "already
        // archived" with the id the store returns.
        out += file + "\t" + std::to_string(stored.id) + "\t" + Std(stored.sha256) + "\t" +
               (stored.added ? "stored" : "already archived") + "\n";
    }
    json.EndArray();
    if (!Print(options.Has("--json") ? json.Text() : out)) return kExitFailure;
    return code;
}

// An unreadable store gives the failure status with nothing printed; otherwise the report prints
// in full and any mismatch gives kExitMismatch.
int Verify(ArchiveStore& store, const CliOptions& options) {
    const VerifyReport report = store.Verify();
    if (!report.status.Ok()) return StoreFailure(report.status);
    std::string out;
    if (options.Has("--json")) {
        JsonWriter json;
        json.BeginObject();
        json.Bool("ok", report.Ok());
        json.Number("recordings", report.recordings);
        json.Number("entries", report.entries);
        json.Number("head_seq", report.headSeq);
        json.String("head_hash", Std(report.headHash));
        json.BeginArray("issues");
        for (const VerifyIssue& issue : report.issues) {
            json.BeginObject();
            json.String("kind", KindName(issue.kind));
            // A negative recording or entry number means the issue belongs to none and prints as
            // null.
            if (issue.recording >= 0)
                json.Number("recording", issue.recording);
            else
                json.Null("recording");
            if (issue.entry >= 0)
                json.Number("entry", issue.entry);
            else
                json.Null("entry");
            json.String("message", Std(issue.message));
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
        out = json.Text();
    } else {
        for (const VerifyIssue& issue : report.issues)
            out += std::string(KindName(issue.kind)) + "\t" + Std(issue.message) + "\n";
        // The head is worth noting elsewhere: a later verify against it reveals a cut-off tail.
        out += std::to_string(report.recordings) + " recordings, " + std::to_string(report.entries) +
               " audit entries checked, " + std::to_string(report.issues.size()) + " mismatches; head " +
               std::to_string(report.headSeq) + " " + Std(report.headHash) + "\n";
    }
    if (!Print(out)) return kExitFailure;
    // A failed print takes precedence: the failure status returns before the report's result is
    // looked at.
    return report.Ok() ? kExitOk : kExitMismatch;
}

// Works like List over the audit trail, with --action as an extra filter and the time range turned
// into milliseconds.
int Audit(ArchiveStore& store, const CliOptions& options) {
    AuditFilter filter;
    std::optional<qint64> from, to;
    if (!ParseRange(options, &from, &to)) return kExitUsage;
    // Entries carry milliseconds: a "to" second reaches to its end.
    if (from) filter.from = *from * 1000;
    // For --to second 100 the bound is 100999 ms, so an entry at 100500 ms is kept; --from 100
    // starts at 100000 ms.
    if (to) filter.to = *to * 1000 + 999;
    filter.serial = Q(options.Value("--logger").value_or(""));
    filter.text = Q(options.Value("--text").value_or(""));
    filter.action = Q(options.Value("--action").value_or(""));
    std::vector<AuditEntry> entries;
    if (const ArchiveStatus s = store.Audit(filter, &entries); !s.Ok()) return StoreFailure(s);
    std::string out;
    if (options.Has("--json")) {
        JsonWriter json;
        json.BeginArray();
        for (const AuditEntry& e : entries) WriteEntry(json, e);
        json.EndArray();
        out = json.Text();
    } else {
        for (const AuditEntry& e : entries) out += EntryLine(e);
    }
    return Print(out) ? kExitOk : kExitFailure;
}

// One row per subcommand: the inclusive range of operand counts it accepts, and how to name the
// operands when the count is off.
struct Subcommand {
    const char* name;
    size_t minOperands, maxOperands;
    const char* operands;  // for the message when the count is wrong
};

// Looked up by name in RunArchiveCommand; import alone takes any number of operands, show, export
// and review exactly one id, the rest none.
const Subcommand kSubcommands[] = {
    {"list", 0, 0, ""},
    {"show", 1, 1, "one recording ID"},
    {"import", 1, SIZE_MAX, "at least one FILE.jc"},
    {"export", 1, 1, "one recording ID"},
    {"verify", 0, 0, ""},
    {"review", 1, 1, "one recording ID"},
    {"audit", 0, 0, ""},
    {"init", 0, 0, ""},
    {"sync", 0, 0, ""},
};

// Each subcommand knows only its own options, besides the archive's and --edition: those that read
// or export also run on a server alone (--archive-url), import and review only with --archive.
CliOptions ReadOptions(const std::string& name, int argc, char** argv) {
    // The 3 passed to CliOptions is the first argv index after the program, "archive" and the
    // subcommand.
    const CliOption archive{"--archive", true}, edition{"--edition", true}, json{"--json", false};
    const CliOption url{"--archive-url", true}, reviewed{"--reviewed", false},
        unreviewed{"--unreviewed", false};
    const CliOption logger{"--logger", true}, from{"--from", true}, to{"--to", true}, text{"--text", true};
    if (name == "list")
        return CliOptions(argc, argv, 3,
                          {archive, url, edition, json, logger, from, to, text, reviewed, unreviewed});
    if (name == "audit")
        return CliOptions(argc, argv, 3,
                          {archive, url, edition, json, logger, from, to, text, {"--action", true}});
    if (name == "export") return CliOptions(argc, argv, 3, {archive, url, edition, {"--out", true}});
    if (name == "review")
        return CliOptions(argc, argv, 3, {archive, edition, {"--mark", true}, {"--comment", true}});
    if (name == "import") return CliOptions(argc, argv, 3, {archive, edition, json});
    // init takes no --archive because it acts on the server alone.
    if (name == "init") return CliOptions(argc, argv, 3, {url, edition, {"--role", true}});
    // show, verify, sync
    return CliOptions(argc, argv, 3, {archive, url, edition, json});
}

}  // namespace

// The subcommand, options, edition, operands, id, --out, --mark and locations are all checked
// before the QCoreApplication exists or any store is opened, so a usage error never touches an
// archive.
int RunArchiveCommand(int argc, char** argv) {
    const std::string name = argc > 2 ? argv[2] : "";
    const Subcommand* sub = nullptr;
    // The loop has no break, but the names in kSubcommands are distinct, so at most one matches.
    for (const Subcommand& s : kSubcommands)
        if (name == s.name) sub = &s;
    if (sub == nullptr) {
        // Help is recognised here only in the subcommand position; the comma expression prints it
        // and returns success.
        if (name == "--help" || name == "-h") return std::fputs(kArchiveHelp, stdout), kExitOk;
        CliError(name.empty() ? "archive needs a subcommand: list, show, import, export, verify, review, "
                                "audit, init or sync"
                              : "unknown archive subcommand '" + name + "'");
        std::fputs("Try 'zorva-cli archive --help' for more information.\n", stderr);
        return kExitUsage;
    }
    const CliOptions options = ReadOptions(name, argc, argv);
    // FinishOptions returns a negative value to go on, and any other value is the exit status to
    // stop with.
    if (int code = FinishOptions(options, "archive", kArchiveHelp); code >= 0) return code;
    if (!ApplyEditionOption(options)) return kExitUsage;
    const std::vector<std::string>& operands = options.Positionals();
    if (operands.size() < sub->minOperands || operands.size() > sub->maxOperands) {
        // The message names the operands from the table, e.g. "archive show needs one recording
        // ID".
        CliError(sub->minOperands == 0 ? "archive " + name + " takes no operand"
                                       : "archive " + name + " needs " + sub->operands);
        return kExitUsage;
    }
    qint64 id = 0;
    // Every subcommand with an operand except import takes a recording id, so show, export and
    // review have it parsed here.
    if (name != "import" && !operands.empty() && !ParseId(operands.front(), &id)) return kExitUsage;
    if (name == "export" && options.Value("--out").value_or("").empty()) {
        CliError("archive export needs --out FILE.jc");
        return kExitUsage;
    }
    // Read for every subcommand but checked only for review, against ReviewVerdict's two marks.
    const std::string mark = options.Value("--mark").value_or("");
    if (name == "review" && mark != ReviewVerdict::Reviewed && mark != ReviewVerdict::Approved) {
        CliError("archive review needs --mark reviewed or --mark approved");
        return kExitUsage;
    }

    // init and sync work on the --archive-url server, so for them it may stand beside --archive;
    // for any other subcommand it replaces the local archive, and giving both is a usage error.
    const bool toServer = name == "init" || name == "sync";
    std::optional<ArchiveLocation> server;
    if (!ReadServerLocation(options, &server)) return kExitUsage;
    if (server && !toServer && options.Has("--archive")) {
        CliError("give --archive PATH or --archive-url URL, not both");
        return kExitUsage;
    }
    ArchiveLocation location;
    if (!ReadArchiveLocation(options, &location)) return kExitUsage;
    // Read subcommands given --archive-url run against the server alone.
    if (server && !toServer) location = *server;
    // Qt SQL finds its drivers through the application object.
    static int appArgc = 1;
    static char appName[] = "zorva-cli";
    static char* appArgv[] = {appName, nullptr};
    QCoreApplication app(appArgc, appArgv);
    // init and sync open their own stores, so they return before the local one is opened here.
    if (name == "init") return RunArchiveInit(options);
    if (name == "sync") return RunArchiveSync(options);
    ArchiveStore store;
    if (const ArchiveStatus s = store.Open(location); !s.Ok()) return StoreFailure(s);

    if (name == "list") return List(store, options);
    if (name == "show") return Show(store, options, id);
    if (name == "import") return Import(store, options, operands);
    if (name == "verify") return Verify(store, options);
    if (name == "audit") return Audit(store, options);
    if (name == "export") {
        // The --out check above means the value is present here.
        const std::string out = *options.Value("--out");
        if (const ArchiveStatus s = store.ExportToFile(id, Q(out)); !s.Ok()) return StoreFailure(s);
        // On success the written path is printed on one line.
        return Print(out + "\n") ? kExitOk : kExitFailure;
    }
    // review
    if (const ArchiveStatus s = store.Review(id, Q(mark), Q(options.Value("--comment").value_or("")));
        !s.Ok())
        return StoreFailure(s);
    // Review prints nothing on success, and only the exit status reports it.
    return kExitOk;
}
