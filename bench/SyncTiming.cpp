// Sync timing harness: copying a workstation's archive of 100 recordings of 10,000 records x 8 channels
// to a PostgreSQL server of its own (on this machine, over its Unix socket) against loading the same
// bytes into a plain table with psql's \copy, the fastest way the server takes them in. Every run uses
// fresh databases; the server store is opened (its tables made) and the \copy file written before
// the clock starts. Runs are interleaved (sync, \copy text, \copy binary, sync, ...) so that all see
// the same machine; medians are printed with the target.
// Usage: SyncTiming [repetitions (default 5)] [recordings (default 100)] [records (default 10000)]
//                   [compression of both tables' bytes: pglz (default, the server's) | lz4]
#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "BenchData.h"
#include "Timing.h"
#include "core/history/HistoryDataSet.h"
#include "core/model/DeviceParameters.h"
#include "core/model/Edition.h"
#include "store/ArchiveStore.h"
#include "store/ArchiveSync.h"
#include "support/PgServer.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Ms;
using bench::Time;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::exit(1);
}

void Check(const ArchiveStatus& status, const char* what) {
    if (!status.Ok()) Fail(what, status.message.toStdString());
}

struct Recording {
    qint64 id;
    QString sha256;
    QByteArray bytes;
};

void Put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v >> 16));
    Put16(out, static_cast<uint16_t>(v));
}

// COPY's text format: tab-separated columns, a bytea as \x and hex digits (the backslash doubled).
std::string CopyText(const std::vector<Recording>& recordings) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (const Recording& r : recordings) {
        out += std::to_string(r.id) + '\t' + r.sha256.toStdString() + "\t\\\\x";
        for (const char c : r.bytes) {
            out.push_back(hex[static_cast<uint8_t>(c) >> 4]);
            out.push_back(hex[static_cast<uint8_t>(c) & 15]);
        }
        out.push_back('\n');
    }
    return out;
}

// COPY's binary format: a signature and header, then per row the field count and each field's length
// and bytes in network order (a bigint as 8 bytes, text and bytea as they are), then -1.
std::string CopyBinary(const std::vector<Recording>& recordings) {
    std::string out("PGCOPY\n\377\r\n\0", 11);
    Put32(out, 0);
    Put32(out, 0);
    for (const Recording& r : recordings) {
        Put16(out, 3);
        Put32(out, 8);
        Put32(out, static_cast<uint32_t>(static_cast<uint64_t>(r.id) >> 32));
        Put32(out, static_cast<uint32_t>(r.id));
        const std::string sha = r.sha256.toStdString();
        Put32(out, static_cast<uint32_t>(sha.size()));
        out += sha;
        Put32(out, static_cast<uint32_t>(r.bytes.size()));
        out.append(r.bytes.constData(), static_cast<size_t>(r.bytes.size()));
    }
    Put16(out, 0xFFFF);
    return out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        Fail("write", path);
}

