/*
 * Tests an archive that keeps logger recordings by their SHA-256. Recordings come in as downloads
 * or imported files, and the archive hands back their exact bytes, lists and filters them, records
 * reviews and deletions that need a reason, and writes each change as an audit entry chained to
 * the one before. Most tests open a store through the StoreTest fixture (OpenStore, Path,
 * Location), build recordings with Download, and then check the results through Find, List, Bytes,
 * Audit and Verify. ArchiveListTest seeds five recordings in SetUp, and its tests refer to them by
 * their position in ids. The last tests cover the audit hash itself, use from another thread, and
 * calls made before Open.
 */
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <functional>

#include "core/model/Edition.h"
#include "core/model/Texts.h"
#include "store/AuditChain.h"
#include "store/StoreFixture.h"

namespace {

// Returns the SHA-256 digest as lowercase hex, 64 characters, which is the form the store reports
// in Stored::sha256 and RecordingInfo::sha256.
QString Sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

using ArchiveStoreTest = StoreTest;

// The store is given an explicit login and host, so storedBy and storedHost must come back as
// "quality" and "lab-pc-3" rather than the process's own actor.
TEST_F(ArchiveStoreTest, StoredDownloadKeepsItsFactsAndExportsTheSavedFileByteForByte) {
    ArchiveStore store({QStringLiteral("quality"), QStringLiteral("lab-pc-3")});
    OpenStore(store);
    Download d("ZR-8 ", "A1B2C3D4", kMarch2026, 1000, 5);
    const QByteArray expected = d.Bytes();
    // before and after bracket the StoreDownload call in milliseconds, so storedAt must fall
    // between them whatever the clock reads.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const ArchiveStore::Stored stored =
        store.StoreDownload(d.set, d.history, QStringLiteral("{\"excursions\":0}"));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(stored.status.Ok()) << stored.status.message.toStdString();
    EXPECT_TRUE(stored.added);
    EXPECT_EQ(stored.sha256, Sha256(expected));

    RecordingInfo r;
    ASSERT_TRUE(store.Find(stored.id, &r).Ok());
    EXPECT_EQ(r.sha256, stored.sha256);
    EXPECT_EQ(r.logger, (LoggerIdentity{QStringLiteral("ZR-8"), QStringLiteral("A1B2C3D4")}));
    EXPECT_EQ(r.firstTime, kMarch2026);
    // 1000 records running from kMarch2026 to kMarch2026 + 999 * 60 means records one minute
    // apart, with the first and last both counted.
    EXPECT_EQ(r.lastTime, kMarch2026 + 999 * 60);
    EXPECT_EQ(r.recordCount, 1000);
    EXPECT_EQ(r.channelCount, 2);
    EXPECT_EQ(r.byteCount, expected.size());
    EXPECT_EQ(r.summary, QStringLiteral("{\"excursions\":0}"));
    EXPECT_EQ(r.origin, QLatin1String(RecordingOrigin::Download));
    EXPECT_EQ(r.storedBy, QStringLiteral("quality"));
    EXPECT_EQ(r.storedHost, QStringLiteral("lab-pc-3"));
    EXPECT_GE(r.storedAt, before);
    EXPECT_LE(r.storedAt, after);
    EXPECT_FALSE(r.deleted);
    EXPECT_FALSE(r.Reviewed());

    QByteArray bytes;
    ASSERT_TRUE(store.Bytes(stored.id, &bytes).Ok());
    EXPECT_EQ(bytes, expected);
    // The export is the file the save button writes.
    std::string saved;
    // The path actually written comes back through `saved` and is read from there, not from the
    // path passed in, because Save may write somewhere other than the name it was given.
    ASSERT_EQ(RecordFile::Save(Path(QStringLiteral("saved")).toStdString(), d.set, d.history, &saved),
              RecordFileStatus::Ok);
    ASSERT_TRUE(store.ExportToFile(stored.id, Path(QStringLiteral("exported.jc"))).Ok());
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("exported.jc"))),
              ReadFileBytes(QString::fromStdString(saved)));

    std::vector<AuditEntry> audit;
    ASSERT_TRUE(store.Audit({}, &audit).Ok());
    // Find and Bytes ran between the store and the export, yet only two entries exist, so reads
    // are not audited.
    ASSERT_EQ(audit.size(), 2u);
    EXPECT_EQ(audit[0].action, QLatin1String(AuditAction::RecordingStored));
    EXPECT_EQ(audit[0].recordingSha256, stored.sha256);
    EXPECT_EQ(audit[0].logger, r.logger);
    EXPECT_EQ(audit[0].login, QStringLiteral("quality"));
    EXPECT_EQ(audit[1].action, QLatin1String(AuditAction::RecordingExported));
    EXPECT_EQ(audit[1].newValue, Path(QStringLiteral("exported.jc")));
    EXPECT_TRUE(store.Verify().Ok());
}

