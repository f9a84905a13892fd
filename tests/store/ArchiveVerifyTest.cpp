/*
 * Checks that ArchiveStore::Verify passes an untouched archive and names each kind of change made
 * directly to its database or its recording files. The fixture builds one archive, and each tamper
 * case works on a fresh copy of it. A case copies the database with VACUUM INTO and the
 * recording-file folder with CopyFolder, then alters the copy through a RawArchive connection. It
 * reopens the copy in a new ArchiveStore and compares the sorted (kind, recording, entry) findings
 * with the expected ones. The verification itself must succeed while its report fails, and each
 * issue message must contain the id it points at.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <tuple>

#include "store/ArchiveRows.h"
#include "store/AuditChain.h"
#include "store/StoreFixture.h"

namespace {

using Kind = VerifyIssue::Kind;
using Finding = std::tuple<Kind, qint64, qint64>;  // kind, recording id, audit entry

// Three recordings and seven entries:
//   1 stored #1, 2 stored #2, 3 stored #3, 4 #2 reviewed, 5 clock set, 6 #3 deleted, 7 configuration.
class ArchiveVerifyTest : public StoreTest {
protected:
    // The order of these calls fixes the audit sequence numbers the cases depend on, so deleting
    // seq 5 removes the clock entry and seq 4 the review.
    void SetUp() override {
        StoreTest::SetUp();
        OpenStore(store);
        for (int i = 1; i <= 3; ++i) {
            // Distinct seeds give each recording different bytes, so the store keeps all three;
            // starts are a day apart, and the serials run VER00001 to VER00003.
            const Download d("ZR-8", "VER0000" + std::to_string(i), kMarch2026 + 86400 * i, 40, i);
            ASSERT_TRUE(store.StoreDownload(d.set, d.history).status.Ok());
        }
        const LoggerIdentity logger{QStringLiteral("ZR-8"), QStringLiteral("VER00001")};
        ASSERT_TRUE(store.Review(2, QLatin1String(ReviewVerdict::Reviewed), QStringLiteral("fine")).Ok());
        ASSERT_TRUE(store
                        .Append({logger,
                                 QLatin1String(AuditAction::ClockSet),
                                 {},
                                 QStringLiteral("08:00:07"),
                                 QStringLiteral("08:00:00"),
                                 {}})
                        .Ok());
        ASSERT_TRUE(store.Delete(3, QStringLiteral("duplicate test run")).Ok());
        ASSERT_TRUE(store
                        .Append({logger,
                                 QLatin1String(AuditAction::ConfigurationWritten),
                                 {},
                                 QStringLiteral("interval 60"),
                                 QStringLiteral("interval 300"),
                                 {}})
                        .Ok());
    }

    // Sorting makes the comparison independent of the order Verify reports issues in; the expected
    // lists are sorted the same way before comparing.
    static std::vector<Finding> Findings(const VerifyReport& report) {
        std::vector<Finding> out;
        for (const VerifyIssue& i : report.issues) out.emplace_back(i.kind, i.recording, i.entry);
        std::sort(out.begin(), out.end());
        return out;
    }

    ArchiveStore store;
};

void CopyFolder(const QString& from, const QString& to) {
    ASSERT_TRUE(QDir().mkpath(to));
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir())
            CopyFolder(entry.filePath(), target);
        else
            ASSERT_TRUE(QFile::copy(entry.filePath(), target));
    }
}

// XOR with 0x01 changes exactly one bit, so the content differs while the length stays the same;
// bytes is taken by value, so the caller's array is untouched, and at must lie inside it.
QByteArray Flipped(QByteArray bytes, qsizetype at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
}

// The report's head must match the last audit entry: seq 7 for seven entries, and the same hash as
// that entry.
TEST_F(ArchiveVerifyTest, AnUntouchedArchiveVerifies) {
    const VerifyReport report = store.Verify();
    EXPECT_TRUE(report.Ok());
    EXPECT_TRUE(report.issues.empty());
    EXPECT_EQ(report.recordings, 3);
    EXPECT_EQ(report.entries, 7);
    EXPECT_EQ(report.headSeq, 7);
    std::vector<AuditEntry> audit;
    ASSERT_TRUE(store.Audit({}, &audit).Ok());
    EXPECT_EQ(report.headHash, audit.back().hash);
}

TEST_F(ArchiveVerifyTest, EveryChangeMadeUnderTheStoreIsNamed) {
    const struct Case {
        const char* name;
        std::function<void(RawArchive&)> tamper;
        std::vector<Finding> expected;
    } cases[] = {
        {"a byte of a recording changed",
         [](RawArchive& raw) {
             // The middle byte is flipped, so the file no longer matches the sha256 kept in the
             // recording's row.
             const QByteArray b = ReadFileBytes(raw.BytesFile(2));
             ASSERT_TRUE(WriteFileBytes(raw.BytesFile(2), Flipped(b, b.size() / 2)));
         },
         {{Kind::BytesChanged, 2, -1}}},
        {"bytes and their hash changed together",
         [](RawArchive& raw) {
             // BytesFile is looked up through the row's sha256, so the old file must be removed
             // before the hash is rewritten, and the new path only exists after the UPDATE.
             const QString file = raw.BytesFile(2);
             const QByteArray b = Flipped(ReadFileBytes(file), 300);
             ASSERT_TRUE(QFile::remove(file));
             raw.Exec(QStringLiteral("UPDATE recordings SET sha256 = ? WHERE id = 2"),
                      {AuditChain::Sha256Hex(b)});
             // The new hash's file may fall in a folder that does not exist yet, so it is created
             // before writing.
             ASSERT_TRUE(QDir().mkpath(QFileInfo(raw.BytesFile(2)).path()));
             ASSERT_TRUE(WriteFileBytes(raw.BytesFile(2), b));
         },
         {{Kind::NoStoreEntry, 2, -1}, {Kind::RecordingGone, -1, 2}}},
        {"bytes removed without a deletion",
         [](RawArchive& raw) { ASSERT_TRUE(QFile::remove(raw.BytesFile(1))); },
         {{Kind::BytesMissing, 1, -1}}},
        // An archive from before the files kept the bytes in a table; they are checked there too.
        {"bytes kept in the table, a byte changed",
         [](RawArchive& raw) {
             // The file is removed so that only the altered copy in recording_bytes is left to
             // check.
             const QByteArray b = ReadFileBytes(raw.BytesFile(1));
             ASSERT_TRUE(QFile::remove(raw.BytesFile(1)));
             raw.Exec(QStringLiteral("INSERT INTO recording_bytes (recording_id, bytes) VALUES (1, ?)"),
                      {Flipped(b, b.size() / 2)});
         },
         {{Kind::BytesChanged, 1, -1}}},
        {"a recording's serial number changed",
         [](RawArchive& raw) {
             // The finding points at entry 1 as well, the storing entry whose facts no longer
             // agree with the row.
             raw.Exec(QStringLiteral("UPDATE recordings SET serial = 'FORGED' WHERE id = 1"));
         },
         {{Kind::FactsDiffer, 1, 1}}},
        {"the copy of the parameters changed",
         [](RawArchive& raw) {
             raw.Exec(QStringLiteral("UPDATE recordings SET parameters = ? WHERE id = 1"),
                      {QByteArray(204, 'x')});
         },
         {{Kind::FactsDiffer, 1, 1}}},
        {"a deletion made without its entry",
         [](RawArchive& raw) {
             // Removing the file and marking the row deleted leaves an ordinary-looking deletion
             // whose only missing part is its audit entry.
             ASSERT_TRUE(QFile::remove(raw.BytesFile(1)));
             raw.Exec(
                 QStringLiteral("UPDATE recordings SET deleted_at = 1, delete_reason = 'x' WHERE id = 1"));
         },
         {{Kind::NoDeleteEntry, 1, -1}}},
        {"a deleted recording's bytes put back",
         [](RawArchive& raw) { ASSERT_TRUE(WriteFileBytes(raw.BytesFile(3), QByteArray("x"))); },
         {{Kind::BytesLeftover, 3, -1}}},
        {"a recording removed with its row",
         [](RawArchive& raw) {
             // With both the row and the file gone, only the storing entry 1 is left to show the
             // recording existed.
             ASSERT_TRUE(QFile::remove(raw.BytesFile(1)));
             raw.Exec(QStringLiteral("DELETE FROM recordings WHERE id = 1"));
         },
         {{Kind::RecordingGone, -1, 1}}},
        {"an entry's value changed",
         [](RawArchive& raw) {
             // Only the value changes and the stored hash is kept, so entry 5 fails its own hash
             // check.
             raw.Exec(QStringLiteral("UPDATE audit SET new_value = '08:30:00' WHERE seq = 5"));
         },
         {{Kind::EntryChanged, -1, 5}}},
        {"an entry changed with its hash made anew",
         [](RawArchive& raw) {
             // Recomputing entry 5's hash makes it self-consistent, so the break shows at entry 6,
             // whose link no longer matches.
             QSqlQuery q = raw.Select(QString::fromLatin1(kAuditColumns) + QStringLiteral(" WHERE seq = 5"));
             ASSERT_TRUE(q.next());
             AuditEntry e = ReadAuditEntry(q);
             e.newValue = QStringLiteral("08:30:00");
             raw.Exec(QStringLiteral("UPDATE audit SET new_value = ?, hash = ? WHERE seq = 5"),
                      {e.newValue, AuditChain::HashOf(e)});
         },
         {{Kind::ChainBroken, -1, 6}}},
        {"an entry removed",
         [](RawArchive& raw) { raw.Exec(QStringLiteral("DELETE FROM audit WHERE seq = 5")); },
         {{Kind::EntriesMissing, -1, 5}}},
        {"a review entry removed",
         [](RawArchive& raw) { raw.Exec(QStringLiteral("DELETE FROM audit WHERE seq = 4")); },
         {{Kind::EntriesMissing, -1, 4}}},
        {"a storing entry removed",
         [](RawArchive& raw) { raw.Exec(QStringLiteral("DELETE FROM audit WHERE seq = 2")); },
         {{Kind::NoStoreEntry, 2, -1}, {Kind::EntriesMissing, -1, 2}}},
        {"an entry removed and the rest renumbered",
         [](RawArchive& raw) {
             // Shifting 5..7 down in ascending order keeps each target seq free, since 4 was just
             // deleted; the moved entries then fail their own hashes and the chain breaks at the
             // new 4.
             raw.Exec(QStringLiteral("DELETE FROM audit WHERE seq = 4"));
             for (int seq = 5; seq <= 7; ++seq)
                 raw.Exec(QStringLiteral("UPDATE audit SET seq = ? WHERE seq = ?"), {seq - 1, seq});
         },
         {{Kind::EntryChanged, -1, 4},
          {Kind::EntryChanged, -1, 5},
          {Kind::EntryChanged, -1, 6},
          {Kind::ChainBroken, -1, 4}}},
    };
    // Each case starts from its own copy, so one case's tampering never carries into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir copyDir;
        ASSERT_TRUE(copyDir.isValid());
        const QString copy = copyDir.filePath(QStringLiteral("copy.sqlite"));
        {
            // A copy of the untouched archive for each case (VACUUM INTO writes a whole database file).
            RawArchive source(Path());
            // The source connection is closed at the end of this block, before the copy is altered
            // and opened.
            ASSERT_TRUE(source.Exec(QStringLiteral("VACUUM INTO ?"), {copy}));
            CopyFolder(RecordingFiles(Path()).Folder(), RecordingFiles(copy).Folder());
        }
        {
            // The raw connection closes at the end of this block, so the checker opens a file no
            // one else holds.
            RawArchive raw(copy);
            c.tamper(raw);
        }
        ArchiveStore checker;
        ASSERT_TRUE(checker.Open(ArchiveLocation::SQLiteFile(copy)).Ok());
        const VerifyReport report = checker.Verify();
        // The verification itself must run without error; only the report's findings fail it.
        EXPECT_TRUE(report.status.Ok());
        EXPECT_FALSE(report.Ok());
        std::vector<Finding> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Findings(report), expected);
        for (const VerifyIssue& issue : report.issues) {
            // The id a message must name is the recording when there is one, else the audit entry.
            const qint64 named = issue.recording >= 0 ? issue.recording : issue.entry;
            EXPECT_TRUE(issue.message.contains(QString::number(named))) << issue.message.toStdString();
        }
    }
}

}  // namespace