std::string Sql(const PgServer& server, const std::string& database, const std::string& sql) {
    std::string out;
    if (!server.Psql(database, sql, &out)) Fail("psql", out);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SetEdition(Edition::English);
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
    const int records = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10000;
    const std::string compression = argc > 4 ? argv[4] : "pglz";

    PgServer server;
    std::string why;
    if (!server.Start(&why)) {
        // Not a failure of the sync: a machine without the server's programs has nothing to measure.
        std::printf("SyncTiming skipped: %s\n", why.c_str());
        return 0;
    }
    // Most of either side's time is the server compressing the bytes it keeps out of line.
    auto compress = [&](const std::string& database, const char* table) {
        Sql(server, database,
            "ALTER TABLE " + std::string(table) + " ALTER COLUMN bytes SET COMPRESSION " + compression);
    };

    // The workstation's archive: distinct downloads (one first value differs, so no two hash alike).
    const std::string dir = bench::PrivateDir();
    ArchiveStore local;
    Check(local.Open(ArchiveLocation::SQLiteFile(QString::fromStdString(dir + "/archive.sqlite"))), "open");
    HistoryDataSet set;
    bench::MakeSet(set, bench::kRealistic, records, 8);
    DeviceParameters history;
    bench::MakeLoggerBlock(history, 8, "BENCH001");
    for (int i = 0; i < count; ++i) {
        set.channels[0].values[0] = 20.0 + i * 0.1;
        const ArchiveStore::Stored s = local.StoreDownload(set, history, QStringLiteral("bench"));
        Check(s.status, "store");
        if (!s.added) Fail("store", "the same bytes twice");
    }
    std::vector<RecordingInfo> list;
    Check(local.List({}, &list), "list");
    std::vector<Recording> recordings;
    size_t total = 0;
    for (const RecordingInfo& info : list) {
        recordings.push_back({info.id, info.sha256, {}});
        Check(local.Bytes(info.id, &recordings.back().bytes), "bytes");
        total += static_cast<size_t>(recordings.back().bytes.size());
    }
    // The psql process reads the files as this user; the server never sees them.
    const std::string textPath = dir + "/copy.txt", binaryPath = dir + "/copy.bin";
    WriteFile(textPath, CopyText(recordings));
    WriteFile(binaryPath, CopyBinary(recordings));

    std::vector<double> sync, text, binary;
    const std::string expected = std::to_string(count);
    for (int r = 0; r < repetitions; ++r) {
        const std::string database = "sync_" + std::to_string(r);
        if (!server.CreateDatabase(database)) Fail("create", database);
        ArchiveLocation at;
        if (!ArchiveLocation::Parse(QString::fromStdString(server.Url(database)), &at)) Fail("url", database);
        {
            ArchiveStore target;
            Check(target.Open(at), "open the server");
            compress(database, "recording_bytes");
            SyncOutcome outcome;
            sync.push_back(Time([&] { outcome = SyncToServer(local, target); }));
            Check(outcome.status, "sync");
            if (outcome.recordingsSent != count) Fail("sync", "not every recording was sent");
        }
        if (Sql(server, database, "SELECT COUNT(*) FROM recording_bytes") != expected) Fail("sync", "count");

        for (const auto& [times, path, format] :
             {std::tuple{&text, textPath, "text"}, std::tuple{&binary, binaryPath, "binary"}}) {
            const std::string copyDb = "copy_" + std::string(format) + "_" + std::to_string(r);
            if (!server.CreateDatabase(copyDb)) Fail("create", copyDb);
            Sql(server, copyDb, "CREATE TABLE copy_bytes (id BIGINT, sha256 TEXT, bytes BYTEA)");
            compress(copyDb, "copy_bytes");
            const std::string copy =
                "\\copy copy_bytes FROM '" + path + "' WITH (FORMAT " + std::string(format) + ")";
            times->push_back(Time([&] { Sql(server, copyDb, copy); }));
            if (Sql(server, copyDb, "SELECT COUNT(*) FROM copy_bytes WHERE length(bytes) > 0") != expected)
                Fail("copy", format);
            Sql(server, "postgres", "DROP DATABASE " + copyDb);
        }
        Sql(server, "postgres", "DROP DATABASE " + database);
    }

    auto all = [](const std::vector<double>& v) {
        std::string s;
        for (const double x : v) s += (s.empty() ? "" : " ") + std::to_string(static_cast<int>(x + 0.5));
        return s;
    };
    const double s = Median(sync), t = Median(text), b = Median(binary);
    const double limit = std::min(t, b);
    std::printf(
        "Syncing %d recordings of %d records x 8 channels (%.1f MB) to a local PostgreSQL server,\n"
        "median of %d interleaved runs, each into fresh databases (bytes compressed with %s)\n",
        count, records, total / 1e6, repetitions, compression.c_str());
    std::printf("  %-44s %9.1f ms   runs: %s\n", "psql \\copy, text format (bytea as \\x hex)", t,
                all(text).c_str());
    std::printf("  %-44s %9.1f ms   runs: %s\n", "psql \\copy, binary format", b, all(binary).c_str());
    std::printf("  %-44s %9.1f ms   %.2f x the faster \\copy   (target <= 2.00 x)   runs: %s\n",
                "sync (SyncToServer)", s, s / limit, all(sync).c_str());
    return 0;
}