// Recordings are identified by their bytes. A repeat store with another summary, and an import of
// the same bytes from a file, both return added false with the first id, and neither adds a list
// row or an audit entry.
TEST_F(ArchiveStoreTest, TheSameBytesStoredOrImportedAgainAreTheSameRecording) {
    ArchiveStore store;
    OpenStore(store);
    Download d("ZR-8", "A1B2C3D4", kMarch2026, 200, 1);
    const ArchiveStore::Stored first = store.StoreDownload(d.set, d.history);
    ASSERT_TRUE(first.status.Ok());
    const ArchiveStore::Stored again = store.StoreDownload(d.set, d.history, QStringLiteral("other summary"));
    ASSERT_TRUE(again.status.Ok());
    EXPECT_FALSE(again.added);
    EXPECT_EQ(again.id, first.id);
    ASSERT_TRUE(WriteFileBytes(Path(QStringLiteral("same.jc")), d.Bytes()));
    const ArchiveStore::Stored imported = store.ImportFile(Path(QStringLiteral("same.jc")));
    ASSERT_TRUE(imported.status.Ok());
    EXPECT_FALSE(imported.added);
    EXPECT_EQ(imported.id, first.id);

    std::vector<RecordingInfo> list;
    ASSERT_TRUE(store.List({}, &list).Ok());
    EXPECT_EQ(list.size(), 1u);
    std::vector<AuditEntry> audit;
    ASSERT_TRUE(store.Audit({}, &audit).Ok());
    EXPECT_EQ(audit.size(), 1u);
}

// Each failing case must report ImportFailed with a message naming both the file path and the
// loader's own translated reason. None of the failures may leave a recording or an audit entry
// behind.
TEST_F(ArchiveStoreTest, ImportChecksTheFileWithTheRecordFileLoader) {
    ArchiveStore store;
    OpenStore(store);
    const QByteArray good = Download("ZR-8", "IMP00001", kMarch2026, 50, 3).Bytes();
    QByteArray otherEdition;
    {
        // The edition is switched only to write otherEdition and is then set back to Chinese, so
        // `good` and the store share one edition and only the second file is rejected as
        // OtherEdition.
        SetEdition(Edition::English);
        otherEdition = Download("ZR-8", "IMP00002", kMarch2026, 50, 3).Bytes();
        SetEdition(Edition::Chinese);
    }
    // The content is captured by value, so each case keeps its own copy after the surrounding
    // QByteArray goes away.
    auto file = [](QByteArray content) {
        return [content](const QString& path) { ASSERT_TRUE(WriteFileBytes(path, content)); };
    };
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        RecordFileStatus loaderSays;
    } cases[] = {
        {"one byte short", file(good.left(good.size() - 1)), RecordFileStatus::Damaged},
        {"other edition", file(otherEdition), RecordFileStatus::OtherEdition},
        {"a folder", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); },
         RecordFileStatus::CannotOpen},
        // A sparse file: large without taking the disk space.
        {"over a gigabyte",
         [](const QString& path) {
             QFile f(path);
             // The size is 2^30 + 1 = 1,073,741,825 bytes, one byte past the boundary the case
             // name points at, and it must yield TooLarge.
             ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize((qint64{1} << 30) + 1));
         },
         RecordFileStatus::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case name gives a distinct file, so no case reuses a file or folder left by
        // another.
        const QString path = Path(QString::fromLatin1(c.name) + QStringLiteral(".jc"));
        c.make(path);
        const ArchiveStore::Stored result = store.ImportFile(path);
        EXPECT_EQ(result.status.error, ArchiveError::ImportFailed);
        EXPECT_TRUE(result.status.message.contains(path)) << result.status.message.toStdString();
        EXPECT_TRUE(result.status.message.contains(QString::fromUtf8(Tx(RecordFile::Message(c.loaderSays)))))
            << result.status.message.toStdString();
    }
    std::vector<RecordingInfo> list;
    ASSERT_TRUE(store.List({}, &list).Ok());
    EXPECT_TRUE(list.empty());
    std::vector<AuditEntry> audit;
    ASSERT_TRUE(store.Audit({}, &audit).Ok());
    EXPECT_TRUE(audit.empty());

    ASSERT_TRUE(WriteFileBytes(Path(QStringLiteral("good.jc")), good));
    const ArchiveStore::Stored imported =
        store.ImportFile(Path(QStringLiteral("good.jc")), QStringLiteral("ok"));
    ASSERT_TRUE(imported.status.Ok()) << imported.status.message.toStdString();
    RecordingInfo r;
    ASSERT_TRUE(store.Find(imported.id, &r).Ok());
    EXPECT_EQ(r.origin, QLatin1String(RecordingOrigin::Import));
    // An imported recording keeps the file path it came from as its source.
    EXPECT_EQ(r.source, Path(QStringLiteral("good.jc")));
    EXPECT_EQ(r.logger.serial, QStringLiteral("IMP00001"));
    EXPECT_EQ(r.recordCount, 50);
    QByteArray bytes;
    ASSERT_TRUE(store.Bytes(imported.id, &bytes).Ok());
    EXPECT_EQ(bytes, good);
    ASSERT_TRUE(store.Audit({}, &audit).Ok());
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0].action, QLatin1String(AuditAction::RecordingImported));
}

