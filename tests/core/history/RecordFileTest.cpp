/*
 * Tests RecordFile, which saves a HistoryDataSet with its DeviceParameters block as one file and
 * loads it back. As the offsets used here show, the file holds the block bytes, an int32 record
 * count, int64 time stamps, one section per channel (statistics as doubles, an int32 valid count
 * at offset 40, values from offset 44), then an int32 break-point count and the break points, and
 * FileLength gives that size from the counts. The cases check naming, layout in both editions,
 * that the in-memory bytes and image pieces match the saved file, round trips, and that every
 * refused load leaves the current set and block as they were. Failure reports name the record and
 * channel, chunked two-thread loads must match a single pass, and memory limits and write failures
 * are reported. Each test works in its own temporary directory, and the global edition is reset
 * afterwards.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "core/history/BlockSummary.h"
#include "core/history/HistoryDataSet.h"
#include "core/history/RecordChunks.h"
#include "core/history/RecordFile.h"
#include "core/model/DateTimeField.h"
#include "core/model/DeviceContext.h"
#include "core/model/DeviceParameters.h"
#include "core/model/Edition.h"
#include "support/ChildRun.h"
#include "support/TimeZoneScope.h"

namespace {

using Bytes = std::vector<uint8_t>;
// A fixed base epoch; records sit at multiples of 60 s after it to match the interval that Block
// writes.
constexpr int64_t t0 = 1772409600;

// Reads the whole file as bytes; a path that cannot be opened gives an empty vector.
Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// memcpy reads a value at any byte offset without alignment concerns and in host byte order, so
// the layout checks assume the file stores host-order values.
template <typename T>
T At(const Bytes& b, size_t offset) {
    T v;
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}

// Writes a value over existing bytes at an offset; the buffer must already be long enough, since
// nothing is appended.
template <typename T>
void Put(Bytes& b, size_t offset, T v) {
    std::memcpy(b.data() + offset, &v, sizeof v);
}

class RecordFileTest : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX and creates the directory; the ASSERT stops the test before any
    // path under an empty dir is used.
    void SetUp() override {
        char pattern[] = "/tmp/zorva-recordfile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    // The edition is global state, so it is put back to Chinese for the next test whatever this
    // one switched it to.
    void TearDown() override {
        std::filesystem::remove_all(dir);
        SetEdition(Edition::Chinese);
    }
    void UseEdition(Edition e) { SetEdition(e); }

    // Block with the given mask, interval 60, a serial number, channel 1 limits 0..50.
    static DeviceParameters Block(int capacity, uint8_t mask) {
        DeviceParameters p(capacity);
        p.SetByte(DeviceParameters::kChannelMask, mask);
        p.RebuildEnabledChannels();
        p.SetBigEndian32(DeviceParameters::kRecordInterval, 60);
        ChannelConfig c;
        c.rangeUpper = 500;
        c.alarmUpper = 300;
        p.SetChannel(1, c);
        p.SetBigEndian32(p.Offsets().deviceInfo + DeviceParameters::kInfoCapacity, 60000);
        std::memcpy(p.Data() + p.Offsets().deviceInfo + DeviceParameters::kInfoSerial, "A1B2C3D4", 8);
        return p;
    }

    // Channels from the block; record i at times[i] with value base + i + 0.5 per channel j (base 10 j).
    static void FillSet(HistoryDataSet& set, const DeviceParameters& p, const std::vector<int64_t>& times,
                        const std::vector<BreakPoint>& breaks) {
        set.ClearData();
        set.LoadChannels(p);
        set.timestamps.assign(times.begin(), times.end());
        set.recordCount = static_cast<int>(times.size());
        for (size_t j = 0; j < set.channels.size(); ++j)
            for (size_t i = 0; i < times.size(); ++i) set.channels[j].values.push_back(10.0 * j + i + 0.5);
        set.breakPoints = breaks;
        set.SetRangeAll();
        set.RecomputeRangeStatistics();
    }

    // Doubles are compared with EXPECT_EQ, not within a tolerance, because a save and load must
    // give back the exact bits.
    static void ExpectSameSet(const HistoryDataSet& a, const HistoryDataSet& b) {
        EXPECT_EQ(a.recordCount, b.recordCount);
        EXPECT_EQ(a.timestamps, b.timestamps);
        EXPECT_EQ(a.breakPoints, b.breakPoints);
        EXPECT_EQ(a.recordInterval, b.recordInterval);
        ASSERT_EQ(a.channels.size(), b.channels.size());
        for (size_t j = 0; j < a.channels.size(); ++j) {
            const ChannelSeries& x = a.channels[j];
            const ChannelSeries& y = b.channels[j];
            EXPECT_EQ(x.channelNumber, y.channelNumber);
            EXPECT_EQ(x.values, y.values);
            EXPECT_EQ(x.maximum, y.maximum);
            EXPECT_EQ(x.minimum, y.minimum);
            EXPECT_EQ(x.average, y.average);
            EXPECT_EQ(x.displayTop, y.displayTop);
            EXPECT_EQ(x.displayBottom, y.displayBottom);
            EXPECT_EQ(x.validCount, y.validCount);
        }
    }

    std::string dir;
};

// ".jc" is appended unless the chosen name already ends in lowercase ".jc"; ".JC" and ".jcx" get
// another suffix, and a dot in a directory name is not an extension. On opening, any case of ".jc"
// is accepted, but only at the end of the last path component.
TEST_F(RecordFileTest, SaveNamesAndOpenExtensions) {
    struct SaveCase {
        const char* chosen;
        const char* written;
    } saves[] = {{"/d/run", "/d/run.jc"},       {"/d/run.jc", "/d/run.jc"},
                 {"/d/run.JC", "/d/run.JC.jc"}, {"/d/run.txt", "/d/run.txt.jc"},
                 {"/d.x/run", "/d.x/run.jc"},   {"/d/run.jcx", "/d/run.jcx.jc"}};
    for (const SaveCase& c : saves) EXPECT_EQ(RecordFile::SavePath(c.chosen), c.written) << c.chosen;
    struct OpenCase {
        const char* path;
        bool accepted;
    } opens[] = {{"/d/run.jc", true},   {"/d/run.JC", true},  {"/d/run.Jc", true},  {"/d/run", false},
                 {"/d/run.jcx", false}, {"/d.jc/run", false}, {"/d/run.txt", false}};
    for (const OpenCase& c : opens) EXPECT_EQ(RecordFile::HasExtension(c.path), c.accepted) << c.path;
}

// Block size and slot count differ by edition, so the same three records give 376 bytes with a
// 204-byte block and 400 with a 228-byte one: 204 + 4 + 3 × 8 + 2 × (44 + 3 × 8) + 4 + 4 = 376.
TEST_F(RecordFileTest, ExampleFileHasItsSizeAndLayoutInBothEditions) {
    struct Case {
        Edition edition;
        int blockSize;
        size_t fileSize;
    } cases[] = {{Edition::Chinese, 204, 376}, {Edition::English, 228, 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileSize);
        UseEdition(c.edition);
        const DeviceParameters p = Block(ChannelCapacity(), 0x03);
        HistoryDataSet set;
        FillSet(set, p, {t0, t0 + 60, t0 + 180}, {2});
        // Making record 1 of the second section invalid leaves 10.5 and 12.5, so maximum 12.5,
        // minimum 10.5, average 11.5 and valid count 2, all checked at their offsets below.
        set.channels[1].values[1] = InvalidSample;
        set.RecomputeRangeStatistics();
        std::string written;
        ASSERT_EQ(RecordFile::Save(dir + "/example", set, p, &written), RecordFileStatus::Ok);
        EXPECT_EQ(written, dir + "/example.jc");

        const Bytes f = ReadAll(written);
        ASSERT_EQ(f.size(), c.fileSize);
        const size_t b = static_cast<size_t>(c.blockSize);
        EXPECT_TRUE(std::equal(p.Data(), p.Data() + b, f.begin()));
        // The record count follows the block at b, the first stamp at b + 4, and the third at b +
        // 4 + 2 × 8 = b + 20.
        EXPECT_EQ(At<int32_t>(f, b), 3);
        EXPECT_EQ(At<int64_t>(f, b + 4), t0);
        EXPECT_EQ(At<int64_t>(f, b + 20), t0 + 180);
        // The stamps end at b + 4 + 24 = b + 28, and the first channel's section is 44 + 3 × 8 =
        // 68 bytes, so the second section starts at b + 96.
        const size_t second = b + 28 + 68;            // second channel's section
        EXPECT_EQ(At<double>(f, second), 12.5);       // maximum
        EXPECT_EQ(At<double>(f, second + 8), 10.5);   // minimum
        EXPECT_EQ(At<double>(f, second + 16), 11.5);  // average
        EXPECT_EQ(At<double>(f, second + 24), 50.0);  // displayTop = range upper of channel 1
        EXPECT_EQ(At<int32_t>(f, second + 40), 2);
        EXPECT_EQ(At<double>(f, second + 44 + 8), InvalidSample);
        // The last eight bytes are the break-point count, 1, and the break point itself, 2.
        EXPECT_EQ(At<int32_t>(f, f.size() - 8), 1);
        EXPECT_EQ(At<int32_t>(f, f.size() - 4), 2);

        HistoryDataSet loaded;
        DeviceParameters history(ChannelCapacity());
        // history starts as a default block with the edition's slot count and must come back equal
        // to the saved block.
        ASSERT_EQ(RecordFile::Load(written, loaded, history), RecordFileStatus::Ok);
        EXPECT_TRUE(history == p);
        ExpectSameSet(loaded, set);
        EXPECT_EQ(loaded.channels[1].values[1], InvalidSample);
        EXPECT_TRUE(loaded.IsBreakPoint(2));
    }
}

// With no break points the file still ends in a count: 204 + 4 + 2 × 8 + (44 + 2 × 8) + 4 = 288
// bytes, the last four of them zero.
TEST_F(RecordFileTest, NoBreakPointsEndWithFourZeroBytes) {
    const DeviceParameters p = Block(6, 0x01);
    HistoryDataSet set;
    FillSet(set, p, {t0, t0 + 60}, {});
    ASSERT_EQ(RecordFile::Save(dir + "/plain.jc", set, p), RecordFileStatus::Ok);
    const Bytes f = ReadAll(dir + "/plain.jc");
    ASSERT_EQ(static_cast<int64_t>(f.size()), RecordFile::FileLength(204, 2, 1, 0));
    EXPECT_EQ(Bytes(f.end() - 4, f.end()), Bytes(4, 0));
}

// The archive stores the in-memory bytes, or the pieces of the image, as the save button's file: they
// must be the same bytes.
TEST_F(RecordFileTest, BytesInMemoryAreTheBytesOfTheSavedFile) {
    // A thousand records with break points at 10 and 500, for the case with long arrays.
    std::vector<int64_t> thousand;
    for (int i = 0; i < 1000; ++i) thousand.push_back(t0 + 60 * i);
    struct Case {
        const char* name;
        Edition edition;
        uint8_t mask;
        std::vector<int64_t> times;
        std::vector<BreakPoint> breaks;
        std::function<void(HistoryDataSet&)> change;
    } cases[] = {
        {"break points and an invalid sample",
         Edition::Chinese,
         0x03,
         {t0, t0 + 60, t0 + 7200},
         {2},
         [](HistoryDataSet& set) {
             // Recomputing after the edit keeps the saved statistics consistent with the values,
             // as a real set's would be.
             set.channels[1].values[0] = InvalidSample;
             set.RecomputeRangeStatistics();
         }},
        {"statistics of a query",
         Edition::English,
         0x85,
         {t0, t0 + 60, t0 + 120, t0 + 180},
         {},
         [](HistoryDataSet& set) { ASSERT_TRUE(set.ApplyQuery(t0 + 60, t0 + 120)); }},
        {"a channel short of samples",
         Edition::English,
         0x06,
         {t0, t0 + 60, t0 + 120},
         {},
         [](HistoryDataSet& set) { set.channels[0].values.resize(1); }},
        {"no records", Edition::Chinese, 0x01, {}, {}, [](HistoryDataSet&) {}},
        // Arrays long enough to be borrowed from the set, between copied fields and a padded channel.
        {"a thousand records, one channel short",
         Edition::Chinese,
         0x07,
         thousand,
         {10, 500},
         [](HistoryDataSet& set) { set.channels[1].values.resize(300); }},
    };
    // Each case is checked three ways: the file's length equals FileLength of the set's counts,
    // Bytes gives the file's bytes, and the image pieces joined in order give them too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseEdition(c.edition);
        const DeviceParameters p = Block(ChannelCapacity(), c.mask);
        HistoryDataSet set;
        FillSet(set, p, c.times, c.breaks);
        c.change(set);
        std::string written;
        ASSERT_EQ(RecordFile::Save(dir + "/same", set, p, &written), RecordFileStatus::Ok);
        const Bytes file = ReadAll(written);
        // FileLength is taken from recordCount, not from each channel's length, so a channel with
        // fewer values than records must be padded up to recordCount in the file.
        EXPECT_EQ(static_cast<int64_t>(file.size()),
                  RecordFile::FileLength(static_cast<int>(p.Size()), set.recordCount,
                                         static_cast<int64_t>(set.channels.size()),
                                         static_cast<int64_t>(set.breakPoints.size())));
        EXPECT_EQ(RecordFile::Bytes(set, p), file);
        // ImageLocked is called while the set's mutex is held, and the lock stays until the pieces
        // have been copied, since pieces may point into the set's own arrays.
        std::lock_guard<std::mutex> lock(set.Mutex());
        const RecordFile::Image image = RecordFile::ImageLocked(set, p);
        Bytes joined;
        for (const RecordFile::Image::Piece& piece : image.pieces)
            joined.insert(joined.end(), piece.data, piece.data + piece.size);
        EXPECT_EQ(image.size, static_cast<int64_t>(joined.size()));
        EXPECT_EQ(joined, file);
    }
}

// The single channel (section j = 0) holds 0.5, 1.5, 2.5, 3.5; the query keeps records 1 and 2,
// giving maximum 2.5, minimum 1.5 and valid count 2. The file still holds all four records: the
// reload spans 0 to 3 but keeps the statistics that were saved.
TEST_F(RecordFileTest, FileSavedAfterQueryReloadsAllRecordsWithTheQueryStatistics) {
    const DeviceParameters p = Block(6, 0x02);
    HistoryDataSet set;
    FillSet(set, p, {t0, t0 + 60, t0 + 120, t0 + 180}, {});
    ASSERT_TRUE(set.ApplyQuery(t0 + 60, t0 + 120));
    ASSERT_EQ(set.channels[0].validCount, 2);
    ASSERT_EQ(RecordFile::Save(dir + "/query.jc", set, p), RecordFileStatus::Ok);

    HistoryDataSet loaded;
    DeviceParameters history(6);
    ASSERT_EQ(RecordFile::Load(dir + "/query.jc", loaded, history), RecordFileStatus::Ok);
    EXPECT_EQ(loaded.recordCount, 4);
    EXPECT_EQ(loaded.rangeFirst, 0);
    EXPECT_EQ(loaded.rangeLast, 3);
    const ChannelSeries& c = loaded.channels[0];
    EXPECT_EQ(c.validCount, 2);
    EXPECT_DOUBLE_EQ(c.maximum, 2.5);
    EXPECT_DOUBLE_EQ(c.minimum, 1.5);
    EXPECT_DOUBLE_EQ(c.displayTop, 7.5);  // the query's bounds, not the range limits
    EXPECT_DOUBLE_EQ(c.displayBottom, 1.0);
}

// With no records the file still carries the block, so the two channels of mask 0x03 come back and
// the range is empty.
TEST_F(RecordFileTest, EmptySetRoundTrips) {
    const DeviceParameters p = Block(6, 0x03);
    HistoryDataSet set;
    FillSet(set, p, {}, {});
    ASSERT_EQ(RecordFile::Save(dir + "/empty.jc", set, p), RecordFileStatus::Ok);
    HistoryDataSet loaded;
    DeviceParameters history(6);
    ASSERT_EQ(RecordFile::Load(dir + "/empty.jc", loaded, history), RecordFileStatus::Ok);
    EXPECT_EQ(loaded.recordCount, 0);
    EXPECT_EQ(loaded.channelCount, 2);
    EXPECT_TRUE(loaded.RangeEmpty());
}

// Each damaged copy is loaded over a set built from a different block; after any refusal the set
// must equal an untouched reference and history must still equal that other block, so nothing is
// written before the whole file has been checked.
TEST_F(RecordFileTest, RefusedFilesLeaveTheCurrentSetAndParametersUntouched) {
    const DeviceParameters p = Block(6, 0x03);
    HistoryDataSet source;
    FillSet(source, p, {t0, t0 + 60, t0 + 180}, {2});
    ASSERT_EQ(RecordFile::Save(dir + "/good.jc", source, p), RecordFileStatus::Ok);
    const Bytes good = ReadAll(dir + "/good.jc");
    // A 204-byte block puts the record count at offset 204.
    const size_t b = 204;
    const size_t enabledCount = static_cast<size_t>(p.Offsets().enabledCount);
    const size_t enabledList = static_cast<size_t>(p.Offsets().enabledList);

    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        RecordFileStatus status;
    } cases[] = {
        {"one byte short", [](Bytes& f) { f.pop_back(); }, RecordFileStatus::Damaged},
        {"one byte long", [](Bytes& f) { f.push_back(0); }, RecordFileStatus::Damaged},
        {"shorter than a block", [](Bytes& f) { f.resize(100); }, RecordFileStatus::Damaged},
        {"negative record count", [&](Bytes& f) { Put<int32_t>(f, b, -1); }, RecordFileStatus::Damaged},
        {"record count too large for the file", [&](Bytes& f) { Put<int32_t>(f, b, 0x7FFFFFFF); },
         RecordFileStatus::Damaged},
        {"negative break-point count", [](Bytes& f) { Put<int32_t>(f, f.size() - 8, -1); },
         RecordFileStatus::Damaged},
        // The length does not fit seven channels: damaged, not a file with too many channels.
        {"more channels than slots", [&](Bytes& f) { f[enabledCount] = 7; }, RecordFileStatus::Damaged},
        // Laid out consistently for seven channels, which this edition has no slots for.
        {"consistent layout for more channels than slots",
         [&](Bytes& f) {
             // FileLength(204, 3, 7, 0) is the exact length for seven channels with no break
             // points, and the last four bytes become that zero count, so only the slot count can
             // refuse the file.
             f.resize(RecordFile::FileLength(204, 3, 7, 0));
             f[enabledCount] = 7;
             Put<int32_t>(f, f.size() - 4, 0);
         },
         RecordFileStatus::TooManyChannels},
        {"break points beyond the record count",
         [&](Bytes& f) {
             // As many break points as records, the length grown to match: refused by the count.
             Put<int32_t>(f, f.size() - 8, 3);
             // The count now sits at size − 16 and the three break points 1, 2, 3 fill the last
             // twelve bytes; the length matches, so the count of 3 for three records is what
             // refuses it.
             f.resize(f.size() + 8);
             Put<int32_t>(f, f.size() - 12, 1);
             Put<int32_t>(f, f.size() - 8, 2);
             Put<int32_t>(f, f.size() - 4, 3);
         },
         RecordFileStatus::Damaged},
        {"channel number beyond the slots", [&](Bytes& f) { f[enabledList + 1] = 6; },
         RecordFileStatus::Damaged},
        {"break point at the first record", [](Bytes& f) { Put<int32_t>(f, f.size() - 4, 0); },
         RecordFileStatus::Damaged},
        {"break point past the last record", [](Bytes& f) { Put<int32_t>(f, f.size() - 4, 3); },
         RecordFileStatus::Damaged},
        {"negative break point", [](Bytes& f) { Put<int32_t>(f, f.size() - 4, -7); },
         RecordFileStatus::Damaged},
    };

    // A one-channel block unlike the two-channel file, so a load that changed the set or block
    // even partly would show up.
    const DeviceParameters currentBlock = Block(6, 0x01);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = good;
        c.damage(damaged);
        const std::string path = dir + "/damaged.jc";
        WriteAll(path, damaged);

        HistoryDataSet current, reference;
        FillSet(current, currentBlock, {t0 + 5, t0 + 65}, {});
        FillSet(reference, currentBlock, {t0 + 5, t0 + 65}, {});
        DeviceParameters history = currentBlock;
        EXPECT_EQ(RecordFile::Load(path, current, history), c.status);
        ExpectSameSet(current, reference);
        EXPECT_TRUE(history == currentBlock);
    }

    // Break points out of order would draw other break lines than the file's: refused.
    {
        // Save writes break points as given, so an unordered file can be made; loading it is
        // refused and the one-record current set is kept.
        HistoryDataSet unordered;
        FillSet(unordered, p, {t0, t0 + 60, t0 + 180, t0 + 300}, {3, 2});
        ASSERT_EQ(RecordFile::Save(dir + "/unordered.jc", unordered, p), RecordFileStatus::Ok);
        HistoryDataSet current;
        FillSet(current, currentBlock, {t0 + 5}, {});
        DeviceParameters history = currentBlock;
        EXPECT_EQ(RecordFile::Load(dir + "/unordered.jc", current, history), RecordFileStatus::Damaged);
        EXPECT_EQ(current.recordCount, 1);
    }

    // Paths that cannot be read (a FIFO nobody writes to must not block), and a file of the other edition.
    UseEdition(Edition::English);
    // An English file saved with the English block, then the edition switched back, gives a valid
    // file of the other edition.
    const DeviceParameters english = Block(8, 0x03);
    HistoryDataSet englishSet;
    FillSet(englishSet, english, {t0, t0 + 60, t0 + 180}, {2});
    ASSERT_EQ(RecordFile::Save(dir + "/english.jc", englishSet, english), RecordFileStatus::Ok);
    UseEdition(Edition::Chinese);
    // A FIFO with no writer would block a plain open for reading; loading must return CannotOpen
    // instead of hanging.
    ASSERT_EQ(mkfifo((dir + "/fifo.jc").c_str(), 0600), 0);
    struct PathCase {
        std::string path;
        RecordFileStatus status;
    } paths[] = {{dir + "/missing.jc", RecordFileStatus::CannotOpen},
                 {dir, RecordFileStatus::CannotOpen},
                 {dir + "/fifo.jc", RecordFileStatus::CannotOpen},
                 {"/dev/zero", RecordFileStatus::CannotOpen},
                 {dir + "/english.jc", RecordFileStatus::OtherEdition}};
    for (const PathCase& c : paths) {
        SCOPED_TRACE(c.path);
        HistoryDataSet current, reference;
        FillSet(current, currentBlock, {t0 + 5}, {});
        FillSet(reference, currentBlock, {t0 + 5}, {});
        DeviceParameters history = currentBlock;
        EXPECT_EQ(RecordFile::Load(c.path, current, history), c.status);
        ExpectSameSet(current, reference);
        EXPECT_TRUE(history == currentBlock);
    }
    EXPECT_STREQ(TxIn(Edition::Chinese, RecordFile::Message(RecordFileStatus::OtherEdition)),
                 "该数据记录文件由英文版保存，请用英文版打开");

    // And the other way round: the English edition names the Chinese one.
    UseEdition(Edition::English);
    // history has eight slots to match the English block.
    HistoryDataSet current;
    DeviceParameters history(8);
    EXPECT_EQ(RecordFile::Load(dir + "/good.jc", current, history), RecordFileStatus::OtherEdition);
    EXPECT_STREQ(Tx(RecordFile::Message(RecordFileStatus::OtherEdition)),
                 "This data file was saved by the Chinese edition; open it with the Chinese edition");
    UseEdition(Edition::Chinese);
}

// Random bytes are a damaged file, not one with too many channels nor one of the other edition.
TEST_F(RecordFileTest, RandomBytesAreCalledDamaged) {
    // A fixed seed keeps the 300 buffers per edition the same on every run; lengths run from 0 to
    // 4095 bytes.
    std::mt19937 random(20240611);
    for (Edition edition : {Edition::Chinese, Edition::English}) {
        UseEdition(edition);
        for (int i = 0; i < 300; ++i) {
            Bytes noise(random() % 4096);
            for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
            HistoryDataSet set;
            DeviceParameters history(ChannelCapacity());
            // LoadBytes checks bytes already in memory, so the same checks are reached without a
            // file.
            const RecordFileStatus status = RecordFile::LoadBytes(noise.data(), noise.size(), set, history);
            ASSERT_EQ(status, RecordFileStatus::Damaged)
                << "edition " << static_cast<int>(edition) << ", " << noise.size() << " bytes";
        }
    }
    EXPECT_STREQ(TxIn(Edition::Chinese, RecordFile::Message(RecordFileStatus::Damaged)),
                 "数据记录文件已损坏，或不是本版本保存的文件");
    EXPECT_STREQ(TxIn(Edition::English, RecordFile::Message(RecordFileStatus::Damaged)),
                 "The data file is damaged or was not saved by this edition");
}

// A file whose length matches 2^31 - 1 break points (sparse, 8.6 GB) but which holds two records is
// refused by its count before anything is allocated: in a child allowed 1 GiB more address space, on
// a machine taken to have memory for it, the load ends cleanly as Damaged.
TEST_F(RecordFileTest, BreakPointCountBeyondTheRecordsIsRefusedBeforeAllocating) {
    const DeviceParameters p = Block(6, 0x01);
    const int32_t n = 2, k = 0x7FFFFFFF;
    const int64_t length = RecordFile::FileLength(204, n, 1, k);
    const std::string path = dir + "/breaks.jc";
    const int fd = open(path.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    if (ftruncate(fd, static_cast<off_t>(length)) != 0) {
        close(fd);
        GTEST_SKIP() << "no sparse file of " << length << " bytes here";
    }
    const int64_t times[] = {t0, t0 + 60};
    ASSERT_EQ(pwrite(fd, p.Data(), p.Size(), 0), static_cast<ssize_t>(p.Size()));
    ASSERT_EQ(pwrite(fd, &n, 4, 204), 4);
    ASSERT_EQ(pwrite(fd, times, sizeof times, 208), static_cast<ssize_t>(sizeof times));
    ASSERT_EQ(pwrite(fd, &k, 4, RecordFile::FileLength(204, n, 1, 0) - 4), 4);
    close(fd);

    const ChildOutcome outcome = RunInChild(
        [&] {
            HistoryDataSet set;
            DeviceParameters history(6);
            // The memory limit of 2^40 is far above the file's size, so only the break-point count
            // can refuse it.
            return static_cast<int>(RecordFile::Load(path, set, history, int64_t{1} << 40));
        },
        60, int64_t{1} << 30);
    EXPECT_TRUE(outcome.Returned(static_cast<int>(RecordFileStatus::Damaged))) << outcome.Describe();
}

// A record whose time stamp gives no date the program can show, or whose value is no number, makes
// the whole file damaged; the message names the record (and the channel, as the lists number it).
TEST_F(RecordFileTest, RecordsWithoutADateOrANumberMakeTheFileDamaged) {
    TimeZoneScope zone("Asia/Shanghai");
    const DeviceParameters p = Block(6, 0x05);  // channels 1 and 3
    HistoryDataSet source;
    FillSet(source, p, {t0, t0 + 60, t0 + 180}, {2});
    ASSERT_EQ(RecordFile::Save(dir + "/good.jc", source, p), RecordFileStatus::Ok);
    const Bytes good = ReadAll(dir + "/good.jc");
    // Block 204 plus count 4 puts the stamps at 208; three stamps take 24 bytes; each section is
    // 44 bytes of header plus three 8-byte values.
    const size_t stamps = 208, sections = 208 + 24, section = 44 + 24;
    auto stamp = [&](size_t i) { return stamps + 8 * i; };
    auto value = [&](size_t channel, size_t i) { return sections + section * channel + 44 + 8 * i; };
    // LocalToEpoch gives the last second of year 9999 in the zone set above; one second more is
    // year 10000 and is refused.
    const int64_t lastSecond = LocalToEpoch(9999, 12, 31, 23, 59, 59);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        RecordFileStatus status;
        // record and channel are the indices the load reports; -1 means it named none.
        int record, channel;
    } cases[] = {
        {"time stamp INT64_MAX", [&](Bytes& f) { Put<int64_t>(f, stamp(1), INT64_MAX); },
         RecordFileStatus::Damaged, 1, -1},
        {"time stamp INT64_MIN", [&](Bytes& f) { Put<int64_t>(f, stamp(2), INT64_MIN); },
         RecordFileStatus::Damaged, 2, -1},
        {"year 10000", [&](Bytes& f) { Put<int64_t>(f, stamp(0), lastSecond + 1); },
         RecordFileStatus::Damaged, 0, -1},
        {"year 0", [&](Bytes& f) { Put<int64_t>(f, stamp(0), int64_t{-62135596800} - 366 * 86400); },
         RecordFileStatus::Damaged, 0, -1},
        {"last second of year 9999", [&](Bytes& f) { Put<int64_t>(f, stamp(2), lastSecond); },
         RecordFileStatus::Ok, -1, -1},
        {"NaN value", [&](Bytes& f) { Put<double>(f, value(1, 2), nan); }, RecordFileStatus::Damaged, 2, 2},
        {"infinite value", [&](Bytes& f) { Put<double>(f, value(0, 0), inf); }, RecordFileStatus::Damaged, 0,
         0},
        {"negative infinite value", [&](Bytes& f) { Put<double>(f, value(1, 1), -inf); },
         RecordFileStatus::Damaged, 1, 2},
        {"NaN maximum", [&](Bytes& f) { Put<double>(f, sections, nan); }, RecordFileStatus::Damaged, -1, -1},
        {"infinite display top", [&](Bytes& f) { Put<double>(f, sections + section + 24, inf); },
         RecordFileStatus::Damaged, -1, -1},
        {"valid count beyond the records", [&](Bytes& f) { Put<int32_t>(f, sections + 40, 4); },
         RecordFileStatus::Damaged, -1, -1},
        {"negative valid count", [&](Bytes& f) { Put<int32_t>(f, sections + section + 40, -1); },
         RecordFileStatus::Damaged, -1, -1},
    };
    const DeviceParameters currentBlock = Block(6, 0x01);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = good;
        c.damage(damaged);
        WriteAll(dir + "/record.jc", damaged);
        HistoryDataSet current, reference;
        FillSet(current, currentBlock, {t0 + 5}, {});
        FillSet(reference, currentBlock, {t0 + 5}, {});
        DeviceParameters history = currentBlock;
        // Both fields start at 7 so a load that left them unset is caught; a successful load must
        // set them to -1.
        RecordFile::LoadFailure failure{7, 7};
        EXPECT_EQ(RecordFile::Load(dir + "/record.jc", current, history, 0, &failure), c.status);
        // A time fault names the record only; a value fault names the channel by its number, not
        // its section, so section 1 of mask 0x05 is reported as 2. Faults in a section's
        // statistics or valid count name neither.
        EXPECT_EQ(failure.record, c.record);
        EXPECT_EQ(failure.channel, c.channel);
        if (c.status != RecordFileStatus::Ok) {
            ExpectSameSet(current, reference);
            EXPECT_TRUE(history == currentBlock);
        }
    }

    // The messages count records and channels from 1, as the lists do.
    const RecordFile::LoadFailure badTime{1, -1}, badValue{2, 2}, elsewhere{};
    // badTime names record index 1, shown as record 2; badValue names record index 2 and channel
    // 2, shown as record 3 and channel 3.
    EXPECT_EQ(RecordFile::LoadMessage(RecordFileStatus::Damaged, badTime),
              "数据记录文件已损坏：第2条记录的时间无效");
    EXPECT_EQ(RecordFile::LoadMessage(RecordFileStatus::Damaged, badValue),
              "数据记录文件已损坏：第3条记录中通道3的数值无效");
    EXPECT_EQ(RecordFile::LoadMessage(RecordFileStatus::Damaged, elsewhere),
              "数据记录文件已损坏，或不是本版本保存的文件");
    EXPECT_EQ(RecordFile::LoadMessage(RecordFileStatus::OtherEdition, elsewhere),
              "该数据记录文件由英文版保存，请用英文版打开");
    UseEdition(Edition::English);
    EXPECT_EQ(RecordFile::LoadMessage(RecordFileStatus::Damaged, badTime),
              "The data file is damaged: record 2 has an invalid time");
    EXPECT_EQ(RecordFile::LoadMessage(RecordFileStatus::Damaged, badValue),
              "The data file is damaged: record 3 holds an invalid value for channel 3");
    UseEdition(Edition::Chinese);
}

// A file of several chunks, read on two threads: a fault anywhere names the file's first damaged
// record as one pass over the file would, and the summaries built while reading are those a build
// from the samples gives.
TEST_F(RecordFileTest, ChunkedLoadNamesTheFirstDamagedRecordAndSummarisesAsAWholeBuild) {
    TimeZoneScope zone("Asia/Shanghai");
    const DeviceParameters p = Block(6, 0x05);  // channels 1 and 3
    const int chunk = static_cast<int>(RecordChunks::kRecords);
    // n stops partway through a chunk and partway through a summary block, so the last partial
    // pieces are read and summarised too.
    const int n = 6 * chunk + 5 * BlockSummary::kBlock + 37;  // neither whole chunks nor whole blocks
    // Each record takes 8 bytes of stamp plus 8 per channel, 24 here; at or above kTwoThreadsFrom
    // the load reads on two threads.
    ASSERT_GE(8 * int64_t{n} * 3, RecordChunks::kTwoThreadsFrom);
    std::vector<int64_t> times(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) times[static_cast<size_t>(i)] = t0 + 60 * int64_t{i};
    HistoryDataSet source;
    // A break point just past the first chunk boundary, and a run of invalid samples in the second
    // channel across that boundary, test joins between chunks.
    FillSet(source, p, times, {chunk + 1});
    for (int i = chunk - 100; i < chunk + 300; ++i)
        source.channels[1].values[static_cast<size_t>(i)] = InvalidSample;
    source.channels[0].values[static_cast<size_t>(n - 2)] = InvalidSample;
    ASSERT_EQ(RecordFile::Save(dir + "/good.jc", source, p), RecordFileStatus::Ok);
    const Bytes good = ReadAll(dir + "/good.jc");
    auto stamp = [](int64_t i) { return static_cast<size_t>(208 + 8 * i); };
    // The sections start after n stamps, each 44 header bytes plus n values.
    auto value = [n](int64_t channel, int64_t i) {
        return static_cast<size_t>(208 + 8 * int64_t{n} + (44 + 8 * int64_t{n}) * channel + 44 + 8 * i);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        RecordFileStatus status;
        int record, channel;
    } cases[] = {
        {"undamaged", [](Bytes&) {}, RecordFileStatus::Ok, -1, -1},
        {"NaN after the last whole block", [&](Bytes& f) { Put<double>(f, value(0, n - 1), nan); },
         RecordFileStatus::Damaged, n - 1, 0},
        {"a later chunk's fault and an earlier one",
         [&](Bytes& f) {
             Put<double>(f, value(1, 2 * chunk + 5), inf);
             Put<double>(f, value(1, chunk + 7), -inf);
         },
         RecordFileStatus::Damaged, chunk + 7, 2},
        {"the first channel before the second",
         [&](Bytes& f) {
             Put<double>(f, value(1, 10), nan);
             Put<double>(f, value(0, 3 * chunk), nan);
         },
         RecordFileStatus::Damaged, 3 * chunk, 0},
        {"a time stamp before any value",
         [&](Bytes& f) {
             Put<int64_t>(f, stamp(n - 1), INT64_MAX);
             Put<double>(f, value(0, 5), nan);
         },
         RecordFileStatus::Damaged, n - 1, -1},
        {"two bad time stamps",
         [&](Bytes& f) {
             Put<int64_t>(f, stamp(2 * chunk + 3), INT64_MIN);
             Put<int64_t>(f, stamp(chunk + 9), LocalToEpoch(9999, 12, 31, 23, 59, 59) + 1);
         },
         RecordFileStatus::Damaged, chunk + 9, -1},
        {"finite samples whose block sum is not",
         [&](Bytes& f) {
             // Each value is finite, so the file is accepted, although their sum overflows; the
             // loaded summaries must still match a fresh build's sums exactly.
             Put<double>(f, value(0, chunk + 1), 1e308);
             Put<double>(f, value(0, chunk + 2), 1e308);
         },
         RecordFileStatus::Ok, -1, -1},
    };
    // A different block for the current set, as in the refusal tests above.
    const DeviceParameters currentBlock = Block(6, 0x01);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = good;
        c.damage(damaged);
        WriteAll(dir + "/record.jc", damaged);
        HistoryDataSet current, reference;
        FillSet(current, currentBlock, {t0 + 5}, {});
        FillSet(reference, currentBlock, {t0 + 5}, {});
        DeviceParameters history = currentBlock;
        RecordFile::LoadFailure failure{7, 7};
        ASSERT_EQ(RecordFile::Load(dir + "/record.jc", current, history, 0, &failure), c.status);
        EXPECT_EQ(failure.record, c.record);
        EXPECT_EQ(failure.channel, c.channel);
        if (c.status != RecordFileStatus::Ok) {
            ExpectSameSet(current, reference);
            EXPECT_TRUE(history == currentBlock);
            continue;
        }
        // Only the undamaged file is compared with the source; the overflow case changed two
        // values.
        if (c.name == std::string("undamaged")) ExpectSameSet(current, source);
        // The load replaced the old summaries with its own: none is built from here on.
        ASSERT_GT(current.SummaryBytes(), 0u);
        // For both channels, a BlockSummary built from the loaded values must match the one
        // installed by the load on count, sum, maximum, minimum and extent over ranges that cross
        // chunk and block boundaries, including the last partial block.
        for (int k = 0; k < 2; ++k) {
            BlockSummary fresh;
            fresh.Build(current.channels[static_cast<size_t>(k)].values);
            const BlockSummary& loaded = current.Summary(k);
            const int ranges[][2] = {{0, n - 1},
                                     {0, chunk - 1},
                                     {chunk - 3, 2 * chunk + 200},
                                     {chunk + 1, chunk + 2},
                                     {3 * chunk - 1, n - 1},
                                     {129, n - 130}};
            for (const auto& r : ranges) {
                SCOPED_TRACE(testing::Message() << "channel " << k << " range " << r[0] << ".." << r[1]);
                const BlockSummary::Stats a = fresh.ValidStats(r[0], r[1]), b = loaded.ValidStats(r[0], r[1]);
                EXPECT_EQ(a.count, b.count);
                EXPECT_EQ(a.sum, b.sum);
                EXPECT_EQ(a.maximum, b.maximum);
                EXPECT_EQ(a.minimum, b.minimum);
                double lo[2], hi[2];
                fresh.Extent(r[0], r[1], &lo[0], &hi[0]);
                loaded.Extent(r[0], r[1], &lo[1], &hi[1]);
                EXPECT_EQ(lo[0], lo[1]);
                EXPECT_EQ(hi[0], hi[1]);
            }
        }
    }
}

// A sparse file whose counts and length agree but whose records would not fit in memory must be
// refused as TooLarge before its data is read.
TEST_F(RecordFileTest, CountsTooLargeForMemoryAreRefusedBeforeReading) {
    // A sparse file whose length matches its counts but whose records exceed the machine's memory.
    const DeviceParameters p = Block(6, 0x3F);
    // Physical memory in bytes, from the page count times the page size.
    const int64_t memory = static_cast<int64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGE_SIZE);
    // A record with six channels takes 8 + 6 × 8 = 56 bytes, so memory / 56 + 1 records already
    // exceed memory; the count is capped at the largest int32.
    const int64_t n64 = std::min<int64_t>(memory / (8 * 7) + 1, 0x7FFFFFFF);
    // If the cap leaves the records at no more than half of memory, no 32-bit count is large
    // enough, so the test is skipped.
    if (8 * n64 * 7 <= memory / 2) GTEST_SKIP() << "machine memory too large for a 32-bit record count";
    const int32_t n = static_cast<int32_t>(n64);
    const std::string path = dir + "/huge.jc";
    const int fd = open(path.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const int64_t length = RecordFile::FileLength(204, n, 6, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(length)), 0);
    ASSERT_EQ(pwrite(fd, p.Data(), p.Size(), 0), static_cast<ssize_t>(p.Size()));
    ASSERT_EQ(pwrite(fd, &n, 4, 204), 4);
    close(fd);

    HistoryDataSet current;
    FillSet(current, p, {t0}, {});
    DeviceParameters history = p;
    // Refused before reading, so the one-record current set is kept.
    EXPECT_EQ(RecordFile::Load(path, current, history), RecordFileStatus::TooLarge);
    EXPECT_EQ(current.recordCount, 1);
    EXPECT_STREQ(TxIn(Edition::English, RecordFile::Message(RecordFileStatus::TooLarge)),
                 "The data file is too large for the memory");
}

// Two channels and their stamps take 24 bytes per record, so 5000 records need 120000 bytes on top
// of what the current set holds.
TEST_F(RecordFileTest, MemoryCheckCountsTheRecordsStillHeld) {
    // The new records are read while the old ones are held: a limit the new file alone fits in, but
    // not together with the current set, refuses the file and keeps the current set.
    const DeviceParameters p = Block(6, 0x06);
    std::vector<int64_t> times;
    for (int i = 0; i < 5000; ++i) times.push_back(t0 + 60 * i);
    HistoryDataSet source;
    FillSet(source, p, times, {});
    ASSERT_EQ(RecordFile::Save(dir + "/big.jc", source, p), RecordFileStatus::Ok);
    const int64_t fileRecords = 8 * 5000 * 3;

    HistoryDataSet current;
    FillSet(current, p, times, {});
    const int64_t held = static_cast<int64_t>(current.HeldBytes());
    ASSERT_GE(held, fileRecords);
    DeviceParameters history = p;
    // One byte below file records plus held bytes is refused and the current set keeps its 5000
    // records; exactly that sum is accepted.
    EXPECT_EQ(RecordFile::Load(dir + "/big.jc", current, history, fileRecords + held - 1),
              RecordFileStatus::TooLarge);
    EXPECT_EQ(current.recordCount, 5000);
    EXPECT_EQ(RecordFile::Load(dir + "/big.jc", current, history, fileRecords + held), RecordFileStatus::Ok);
    HistoryDataSet empty;
    // This load goes into a fresh set, and the file's records alone are accepted.
    EXPECT_EQ(RecordFile::Load(dir + "/big.jc", empty, history, fileRecords), RecordFileStatus::Ok);
}

// Creating in a missing directory fails up front, and no .jc file is left.
TEST_F(RecordFileTest, UncreatableFileIsReportedAndNothingIsWritten) {
    const DeviceParameters p = Block(6, 0x01);
    HistoryDataSet set;
    FillSet(set, p, {t0}, {});
    const std::string path = dir + "/no-such-dir/run";
    EXPECT_EQ(RecordFile::Save(path, set, p), RecordFileStatus::CannotCreate);
    EXPECT_FALSE(std::filesystem::exists(path + ".jc"));
    EXPECT_STREQ(TxIn(Edition::Chinese, RecordFile::Message(RecordFileStatus::CannotCreate)), "创建文件失败");
    EXPECT_STREQ(TxIn(Edition::English, RecordFile::Message(RecordFileStatus::CannotCreate)),
                 "Failed to create file");
}

// The saved file here has 204 + 4 + 24 + (44 + 24) + 4 = 304 bytes, just over the 300-byte limit
// below, so its write fails near the end; the one-record file already there is 272 bytes.
TEST_F(RecordFileTest, FailedWriteKeepsTheExistingFileAndSaysWhy) {
    const DeviceParameters p = Block(6, 0x01);
    HistoryDataSet set;
    FillSet(set, p, {t0, t0 + 60, t0 + 120}, {});
    HistoryDataSet small;
    FillSet(small, p, {t0}, {});
    ASSERT_EQ(RecordFile::Save(dir + "/kept.jc", small, p), RecordFileStatus::Ok);
    const Bytes before = ReadAll(dir + "/kept.jc");

    // A file-size limit below the file's length makes a write fail half-way, like a full disk.
    auto saveLimited = [&](const std::string& name, RecordFile::SaveFailure& failure) {
        rlimit old{};
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        // Ignoring SIGXFSZ makes an over-limit write fail with EFBIG instead of ending the
        // process; the handler and limit are restored after the save.
        void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old;
        // Only the soft limit changes, so restoring the old limit afterwards is allowed.
        limited.rlim_cur = 300;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const RecordFileStatus status = RecordFile::Save(dir + "/" + name, set, p, nullptr, &failure);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        return status;
    };
    RecordFile::SaveFailure failure;
    EXPECT_EQ(saveLimited("kept.jc", failure), RecordFileStatus::WriteFailed);
    // The failed save left the earlier file byte for byte as it was, and reports that it kept it
    // along with the system error.
    EXPECT_EQ(ReadAll(dir + "/kept.jc"), before);
    EXPECT_EQ(failure.systemError, EFBIG);
    EXPECT_TRUE(failure.existingKept);
    UseEdition(Edition::English);
    // The message adds the strerror text of the saved error to the edition's wording.
    EXPECT_EQ(RecordFile::SaveMessage(RecordFileStatus::WriteFailed, failure),
              std::string("Failed to write the file; the existing file is kept: ") + std::strerror(EFBIG));
    UseEdition(Edition::Chinese);
    EXPECT_EQ(RecordFile::SaveMessage(RecordFileStatus::WriteFailed, failure),
              std::string("写入文件失败，原有文件保留未变：") + std::strerror(EFBIG));

    // Saving to a new name fails the same way, but there is no earlier file to keep.
    EXPECT_EQ(saveLimited("partial.jc", failure), RecordFileStatus::WriteFailed);
    EXPECT_FALSE(failure.existingKept);
    // Neither the new file nor a temporary one is left behind.
    std::vector<std::string> names;
    // Only kept.jc may remain: a failed save leaves neither the new file nor any temporary file.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"kept.jc"});
}

}  // namespace
