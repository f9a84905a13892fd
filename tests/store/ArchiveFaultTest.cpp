#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <csignal>
#include <functional>
#include <map>

#include "store/StoreFixture.h"
#include "support/ChildRun.h"

namespace {

using ArchiveFaultTest = StoreTest;

TEST_F(ArchiveFaultTest, TwoProcessesStoringAtOnceBothLand) {
    // Both create the archive, then store ten downloads of their own and the same shared one.
    Helper a({QStringLiteral("store"), Path(), QStringLiteral("100"), QStringLiteral("10")});
    Helper b({QStringLiteral("store"), Path(), QStringLiteral("200"), QStringLiteral("10")});
    ASSERT_EQ(ReadLine(a), QStringLiteral("ready")) << a.readAllStandardError().toStdString();
    ASSERT_EQ(ReadLine(b), QStringLiteral("ready")) << b.readAllStandardError().toStdString();
    for (QProcess* p : {&a, &b}) p->write("go\n"), p->closeWriteChannel();
    std::map<int, std::vector<std::pair<qint64, bool>>> bySeed;  // seed -> (id, added) per process
    for (QProcess* p : {&a, &b}) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 3)
                bySeed[words[0].toInt()].push_back({words[1].toLongLong(), words[2] == "1"});
        }
    }
    ASSERT_EQ(bySeed.size(), 21u);
    ASSERT_EQ(bySeed[0].size(), 2u);
    EXPECT_EQ(bySeed[0][0].first, bySeed[0][1].first);
    EXPECT_NE(bySeed[0][0].second, bySeed[0][1].second) << "the shared download is added exactly once";

    ArchiveStore store;
    OpenStore(store);
    std::vector<RecordingInfo> list;
    ASSERT_TRUE(store.List({}, &list).Ok());
    EXPECT_EQ(list.size(), 21u);
    std::vector<AuditEntry> audit;
    ASSERT_TRUE(store.Audit({}, &audit).Ok());
    EXPECT_EQ(audit.size(), 21u);
    const VerifyReport report = store.Verify();
    EXPECT_TRUE(report.Ok()) << (report.issues.empty() ? "" : report.issues[0].message.toStdString());
}

TEST_F(ArchiveFaultTest, AKillDuringAStoreLeavesTheRecordingWholeOrAbsent) {
    // Downloads of 400,000 x 6 (about 22 MB): the kill comes once the second one's pages reach the log.
    Helper p({QStringLiteral("store-forever"), Path(), QStringLiteral("400000")});
    ASSERT_EQ(ReadLine(p), QStringLiteral("storing 1")) << p.readAllStandardError().toStdString();
    ASSERT_EQ(ReadLine(p), QStringLiteral("stored 1"));
    ASSERT_EQ(ReadLine(p), QStringLiteral("storing 2"));
    const QString wal = Path() + QStringLiteral("-wal");
    const qint64 logged = QFileInfo(wal).size();
    while (QFileInfo(wal).size() < logged + (4 << 20) && !p.canReadLine()) p.waitForReadyRead(1);
    p.kill();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);

    ArchiveStore store;
    OpenStore(store);
    std::vector<RecordingInfo> list;
    ASSERT_TRUE(store.List({}, &list).Ok());
    ASSERT_GE(list.size(), 1u);
    ASSERT_LE(list.size(), 2u);
    for (const RecordingInfo& r : list) EXPECT_EQ(r.recordCount, 400000);
    const VerifyReport report = store.Verify();
    EXPECT_TRUE(report.Ok()) << (report.issues.empty() ? "" : report.issues[0].message.toStdString());
    EXPECT_EQ(report.entries, static_cast<qint64>(list.size()));
    RecordProperty("recordings after the kill", static_cast<int>(list.size()));
    // And the archive goes on.
    const Download d("ZR-8", "AFTER001", kMarch2026, 100, 9);
    EXPECT_TRUE(store.StoreDownload(d.set, d.history).status.Ok());
}

// What a store call in a child process said.
struct ChildSaid {
    ChildOutcome outcome;
    int error = -1;
    QString message;
};