// Five recordings: two loggers, a day apart, one reviewed, one deleted.
class ArchiveListTest : public StoreTest {
protected:
    // Stores five one-hour downloads, approves ids[1] and deletes ids[4]. Any ASSERT failing here
    // stops the test before its body runs.
    void SetUp() override {
        StoreTest::SetUp();
        OpenStore(store);
        const struct {
            const char* model;
            const char* serial;
            int64_t start;
            const char* summary;
        } recordings[] = {
            {"ZR-8", "AAA00001", kMarch2026, "no excursion"},
            {"ZR-8", "AAA00001", kMarch2026 + 86400, "2 excursions above 8.0"},
            {"ZR-8", "BBB00002", kMarch2026, "cold room 100% ok"},
            {"ZR-6", "CCC00003", kMarch2026 + 2 * 86400, "no excursion"},
            {"ZR-6", "CCC00003", kMarch2026 + 3 * 86400, "deleted one"},
        };
        int seed = 10;
        for (const auto& r : recordings) {
            const Download d(r.model, r.serial, r.start, 60, ++seed);  // one hour of records
            const ArchiveStore::Stored s =
                store.StoreDownload(d.set, d.history, QString::fromUtf8(r.summary));
            ASSERT_TRUE(s.status.Ok());
            ids.push_back(s.id);
        }
        ASSERT_TRUE(
            store.Review(ids[1], QLatin1String(ReviewVerdict::Approved), QStringLiteral("checked")).Ok());
        ASSERT_TRUE(store.Delete(ids[4], QStringLiteral("test run")).Ok());
    }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
    // that return void.
    std::vector<qint64> Listed(const RecordingFilter& filter) {
        std::vector<RecordingInfo> list;
        const ArchiveStatus status = store.List(filter, &list);
        EXPECT_TRUE(status.Ok()) << status.message.toStdString();
        return Ids(list);
    }

    ArchiveStore store;
    std::vector<qint64> ids;
};

