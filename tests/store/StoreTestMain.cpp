// The archive tests, and the helper process that the multi-process tests start from the same program:
//   --archive-helper store DB FIRST COUNT   opens DB, says "ready", waits for a line on its input, then
//                                           stores downloads FIRST..FIRST+COUNT-1 and the shared one (seed 0)
//   --archive-helper store-forever DB N     stores downloads of N records, saying "storing K" before each
//   --archive-helper sync DB URL FIRST COUNT RECORDS   stores downloads in DB, says "ready", waits for a
//                                           line, syncs DB to the server at URL (see StoreAndSync)
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "store/ArchiveSync.h"
#include "store/StoreFixture.h"

QString HelperProgram() {
    return QCoreApplication::applicationFilePath();
}

namespace {
int Fail(const ArchiveStatus& status) {
    std::fprintf(stderr, "%s\n", status.message.toUtf8().constData());
    return 1;
}

int StoreSome(ArchiveStore& store, int first, int count) {
    std::printf("ready\n");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
    for (int i = 0; i <= count; ++i) {
        // The shared download comes half-way, so that both processes reach it while the other stores.
        const int seed = i == count / 2 ? 0 : first + (i < count / 2 ? i : i - 1);
        const Download d("ZR-8", "S" + std::to_string(seed % 7), kMarch2026 + 3600 * seed, 500, seed);
        const ArchiveStore::Stored stored =
            store.StoreDownload(d.set, d.history, QStringLiteral("seed %1").arg(seed));
        if (!stored.status.Ok()) return Fail(stored.status);
        std::printf("%d %lld %d\n", seed, static_cast<long long>(stored.id), stored.added ? 1 : 0);
    }
    return 0;
}

int StoreForever(ArchiveStore& store, int records) {
    Download d("ZR-8", "KILL0001", kMarch2026, records, 1, 6);
    for (int k = 1;; ++k) {
        d.set.channels[0].values[0] = k;  // new bytes each time
        std::printf("storing %d\n", k);
        std::fflush(stdout);
        const ArchiveStore::Stored stored = store.StoreDownload(d.set, d.history);
        if (!stored.status.Ok()) return Fail(stored.status);
        std::printf("stored %d\n", k);
        std::fflush(stdout);
    }
}

// Stores count downloads of records records (seeds first.., and the shared seed 0), says "ready", waits
// for a line, then syncs to the server and prints "synced RECORDINGS ENTRIES ALREADY PENDING".
int StoreAndSync(ArchiveStore& local, const QString& url, int first, int count, int records) {
    for (int i = 0; i <= count; ++i) {
        const int seed = i == count ? 0 : first + i;
        const Download d("ZR-8", "W" + std::to_string(seed % 5), kMarch2026 + 3600 * seed, records, seed);
        const ArchiveStore::Stored stored = local.StoreDownload(d.set, d.history);
        if (!stored.status.Ok()) return Fail(stored.status);
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
    ArchiveLocation location;
    if (!ArchiveLocation::Parse(url, &location)) return 2;
    ArchiveStore server;
    if (const ArchiveStatus status = server.Open(location); !status.Ok()) return Fail(status);
    const SyncOutcome outcome = SyncToServer(local, server);
    std::printf("synced %lld %lld %lld %lld\n", static_cast<long long>(outcome.recordingsSent),
                static_cast<long long>(outcome.entriesSent), static_cast<long long>(outcome.alreadyThere),
                static_cast<long long>(outcome.pending));
    return outcome.status.Ok() ? 0 : Fail(outcome.status);
}

int RunHelper(int argc, char** argv) {
    alarm(300);  // never outlive a test that lost track of it
    if (argc < 2) return 2;
    ArchiveStore store;
    if (const ArchiveStatus status = store.Open(ArchiveLocation::SQLiteFile(QString::fromLocal8Bit(argv[1])));
        !status.Ok())
        return Fail(status);
    const std::string mode = argv[0];
    if (mode == "store" && argc == 4) return StoreSome(store, std::atoi(argv[2]), std::atoi(argv[3]));
    if (mode == "store-forever" && argc == 3) return StoreForever(store, std::atoi(argv[2]));
    if (mode == "sync" && argc == 6)
        return StoreAndSync(store, QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                            std::atoi(argv[5]));
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--archive-helper") == 0) return RunHelper(argc - 2, argv + 2);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