// Runs body in a forked child (as an unprivileged user when this test runs as root, since root
// writes through any permission) and brings back the status it returns.
ChildSaid InChild(bool dropRoot, const std::function<ArchiveStatus()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    ChildSaid said;
    said.outcome = RunInChild(
        [&] {
            close(fds[0]);
            if (dropRoot && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 3;
            const ArchiveStatus status = body();
            const QByteArray out =
                QByteArray::number(static_cast<int>(status.error)) + '\t' + status.message.toUtf8();
            return write(fds[1], out.constData(), static_cast<size_t>(out.size())) == out.size() ? 0 : 4;
        },
        120);
    close(fds[1]);
    QByteArray in;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) in.append(buffer, n);
    close(fds[0]);
    const qsizetype tab = in.indexOf('\t');
    if (tab > 0) {
        said.error = in.left(tab).toInt();
        said.message = QString::fromUtf8(in.mid(tab + 1));
    }
    return said;
}

TEST_F(ArchiveFaultTest, AReadOnlyArchiveFolderGivesAClearMessage) {
    // The folders must be passable for the unprivileged user the child becomes.
    ASSERT_EQ(chmod(dir.path().toLocal8Bit().constData(), 0755), 0);
    const QString empty = dir.filePath(QStringLiteral("empty"));
    const QString kept = dir.filePath(QStringLiteral("kept"));
    ASSERT_EQ(mkdir(empty.toLocal8Bit().constData(), 0555), 0);
    const QString keptArchive = kept + QStringLiteral("/archive.sqlite");
    {
        ArchiveStore store;
        ASSERT_TRUE(store.Open(ArchiveLocation::SQLiteFile(keptArchive)).Ok());
        const Download d("ZR-8", "RO000001", kMarch2026, 10, 1);
        ASSERT_TRUE(store.StoreDownload(d.set, d.history).status.Ok());
    }
    ASSERT_EQ(chmod(keptArchive.toLocal8Bit().constData(), 0444), 0);
    ASSERT_EQ(chmod(kept.toLocal8Bit().constData(), 0555), 0);

    const struct {
        const char* name;
        QString path;
        ArchiveError error;
    } cases[] = {
        {"a new archive in a read-only folder", empty + QStringLiteral("/archive.sqlite"),
         ArchiveError::CannotCreate},
        {"a read-only archive in a read-only folder", keptArchive, ArchiveError::NotWritable},
        {"a folder that cannot be made", empty + QStringLiteral("/sub/archive.sqlite"),
         ArchiveError::CannotCreate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildSaid said = InChild(true, [&] {
            ArchiveStore store;
            return store.Open(ArchiveLocation::SQLiteFile(c.path));
        });
        ASSERT_TRUE(said.outcome.Returned(0)) << said.outcome.Describe();
        EXPECT_EQ(static_cast<ArchiveError>(said.error), c.error) << said.message.toStdString();
        EXPECT_TRUE(said.message.contains(c.path)) << said.message.toStdString();
        EXPECT_TRUE(said.message.contains(QStringLiteral("ermission")) ||
                    said.message.contains(QStringLiteral("read")))
            << said.message.toStdString();
    }
    // The kept archive is as it was.
    ArchiveStore store;
    ASSERT_TRUE(store.Open(ArchiveLocation::SQLiteFile(keptArchive)).Ok());
    EXPECT_TRUE(store.Verify().Ok());
}

TEST_F(ArchiveFaultTest, AFullDiskFailsTheStoreWithAMessageAndKeepsTheArchive) {
    {
        ArchiveStore store;
        OpenStore(store);
        const Download d("ZR-8", "FULL0001", kMarch2026, 100, 1);
        ASSERT_TRUE(store.StoreDownload(d.set, d.history).status.Ok());
    }
    const Download big("ZR-8", "FULL0002", kMarch2026, 100000, 2, 6);  // about 5.6 MB
    const ChildSaid said = InChild(false, [&] {
        ArchiveStore store;
        if (ArchiveStatus s = store.Open(Location()); !s.Ok()) return s;
        // No file of this process may grow beyond 2 MB: the write fails as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{2 << 20, 2 << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        return store.StoreDownload(big.set, big.history).status;
    });
    ASSERT_TRUE(said.outcome.Returned(0)) << said.outcome.Describe();
    EXPECT_EQ(static_cast<ArchiveError>(said.error), ArchiveError::NotWritable);
    EXPECT_TRUE(said.message.contains(Path())) << said.message.toStdString();

    ArchiveStore store;
    OpenStore(store);
    std::vector<RecordingInfo> list;
    ASSERT_TRUE(store.List({}, &list).Ok());
    EXPECT_EQ(list.size(), 1u);
    EXPECT_TRUE(store.Verify().Ok());
    EXPECT_TRUE(store.StoreDownload(big.set, big.history).added);
}

}  // namespace