TEST_F(ArchiveListTest, FiltersSelectByLoggerTimeTextAndReview) {
    using Review = RecordingFilter::Review;
    // Starts from a default RecordingFilter and applies one setter, so each case differs from the
    // defaults only where it says.
    auto filter = [](std::function<void(RecordingFilter&)> set) {
        RecordingFilter f;
        set(f);
        return f;
    };
    // Recordings match a time range when their span overlaps it, with inclusive ends. "records on
    // the first day" ends at kMarch2026 + 86399, one second before ids[1] starts, so only ids[0]
    // and ids[2] match. The other range starts at kMarch2026 + 86400 + 59 * 60, exactly ids[1]'s
    // last record. So ids[1] matches, and ids[0], whose last record is at kMarch2026 + 3540, does
    // not.
    const struct Case {
        const char* name;
        // Text matching ignores case: "EXCURSION" finds both "no excursion" rows and "2
        // excursions". Percent and underscore are matched literally. "1%ok" would match "100% ok"
        // and "no_" would match "no excursion" if either character acted as a wildcard, so both
        // cases must list nothing.
        RecordingFilter filter;
        // The default filter in "everything" lists ids[4] too, so deleted recordings are included
        // unless includeDeleted is set to false.
        std::vector<int> expected;  // indices into ids, in list order (serial, model, time)
    } cases[] = {
        {"everything", {}, {0, 1, 2, 3, 4}},
        {"live only", filter([](RecordingFilter& f) { f.includeDeleted = false; }), {0, 1, 2, 3}},
        {"serial", filter([](RecordingFilter& f) { f.serial = QStringLiteral("AAA00001"); }), {0, 1}},
        {"model", filter([](RecordingFilter& f) { f.model = QStringLiteral("ZR-6"); }), {3, 4}},
        {"records on the first day",
         filter([](RecordingFilter& f) { f.from = kMarch2026, f.to = kMarch2026 + 86399; }),
         {0, 2}},
        {"range touching the last record only",
         filter([](RecordingFilter& f) { f.from = kMarch2026 + 86400 + 59 * 60; }),
         {1, 3, 4}},
        {"text in any case",
         filter([](RecordingFilter& f) { f.text = QStringLiteral("EXCURSION"); }),
         {0, 1, 3}},
        {"a percent sign", filter([](RecordingFilter& f) { f.text = QStringLiteral("100%"); }), {2}},
        {"a percent sign is no wildcard",
         filter([](RecordingFilter& f) { f.text = QStringLiteral("1%ok"); }),
         {}},
        {"an underscore is a character",
         filter([](RecordingFilter& f) { f.text = QStringLiteral("no_"); }),
         {}},
        {"reviewed", filter([](RecordingFilter& f) { f.review = Review::Reviewed; }), {1}},
        {"not reviewed, live, logger",
         filter([](RecordingFilter& f) {
             // The comma operator sets three fields in one expression. ZR-6 leaves ids[3] and
             // ids[4], dropping deleted rows leaves ids[3], and that one was never reviewed.
             f.review = Review::NotReviewed, f.includeDeleted = false, f.model = QStringLiteral("ZR-6");
         }),
         {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<qint64> expected;
        // Indices are mapped to the ids stored in SetUp, so the cases read independently of the
        // actual id values.
        for (int i : c.expected) expected.push_back(ids[static_cast<size_t>(i)]);
        EXPECT_EQ(Listed(c.filter), expected);
    }
}

// A second review replaces the verdict and comment, and its audit entry carries the old verdict,
// the new one and the comment as its reason. The failing reviews at the end must add no entries,
// so the count stays at two: SetUp's review and this one.
TEST_F(ArchiveListTest, ReviewMarksAreEntriesBoundToTheRecordingsHash) {
    RecordingInfo r;
    ASSERT_TRUE(store.Find(ids[1], &r).Ok());
    EXPECT_EQ(r.verdict, QLatin1String(ReviewVerdict::Approved));
    EXPECT_EQ(r.reviewComment, QStringLiteral("checked"));
    // The fixture's store was default-constructed, so the reviewer is the login of
    // Actor::OfThisProcess.
    EXPECT_EQ(r.reviewedBy, Actor::OfThisProcess().login);

    ASSERT_TRUE(
        store.Review(ids[1], QLatin1String(ReviewVerdict::Reviewed), QStringLiteral("second look")).Ok());
    ASSERT_TRUE(store.Find(ids[1], &r).Ok());
    EXPECT_EQ(r.verdict, QLatin1String(ReviewVerdict::Reviewed));
    EXPECT_EQ(r.reviewComment, QStringLiteral("second look"));
    AuditFilter marks;
    marks.action = QLatin1String(AuditAction::RecordingReviewed);
    std::vector<AuditEntry> audit;
    ASSERT_TRUE(store.Audit(marks, &audit).Ok());
    ASSERT_EQ(audit.size(), 2u);
    EXPECT_EQ(audit[1].recordingSha256, r.sha256);
    EXPECT_EQ(audit[1].oldValue, QLatin1String(ReviewVerdict::Approved));
    EXPECT_EQ(audit[1].newValue, QLatin1String(ReviewVerdict::Reviewed));
    EXPECT_EQ(audit[1].reason, QStringLiteral("second look"));

    // ids[0] is live and exists, so the error can only come from "fine" not being a known verdict.
    EXPECT_EQ(store.Review(ids[0], QStringLiteral("fine"), {}).error, ArchiveError::BadVerdict);
    EXPECT_EQ(store.Review(ids[4], QLatin1String(ReviewVerdict::Reviewed), {}).error,
              ArchiveError::RecordingDeleted);
    // Only a handful of recordings exist, so id 9999 matches none.
    EXPECT_EQ(store.Review(9999, QLatin1String(ReviewVerdict::Reviewed), {}).error,
              ArchiveError::NoRecording);
    ASSERT_TRUE(store.Audit(marks, &audit).Ok());
    EXPECT_EQ(audit.size(), 2u);
}

TEST_F(ArchiveListTest, DeletingNeedsAReasonDropsTheBytesAndKeepsTheEntry) {
    for (const QString& reason : {QString(), QStringLiteral("  \t")})
        EXPECT_EQ(store.Delete(ids[0], reason).error, ArchiveError::ReasonRequired);
    QByteArray bytes;
    ASSERT_TRUE(store.Bytes(ids[0], &bytes).Ok());

    RecordingInfo r;
    ASSERT_TRUE(store.Find(ids[4], &r).Ok());
    EXPECT_TRUE(r.deleted);
    EXPECT_EQ(r.deleteReason, QStringLiteral("test run"));
    EXPECT_EQ(r.deletedBy, Actor::OfThisProcess().login);
    EXPECT_EQ(store.Bytes(ids[4], &bytes).error, ArchiveError::RecordingDeleted);
    // The export of a deleted recording fails before it writes anything, so no file appears at the
    // target path.
    EXPECT_EQ(store.ExportToFile(ids[4], Path(QStringLiteral("x.jc"))).error, ArchiveError::RecordingDeleted);
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("x.jc"))));
    EXPECT_EQ(store.Delete(ids[4], QStringLiteral("again")).error, ArchiveError::RecordingDeleted);
    // RawArchive reads the on-disk layout under the fixture path, and BytesFile gives the file
    // that holds one recording's bytes.
    RawArchive raw(Path());
    EXPECT_FALSE(QFileInfo::exists(raw.BytesFile(ids[4])));
    EXPECT_TRUE(QFileInfo::exists(raw.BytesFile(ids[3])));
    // Nothing of the deletion is left beside the files.
    EXPECT_EQ(QDir(QFileInfo(raw.BytesFile(ids[4])).path()).entryList(QDir::Files | QDir::Hidden).size(),
              QDir(QFileInfo(raw.BytesFile(ids[4])).path())
                  .entryList({QStringLiteral("*.jc")}, QDir::Files)
                  .size());

    AuditFilter deletions;
    deletions.action = QLatin1String(AuditAction::RecordingDeleted);
    std::vector<AuditEntry> audit;
    ASSERT_TRUE(store.Audit(deletions, &audit).Ok());
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0].recordingSha256, r.sha256);
    EXPECT_EQ(audit[0].reason, QStringLiteral("test run"));
    EXPECT_TRUE(store.Verify().Ok());

    // The same download stored again brings the bytes back under the same id.
    const Download d("ZR-6", "CCC00003", kMarch2026 + 3 * 86400, 60, 15);
    // With SetUp's seed 15 the bytes, and so the hash, equal the deleted recording's. The store
    // reports it as added again and reuses ids[4].
    const ArchiveStore::Stored again = store.StoreDownload(d.set, d.history, QStringLiteral("deleted one"));
    ASSERT_TRUE(again.status.Ok());
    EXPECT_TRUE(again.added);
    EXPECT_EQ(again.id, ids[4]);
    ASSERT_TRUE(store.Bytes(ids[4], &bytes).Ok());
    EXPECT_EQ(bytes, d.Bytes());
    EXPECT_TRUE(store.Verify().Ok());
}

// A clock that ticks one second per reading.
qint64 TickingClock() {
    // Each call adds 1000 before returning, so successive readings are one second apart and never
    // equal. The "time" filter cases rely on that to select a single entry.
    static std::atomic<qint64> now{1772409600000};
    return now += 1000;
}

// The list reads its rows apart from Find: every field comes out the same, texts that repeat from row to
// row, empty and absent texts and texts beyond ASCII included.
TEST_F(ArchiveListTest, EachListedRecordingIsWhatFindGives) {
    // Adds a recording with a null summary, one with a non-ASCII summary and review comment, and
    // one imported from a non-ASCII path. This gives List rows with null, repeated and non-ASCII
    // texts to compare against Find.
    const Download plain("ZR-8", "AAA00001", kMarch2026 + 5 * 86400, 60, 40);
    ASSERT_TRUE(store.StoreDownload(plain.set, plain.history, QString()).status.Ok());
    const Download cold("ZR-8", "AAA00001", kMarch2026 + 6 * 86400, 60, 41);
    const ArchiveStore::Stored marked =
        store.StoreDownload(cold.set, cold.history, QStringLiteral("冷库 2 次超限 ≥ 8.0 ℃"));
    ASSERT_TRUE(marked.status.Ok());
    ASSERT_TRUE(
        store.Review(marked.id, QLatin1String(ReviewVerdict::Reviewed), QStringLiteral("已复核")).Ok());
    const Download imported("ZR-6", "DDD00004", kMarch2026, 60, 42);
    ASSERT_TRUE(WriteFileBytes(Path(QStringLiteral("导入.jc")), imported.Bytes()));
    ASSERT_TRUE(store.ImportFile(Path(QStringLiteral("导入.jc"))).status.Ok());

    std::vector<RecordingInfo> list;
    ASSERT_TRUE(store.List({}, &list).Ok());
    // Five seeded recordings plus the three added here make eight rows.
    ASSERT_EQ(list.size(), ids.size() + 3);
    for (const RecordingInfo& listed : list) {
        SCOPED_TRACE(listed.id);
        RecordingInfo found;
        ASSERT_TRUE(store.Find(listed.id, &found).Ok());
        EXPECT_EQ(listed.sha256, found.sha256);
        EXPECT_EQ(listed.logger, found.logger);
        EXPECT_EQ(listed.firstTime, found.firstTime);
        EXPECT_EQ(listed.lastTime, found.lastTime);
        EXPECT_EQ(listed.recordCount, found.recordCount);
        EXPECT_EQ(listed.channelCount, found.channelCount);
        EXPECT_EQ(listed.byteCount, found.byteCount);
        EXPECT_EQ(listed.storedAt, found.storedAt);
        EXPECT_EQ(listed.deleted, found.deleted);
        EXPECT_EQ(listed.deletedAt, found.deletedAt);
        EXPECT_EQ(listed.reviewedAt, found.reviewedAt);
        const std::pair<const QString&, const QString&> texts[] = {
            {listed.summary, found.summary},
            {listed.origin, found.origin},
            {listed.source, found.source},
            {listed.storedBy, found.storedBy},
            {listed.storedHost, found.storedHost},
            {listed.deletedBy, found.deletedBy},
            {listed.deleteReason, found.deleteReason},
            {listed.verdict, found.verdict},
            {listed.reviewComment, found.reviewComment},
            {listed.reviewedBy, found.reviewedBy},
        };
        for (const auto& [a, b] : texts) {
            EXPECT_EQ(a, b);
            // QString treats a null and an empty string as equal, so isNull is compared separately
            // to catch List returning "" where Find returns a null string.
            EXPECT_EQ(a.isNull(), b.isNull()) << b.toStdString();
        }
    }
    // Returns a copy of the listed row with the given id.
    const auto byId = [&list](qint64 id) {
        return *std::find_if(list.begin(), list.end(), [id](const RecordingInfo& r) { return r.id == id; });
    };
    EXPECT_EQ(byId(marked.id).summary, QStringLiteral("冷库 2 次超限 ≥ 8.0 ℃"));
    EXPECT_EQ(byId(marked.id).reviewComment, QStringLiteral("已复核"));
    EXPECT_EQ(byId(ids[4]).deleteReason, QStringLiteral("test run"));
}

TEST_F(ArchiveStoreTest, LoggerEntriesAreChainedAndFiltered) {
    ArchiveStore store({QStringLiteral("tech"), QStringLiteral("bench-1")});
    // The ticking clock gives each appended entry its own second, so at differs between all three.
    store.SetClock(TickingClock);
    OpenStore(store);
    const LoggerIdentity a{QStringLiteral("ZR-8"), QStringLiteral("AAA00001")};
    const LoggerIdentity b{QStringLiteral("ZR-8"), QStringLiteral("BBB00002")};
    const AuditEvent events[] = {
        {a,
         QLatin1String(AuditAction::ConfigurationWritten),
         {},
         QStringLiteral("interval=60"),
         QStringLiteral("interval=300"),
         QStringLiteral("winter setting")},
        {b,
         QLatin1String(AuditAction::ClockSet),
         {},
         QStringLiteral("2026-03-02 08:00:03"),
         QStringLiteral("2026-03-02 08:00:00"),
         {}},
        {a, QLatin1String(AuditAction::RecordingStopped), {}, {}, {}, {}},
    };
    std::vector<AuditEntry> appended;
    for (const AuditEvent& e : events) {
        AuditEntry entry;
        ASSERT_TRUE(store.Append(e, &entry).Ok());
        appended.push_back(entry);
    }
    std::vector<AuditEntry> all;
    ASSERT_TRUE(store.Audit({}, &all).Ok());
    ASSERT_EQ(all.size(), 3u);
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        // seq starts at 1, and each prevHash is the previous entry's hash, or GenesisHash for the
        // first, which links the entries into one chain.
        EXPECT_EQ(all[i].seq, static_cast<qint64>(i + 1));
        EXPECT_EQ(all[i].hash, appended[i].hash);
        EXPECT_EQ(all[i].hash, AuditChain::HashOf(all[i]));
        EXPECT_EQ(all[i].prevHash, i == 0 ? AuditChain::GenesisHash() : all[i - 1].hash);
        EXPECT_EQ(all[i].login, QStringLiteral("tech"));
        EXPECT_EQ(all[i].host, QStringLiteral("bench-1"));
        EXPECT_EQ(all[i].action, events[i].action);
        EXPECT_EQ(all[i].oldValue, events[i].oldValue);
        EXPECT_EQ(all[i].newValue, events[i].newValue);
        EXPECT_EQ(all[i].reason, events[i].reason);
    }
    // The AuditFilter fields used here, by position, are model, serial, from, to, action and,
    // last, text; the sixth stays empty in every case. "time" sets from and to to the same instant
    // and gets only seq 2, so both bounds are inclusive. from + 1 then leaves seq 3.
    const struct {
        const char* name;
        AuditFilter filter;
        std::vector<qint64> seqs;
    } cases[] = {
        {"logger", {a.model, a.serial, {}, {}, {}, {}, {}}, {1, 3}},
        {"action", {{}, {}, {}, {}, QLatin1String(AuditAction::ClockSet), {}, {}}, {2}},
        {"text in a value", {{}, {}, {}, {}, {}, {}, QStringLiteral("INTERVAL=300")}, {1}},
        {"text in a reason", {{}, {}, {}, {}, {}, {}, QStringLiteral("winter")}, {1}},
        {"time", {{}, {}, all[1].at, all[1].at, {}, {}, {}}, {2}},
        {"from a time on", {{}, {}, all[1].at + 1, {}, {}, {}, {}}, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AuditEntry> found;
        ASSERT_TRUE(store.Audit(c.filter, &found).Ok());
        std::vector<qint64> seqs;
        for (const AuditEntry& e : found) seqs.push_back(e.seq);
        EXPECT_EQ(seqs, c.seqs);
    }
}

// HashOf must be the lowercase hex SHA-256 of Canonical, and changing any single field, including
// where one field ends and the next begins, must change it. In base, host, logger, newValue,
// reason and recordingSha256 stay unset, so the changes that set them are changes too.
TEST(AuditChainTest, EveryFieldAndItsBoundariesChangeTheHash) {
    AuditEntry base;
    base.seq = 7;
    base.at = 1772409600123;
    base.login = QStringLiteral("quality");
    base.action = QStringLiteral("configuration-written");
    base.oldValue = QStringLiteral("ab");
    base.prevHash = AuditChain::GenesisHash();
    const QString hash = AuditChain::HashOf(base);
    EXPECT_EQ(hash,
              QString::fromLatin1(
                  QCryptographicHash::hash(AuditChain::Canonical(base), QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(hash.size(), 64);
    // Splitting "ab" into "a" and "b" across two fields keeps the characters but moves the
    // boundary. The "ab\n0:" case adds a line break and a colon to a value, and both must still
    // hash differently.
    const std::vector<std::function<void(AuditEntry&)>> changes = {
        [](AuditEntry& e) { e.seq = 8; },
        [](AuditEntry& e) { e.at += 1; },
        [](AuditEntry& e) { e.login = QStringLiteral("qualitx"); },
        [](AuditEntry& e) { e.host = QStringLiteral("h"); },
        [](AuditEntry& e) { e.logger.model = QStringLiteral("m"); },
        [](AuditEntry& e) { e.logger.serial = QStringLiteral("s"); },
        [](AuditEntry& e) { e.action = QStringLiteral("clock-set"); },
        [](AuditEntry& e) { e.recordingSha256 = QStringLiteral("00"); },
        // The same characters split differently between two fields.
        [](AuditEntry& e) { e.oldValue = QStringLiteral("a"), e.newValue = QStringLiteral("b"); },
        [](AuditEntry& e) { e.oldValue = QStringLiteral("ab\n0:"); },
        [](AuditEntry& e) { e.reason = QStringLiteral("r"); },
        [](AuditEntry& e) { e.prevHash[0] = QLatin1Char('1'); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        AuditEntry changed = base;
        changes[i](changed);
        EXPECT_NE(AuditChain::HashOf(changed), hash) << "change " << i;
    }
    AuditEntry withHash = base;
    withHash.hash = QStringLiteral("anything");
    // The hash field is not an input to HashOf, so an entry can hold its own hash and still be
    // checked against it.
    EXPECT_EQ(AuditChain::HashOf(withHash), hash);
}

// The worker opens its own store on the same location and stores a recording. There, using the
// main thread's store must fail with WrongThread, while afterwards the main store's Find sees the
// worker's recording.
TEST_F(ArchiveStoreTest, AStoreOnAWorkerThreadUsesItsOwnConnection) {
    ArchiveStore mine;
    OpenStore(mine);
    const Download d("ZR-8", "THREAD01", kMarch2026, 100, 4);
    ArchiveStore::Stored fromWorker;
    ArchiveError mineFromWorker = ArchiveError::None;
    // The captures by reference stay valid because the thread is waited for, and deleted, before
    // they go out of scope.
    QThread* worker = QThread::create([&] {
        ArchiveStore own;
        const ArchiveStatus opened = own.Open(Location());
        // The open status is kept first, so a failed Open is what the assert at 513 reports.
        fromWorker.status = opened;
        if (opened.Ok()) fromWorker = own.StoreDownload(d.set, d.history);
        std::vector<RecordingInfo> list;
        mineFromWorker = mine.List({}, &list).error;
    });
    worker->start();
    // Waits at most 60000 ms, so a hung worker fails the test instead of blocking it.
    ASSERT_TRUE(worker->wait(60000));
    delete worker;
    ASSERT_TRUE(fromWorker.status.Ok()) << fromWorker.status.message.toStdString();
    EXPECT_EQ(mineFromWorker, ArchiveError::WrongThread);
    RecordingInfo r;
    ASSERT_TRUE(mine.Find(fromWorker.id, &r).Ok());
    EXPECT_EQ(r.logger.serial, QStringLiteral("THREAD01"));
}

// Listing, storing and verifying on a store that was never opened all report NotOpen.
TEST_F(ArchiveStoreTest, CallsBeforeOpenSaySo) {
    ArchiveStore store;
    std::vector<RecordingInfo> list;
    EXPECT_EQ(store.List({}, &list).error, ArchiveError::NotOpen);
    const Download d("ZR-8", "X", kMarch2026, 1, 1);
    EXPECT_EQ(store.StoreDownload(d.set, d.history).status.error, ArchiveError::NotOpen);
    EXPECT_EQ(store.Verify().status.error, ArchiveError::NotOpen);
}

}  // namespace
