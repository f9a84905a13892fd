/*
 * Tests WriteTextExport and WriteCsvExport, which turn a HistoryDataSet's selected record range
 * and its channel-list rows into a code-page 936 or UTF-8 file with CRLF lines. The file holds a
 * save-time line, a device and count line, one statistics line per channel, a title line and one
 * line per record. ExportField's quoting, ApplyExportExtension and DeviceNumberText are tested on
 * their own. The fixture builds small data sets in memory, exports them into a fresh temporary
 * folder with a fixed export time, and reads the bytes back. Failures are checked through
 * ExportResult's code and message and through the files left in the folder.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "core/history/ChannelListRows.h"
#include "core/history/HistoryDataSet.h"
#include "core/model/CodePage.h"
#include "core/model/DateTimeField.h"
#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "core/model/UnitTable.h"
#include "core/reports/HistoryExport.h"
#include "support/FileText.h"
#include "support/TimeZoneScope.h"

namespace {

// Sets only the number, the codes and the values; statistics and limits keep their defaults unless
// a test fills them.
ChannelSeries MakeChannel(int number, int type, int unit, std::vector<double> values) {
    ChannelSeries c;
    c.channelNumber = number;
    c.typeCode = type;
    c.unitCode = unit;
    c.values.assign(values.begin(), values.end());
    return c;
}

class HistoryExportTest : public ::testing::Test {
protected:
    TimeZoneScope zone_{"Asia/Shanghai"};
    void SetUp() override {
        char pattern[] = "/tmp/zorva-export-XXXXXX";
        dir_ = mkdtemp(pattern);
        // t0_ is 2015-03-01 12:00:00 in the pinned zone, the time every data line below counts
        // from.
        t0_ = LocalToEpoch(2015, 3, 1, 12, 0, 0);
    }
    void TearDown() override {
        SetEdition(Edition::Chinese);
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }

    // Two channels (device channels 1 and 3), three records 10 s apart.
    void FillSmallSet() {
        set_.channelCount = 2;
        // Channel 1 has one invalid sample (-1000.0) at record 1. Channel 3's -3276.8 is an
        // ordinary value, which is why its validCount is 3.
        set_.channels = {MakeChannel(0, 1, 1, {20.0, -1000.0, 21.25}),
                         MakeChannel(2, 2, 4, {55.5, 56.0, -3276.8})};
        // Statistics are set by hand rather than computed. 20.625 is exact in binary and ties to
        // even, so it shows as 20.6; record 2's 21.25 likewise prints as 21.2.
        set_.channels[0].maximum = 21.3;
        set_.channels[0].minimum = 20.0;
        set_.channels[0].average = 20.625;
        set_.channels[0].validCount = 2;
        set_.channels[0].alarmUpper = 30.0;
        set_.channels[0].alarmLower = -10.0;
        set_.channels[1].maximum = 56.0;
        set_.channels[1].minimum = -3276.8;
        set_.channels[1].average = -1055.1;
        set_.channels[1].validCount = 3;
        set_.channels[1].alarmUpper = 90.0;
        set_.channels[1].alarmLower = 10.0;
        set_.timestamps = {t0_, t0_ + 10, t0_ + 20};
        set_.recordCount = 3;
        // Selects all three records.
        set_.rangeFirst = 0;
        set_.rangeLast = 2;
    }

    // One channel with n records one second apart, value i / 10.
    void FillCountingSet(int n) {
        // The range fields are left to each test. The values i / 10 make each line's last field
        // equal to its record index divided by ten, printed with one decimal.
        set_.channelCount = 1;
        set_.channels = {MakeChannel(0, 1, 1, {})};
        for (int i = 0; i < n; ++i) {
            set_.timestamps.push_back(t0_ + i);
            set_.channels[0].values.push_back(i / 10.0);
        }
        set_.recordCount = n;
    }

    std::vector<ChannelListRow> Rows() {
        // With ShowZero, a channel with no valid sample shows 0.0 for its statistics.
        return MakeChannelListRows(set_, units_, NoValidStatistics::ShowZero);
    }

    std::string Export(bool csv, const std::string& name = "out") {
        const std::string path = dir_ + "/" + name;
        // A fixed export time makes the first line predictable.
        const int64_t exportTime = LocalToEpoch(2015, 3, 2, 8, 9, 5);
        ExportResult result = csv ? WriteCsvExport(path, set_, Rows(), "A1234567", exportTime)
                                  : WriteTextExport(path, set_, Rows(), "A1234567", exportTime);
        EXPECT_TRUE(result.Succeeded()) << result.Message();
        // Returns the raw bytes so callers can check the encoding before decoding.
        return ReadFileText(path);
    }

    std::string dir_;
    int64_t t0_ = 0;
    HistoryDataSet set_;
    UnitTable units_;
};

TEST_F(HistoryExportTest, TextFileLayoutWithItsTabCounts) {
    FillSmallSet();
    // The text format keeps each label and value in one cell, joined by full-width colons and
    // commas. In the title line, the index and time titles are each followed by two tabs. In data
    // lines, the index and time get one tab and every channel value but the last gets two.
    const std::string expected =
        "文件保存时间：2015-03-02 08:09:05\r\n"
        "设备号：A1234567\t数据条数：3\t数据开始时间：2015-03-01 12:00:00\t数据结束时间：2015-03-01 "
        "12:00:20\r\n"
        "通道1，类型：温度，单位：℃，最大值：21.3，最小值：20.0，平均值：20.6，报警上限：30.0，报警下限：-10."
        "0\r\n"
        "通道3，类型：湿度，单位：%RH，最大值：56.0，最小值：-3276.8，平均值：-1055.1，报警上限：90."
        "0，报警下限：10.0\r\n"
        "序号\t\t时间\t\t通道1(℃)\t通道3(%RH)\r\n"
        "0\t2015-03-01 12:00:00\t20.0\t\t55.5\r\n"
        "1\t2015-03-01 12:00:10\tERR\t\t56.0\r\n"
        "2\t2015-03-01 12:00:20\t21.2\t\t-3276.8\r\n";
    EXPECT_EQ(DecodeCp936(Export(false)), expected);
}

TEST_F(HistoryExportTest, CsvFileLayout) {
    FillSmallSet();
    // The CSV gives each label and each value its own field and separates them with single commas,
    // so no full-width comma appears.
    const std::string expected =
        "文件保存时间：,2015-03-02 08:09:05\r\n"
        "设备号：,A1234567,数据条数：,3,数据开始时间：,2015-03-01 12:00:00,数据结束时间：,2015-03-01 "
        "12:00:20\r\n"
        "通道1,类型：,温度,单位：,℃,最大值：,21.3,最小值：,20.0,平均值：,20.6,报警上限：,30.0,报警下限：,-10."
        "0\r\n"
        "通道3,类型：,湿度,单位：,%RH,最大值：,56.0,最小值：,-3276.8,平均值：,-1055.1,报警上限：,90.0,"
        "报警下限：,10.0\r\n"
        "序号,时间,通道1(℃),通道3(%RH)\r\n"
        "0,2015-03-01 12:00:00,20.0,55.5\r\n"
        "1,2015-03-01 12:00:10,ERR,56.0\r\n"
        "2,2015-03-01 12:00:20,21.2,-3276.8\r\n";
    EXPECT_EQ(DecodeCp936(Export(true)), expected);
}

TEST_F(HistoryExportTest, EnglishEditionTexts) {
    // Only the visible words change with the edition. The full-width punctuation, units and
    // figures stay, and the invalid sample reads ERROR.
    SetEdition(Edition::English);
    FillSmallSet();
    const std::vector<std::string> text = CrLfLines(DecodeCp936(Export(false)));
    // Eight lines: five header lines for two channels plus three records.
    ASSERT_EQ(text.size(), 8u);
    EXPECT_EQ(text[0], "The time to save：2015-03-02 08:09:05");
    EXPECT_EQ(
        text[1],
        "Device：A1234567\tData total：3\tStart time：2015-03-01 12:00:00\tEnd time：2015-03-01 12:00:20");
    EXPECT_EQ(text[2],
              "Channel1，Type：Temperature，Unit：℃，Maximum：21.3，Minimum：20.0，Average value：20.6，"
              "Alarm up：30.0，Alarm down：-10.0");
    EXPECT_EQ(text[4], "Index\t\tTime\t\tChannel1(℃)\tChannel3(%RH)");
    EXPECT_EQ(text[6], "1\t2015-03-01 12:00:10\tERROR\t\t56.0");

    const std::vector<std::string> csv = CrLfLines(DecodeCp936(Export(true)));
    ASSERT_EQ(csv.size(), 8u);
    EXPECT_EQ(csv[0], "The time to save：,2015-03-02 08:09:05");
    EXPECT_EQ(
        csv[1],
        "Device：,A1234567,Data total：,3,Start time：,2015-03-01 12:00:00,End time：,2015-03-01 12:00:20");
    EXPECT_EQ(csv[2],
              "Channel1,Type：,Temperature,Unit：,℃,Maximum：,21.3,Minimum：,20.0,Average value：,20.6,"
              "Alarm up：,30.0,Alarm down：,-10.0");
    EXPECT_EQ(csv[4], "Index,Time,Channel1(℃),Channel3(%RH)");
    EXPECT_EQ(csv[6], "1,2015-03-01 12:00:10,ERROR,56.0");
}

// The selected range decides count, times and the data lines; indices are those of the whole set.
TEST_F(HistoryExportTest, RangeDecidesCountTimesAndNumbering) {
    // Each case holds an inclusive record range, its count and the times of its first and last
    // record.
    struct Case {
        int first, last;
        int count;
        const char* start;
        const char* end;
    };
    // Record i is at t0 + i seconds, so record 199 is 12:03:19 and records 120 to 130 run from
    // 12:02:00 to 12:02:10.
    const Case cases[] = {
        {0, 0, 1, "2015-03-01 12:00:00", "2015-03-01 12:00:00"},
        {199, 199, 1, "2015-03-01 12:03:19", "2015-03-01 12:03:19"},
        {120, 130, 11, "2015-03-01 12:02:00", "2015-03-01 12:02:10"},
        {0, 199, 200, "2015-03-01 12:00:00", "2015-03-01 12:03:19"},
    };
    FillCountingSet(200);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        set_.rangeFirst = c.first;
        set_.rangeLast = c.last;
        for (bool csv : {false, true}) {
            const std::vector<std::string> lines = CrLfLines(DecodeCp936(Export(csv)));
            const char* sep = csv ? "," : "\t";
            const std::string after = csv ? "," : "";  // the CSV puts a comma behind each label
            const std::string info = std::string(sep) + "数据条数：" + after + std::to_string(c.count) + sep +
                                     "数据开始时间：" + after + c.start + sep + "数据结束时间：" + after +
                                     c.end;
            // Four header lines for the single channel, plus one line per selected record.
            ASSERT_EQ(lines.size(), 4u + c.count);
            EXPECT_EQ(lines[1], std::string(csv ? "设备号：,A1234567" : "设备号：A1234567") + info);
            for (int k = 0; k < c.count; ++k) {
                // Indices count from the start of the whole set, so the range 120 to 130 is
                // numbered from 120.
                const int i = c.first + k;
                const std::string prefix = std::to_string(i) + sep;
                EXPECT_EQ(lines[4 + k].substr(0, prefix.size()), prefix);
                char value[16];
                std::snprintf(value, sizeof value, "%.1f", i / 10.0);
                // The last field is the value, i / 10 printed with one decimal.
                EXPECT_EQ(lines[4 + k].substr(lines[4 + k].rfind(sep) + 1), value);
            }
        }
    }
}

// A query between two records leaves rangeFirst > rangeLast: no data line and a count of 0, never negative.
TEST_F(HistoryExportTest, EmptyRangeWritesNoDataLine) {
    FillCountingSet(10);
    set_.rangeFirst = 9;
    set_.rangeLast = 2;
    const std::vector<std::string> lines = CrLfLines(DecodeCp936(Export(false)));
    ASSERT_EQ(lines.size(), 4u);
    // Here last - first + 1 would be 2 - 9 + 1 = -6, yet the count must read 0.
    EXPECT_NE(lines[1].find("数据条数：0\t"), std::string::npos) << lines[1];
}

TEST_F(HistoryExportTest, ValuesWithOneDecimalAndOnlyExactInvalidSampleAsErr) {
    struct Case {
        double value;
        const char* zh;
        const char* en;
    };
    const Case cases[] = {
        // -999.95 is stored a little below itself and prints as -1000.0, yet it is a valid sample.
        {-1000.0, "ERR", "ERROR"},
        {-999.95, "-1000.0", "-1000.0"},
        {-1000.04, "-1000.0", "-1000.0"},
        {-3276.8, "-3276.8", "-3276.8"},
        {-123456.78, "-123456.8", "-123456.8"},
        {0.05, "0.1", "0.1"},
        {-0.04, "-0.0", "-0.0"},
        {3276.7, "3276.7", "3276.7"},
    };
    // Only a value exactly equal to -1000.0 counts as invalid: -1000.04 prints the same -1000.0
    // text but as a figure. 0.05 is stored just above itself and rounds up to 0.1, and -0.04 keeps
    // its sign as -0.0.
    for (Edition edition : {Edition::Chinese, Edition::English}) {
        SetEdition(edition);
        for (const Case& c : cases) {
            set_.channelCount = 2;
            // The tested value sits in a second channel so it lands in the last column.
            set_.channels = {MakeChannel(0, 1, 1, {1.0}), MakeChannel(1, 1, 1, {c.value})};
            set_.timestamps = {t0_};
            set_.recordCount = 1;
            const std::string expected = edition == Edition::Chinese ? c.zh : c.en;
            const std::vector<std::string> text = CrLfLines(DecodeCp936(Export(false)));
            ASSERT_EQ(text.size(), 6u);
            EXPECT_EQ(text[5], "0\t2015-03-01 12:00:00\t1.0\t\t" + expected);
            const std::vector<std::string> csv = CrLfLines(DecodeCp936(Export(true)));
            ASSERT_EQ(csv.size(), 6u);
            EXPECT_EQ(csv[5], "0,2015-03-01 12:00:00,1.0," + expected);
            // The list's cursor cell reads the same text.
            EXPECT_EQ(SampleText(c.value), expected);
        }
    }
}

TEST_F(HistoryExportTest, CodePage936BytesCrLfAndNoByteOrderMark) {
    FillSmallSet();
    for (bool csv : {false, true}) {
        const std::string bytes = Export(csv);
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_EQ(bytes.substr(0, 2), "\xCE\xC4");                     // "文", no byte-order mark before it
        EXPECT_NE(bytes.find("\xA1\xE6"), std::string::npos);          // ℃
        EXPECT_NE(bytes.find("\xA3\xBA"), std::string::npos);          // ：
        EXPECT_EQ(bytes.find("\xEF\xBC"), std::string::npos);          // no UTF-8 full-width forms left
        EXPECT_EQ(bytes.find("\xE2\x84\x83"), std::string::npos);      // no UTF-8 ℃ left
        EXPECT_EQ(bytes.find("\xA3\xAC") != std::string::npos, !csv);  // "，" only in the text file
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\n') {
                EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at " << i;
            }
            if (bytes[i] == '\r') {
                EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "bare CR at " << i;
            }
        }
    }
}

// A comma inside a unit text is quoted: the fields after it keep their columns.
TEST_F(HistoryExportTest, CsvCommaInCellIsQuoted) {
    FillSmallSet();
    std::vector<ChannelListRow> rows = Rows();
    // Unquoted, this comma would split the unit field in two. The title cell built from the unit
    // must be quoted too.
    rows[0][kColumnUnit] = "m,s";
    const std::string path = dir_ + "/shift.csv";
    ASSERT_TRUE(WriteCsvExport(path, set_, rows, "A1234567", t0_).Succeeded());
    const std::vector<std::string> lines = CrLfLines(DecodeCp936(ReadFileText(path)));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[2].substr(0, lines[2].find(",最大值")), "通道1,类型：,温度,单位：,\"m,s\"");
    EXPECT_EQ(lines[4], "序号,时间,\"通道1(m,s)\",通道3(%RH)");
}

// Text from the logger cannot shift the columns or run as a spreadsheet formula, in either format;
// the ordinary exports above show that nothing else changes.
TEST_F(HistoryExportTest, LoggerTextIsQuotedAndNeutralised) {
    FillSmallSet();
    std::vector<ChannelListRow> rows = Rows();
    rows[1][kColumnUnit] = "@x";
    const std::string path = dir_ + "/hostile";
    // The device number starts with = and holds a comma and a quote. It therefore gains a leading
    // apostrophe, is wrapped in quotes and has its inner quote doubled.
    ASSERT_TRUE(WriteCsvExport(path + ".csv", set_, rows, "=1+2,\"X", t0_).Succeeded());
    std::vector<std::string> lines = CrLfLines(DecodeCp936(ReadFileText(path + ".csv")));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[1].rfind("设备号：,\"'=1+2,\"\"X\",数据条数：,3,", 0), 0u) << lines[1];
    // @x needs no quotes, but it still gets the apostrophe.
    EXPECT_EQ(lines[3].substr(0, lines[3].find(",最大值")), "通道3,类型：,湿度,单位：,'@x");

    // In the text file, the tab and CRLF inside the number force quotes around the whole
    // label-and-value cell. The CRLF inside the quotes then splits it over two lines, giving nine
    // lines instead of eight.
    ASSERT_TRUE(WriteTextExport(path + ".txt", set_, rows, "A\tB\r\nC", t0_).Succeeded());
    lines = CrLfLines(DecodeCp936(ReadFileText(path + ".txt")));
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[1].rfind("\"设备号：A\tB", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2],
              "C\"\t数据条数：3\t数据开始时间：2015-03-01 12:00:00\t数据结束时间：2015-03-01 12:00:20");
}

// A field is quoted when it holds its own separator, a quote, CR or LF, with inner quotes doubled.
// A leading =, + or @ gets an apostrophe, placed inside any quotes, while a leading minus is left
// alone.
TEST(ExportField, QuotesOnlyWhatNeedsItAndNeutralisesFormulas) {
    struct Case {
        const char* text;
        char separator;
        const char* field;
    } cases[] = {
        {"ZV001234", ',', "ZV001234"},
        {"", ',', ""},
        {"-12.5", ',', "-12.5"},  // a negative figure stays a figure
        {"a\tb", ',', "a\tb"},
        {"a,b", '\t', "a,b"},
        {"a,b", ',', "\"a,b\""},
        {"a\tb", '\t', "\"a\tb\""},
        {"say \"hi\"", ',', "\"say \"\"hi\"\"\""},
        {"two\nlines", ',', "\"two\nlines\""},
        {"cr\r", '\t', "\"cr\r\""},
        {"=1+2", ',', "'=1+2"},
        {"+1", ',', "'+1"},
        {"@SUM(A1)", '\t', "'@SUM(A1)"},
        {"a=b", ',', "a=b"},
        {"=1+2,\"X", ',', "\"'=1+2,\"\"X\""},
    };
    for (const Case& c : cases) EXPECT_EQ(ExportField(c.text, c.separator), c.field) << c.text;
}

// The UTF-8 export is the code-page export's text, written at once through the same atomic save.
TEST_F(HistoryExportTest, Utf8ExportIsTheCodePageTextInUtf8) {
    FillSmallSet();
    for (bool csv : {false, true}) {
        const std::string codePage = Export(csv, "cp936");
        const std::string path = dir_ + "/utf8";
        const int64_t exportTime = LocalToEpoch(2015, 3, 2, 8, 9, 5);
        ASSERT_TRUE((csv ? WriteCsvExport(path, set_, Rows(), "A1234567", exportTime, ExportEncoding::Utf8)
                         : WriteTextExport(path, set_, Rows(), "A1234567", exportTime, ExportEncoding::Utf8))
                        .Succeeded());
        const std::string utf8 = ReadFileText(path);
        // The UTF-8 file equals the code-page file decoded, byte for byte, because both use the
        // same export time.
        EXPECT_EQ(utf8, DecodeCp936(codePage));
        EXPECT_NE(utf8.find("\xE2\x84\x83"), std::string::npos);  // ℃ in UTF-8
    }
}

TEST_F(HistoryExportTest, ExistingFileIsReplaced) {
    FillSmallSet();
    {
        std::ofstream old(dir_ + "/out", std::ios::binary);
        // An earlier file much longer than the export must not leave any tail behind.
        old << std::string(100000, 'x');
    }
    const std::string bytes = Export(false);
    EXPECT_EQ(bytes.find('x'), std::string::npos);
    EXPECT_LT(bytes.size(), 1000u);
}

TEST_F(HistoryExportTest, FailedWriteKeepsTheExistingFileAndSaysWhy) {
    // 2000 records make the CSV far longer than the 4096-byte limit set below.
    FillCountingSet(2000);
    set_.rangeLast = 1999;
    const std::string path = dir_ + "/kept.csv";
    std::ofstream(path, std::ios::binary) << "the old export";
    // A file-size limit below the export's length makes a write fail half-way, like a full disk.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Ignoring SIGXFSZ turns the size limit into an EFBIG write error instead of killing the test
    // process.
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const ExportResult kept = WriteCsvExport(path, set_, Rows(), "A1234567", t0_);
    const ExportResult fresh = WriteTextExport(dir_ + "/fresh.txt", set_, Rows(), "A1234567", t0_);
    // The limits are restored before any assertion, so a failed check cannot leave the process
    // limited.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(kept.code, ExportResult::WriteFailed);
    EXPECT_EQ(ReadFileText(path), "the old export");
    // The message depends on whether an earlier file existed: one says the old file was kept, the
    // other says nothing was saved.
    EXPECT_EQ(kept.Message(), std::string("写入文件失败，原有文件保留未变：") + std::strerror(EFBIG));
    EXPECT_EQ(fresh.code, ExportResult::WriteFailed);
    EXPECT_EQ(fresh.Message(), std::string("写入文件失败，没有保存文件：") + std::strerror(EFBIG));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        names.push_back(entry.path().filename());
    // Only the earlier file remains: neither export leaves a temporary file or a partial
    // fresh.txt.
    EXPECT_EQ(names, std::vector<std::string>{"kept.csv"});
}

TEST_F(HistoryExportTest, YearsBeyondAnIntAreWrittenInFull) {
    FillSmallSet();
    set_.timestamps[2] = 67768036191676799 - 8 * 3600;  // year INT_MAX + 1900 in Shanghai
    const std::string text = DecodeCp936(Export(false));
    // The year is written in full, both in the end-time field and in record 2's line.
    EXPECT_NE(text.find("数据结束时间：2147485547-12-31 23:59:59\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n2\t2147485547-12-31 23:59:59\t"), std::string::npos) << text;
}

TEST_F(HistoryExportTest, DeviceNumberKeepsAllEightBytes) {
    FillSmallSet();
    // The length argument keeps the embedded NUL byte, which must reach both files unchanged.
    const std::string number("AB\0CDEFG", 8);
    for (bool csv : {false, true}) {
        const std::string path = dir_ + (csv ? "/n.csv" : "/n.txt");
        ASSERT_TRUE((csv ? WriteCsvExport(path, set_, Rows(), DeviceNumberText(number), t0_)
                         : WriteTextExport(path, set_, Rows(), DeviceNumberText(number), t0_))
                        .Succeeded());
        const std::string second = CrLfLines(DecodeCp936(ReadFileText(path))).at(1);
        EXPECT_EQ(second.substr(0, second.find(csv ? ",数据条数" : "\t数据条数")),
                  (csv ? "设备号：," : "设备号：") + number);
    }
}

TEST_F(HistoryExportTest, FailuresCreateNothing) {
    FillSmallSet();
    // The parent folder does not exist, so creation fails in both formats and both editions.
    const std::string missingDir = dir_ + "/no-such-dir/out.txt";
    for (Edition edition : {Edition::Chinese, Edition::English}) {
        SetEdition(edition);
        ExportResult text = WriteTextExport(missingDir, set_, Rows(), "A1234567", t0_);
        ExportResult csv = WriteCsvExport(missingDir, set_, Rows(), "A1234567", t0_);
        EXPECT_EQ(text.code, ExportResult::CreateFailed);
        EXPECT_EQ(csv.code, ExportResult::CreateFailed);
        EXPECT_EQ(text.Message(), edition == Edition::Chinese ? "创建文件失败" : "Failed to create file");
    }
    SetEdition(Edition::Chinese);
    HistoryDataSet empty;
    empty.channelCount = 1;
    empty.channels.resize(1);
    const std::string path = dir_ + "/empty.txt";
    // A set with one empty channel and no rows yields NoData, and no file is created.
    ExportResult result = WriteTextExport(path, empty, {}, "A1234567", t0_);
    EXPECT_EQ(result.code, ExportResult::NoData);
    EXPECT_EQ(result.Message(), "无有效数据保存");
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

// The filter's extension is appended unless the name already ends in exactly that extension, with
// the same case. A trailing point does not count, and neither does a point in a folder name.
TEST(ExportExtension, FilterEntryExtensionAppendedUnlessExact) {
    struct Case {
        const char* chosen;
        int filter;
        const char* written;
    };
    const Case cases[] = {
        {"/d/report.csv", kExportFilterText, "/d/report.csv.txt"},
        {"/d/report.TXT", kExportFilterText, "/d/report.TXT.txt"},
        {"/d/report", kExportFilterText, "/d/report.txt"},
        {"/d/report.txt", kExportFilterText, "/d/report.txt"},
        {"/d/report.txt", kExportFilterCsv, "/d/report.txt.csv"},
        {"/d/report.csv", kExportFilterCsv, "/d/report.csv"},
        {"/d/report.Csv", kExportFilterCsv, "/d/report.Csv.csv"},
        {"/d/report", kExportFilterRecordFile, "/d/report.jc"},
        {"/d/report.JC", kExportFilterRecordFile, "/d/report.JC.jc"},
        {"/d/report.jc", kExportFilterRecordFile, "/d/report.jc"},
        {"/d/report.txt.", kExportFilterText, "/d/report.txt..txt"},
        {"/d.txt/report", kExportFilterText, "/d.txt/report.txt"},  // a point in a folder is no extension
    };
    for (const Case& c : cases) EXPECT_EQ(ApplyExportExtension(c.chosen, c.filter), c.written) << c.chosen;
}

TEST(ExportDeviceNumber, AllEightBytesAreCharacterCodes) {
    // Each byte maps to the character with the same code, so ASCII characters and NUL stay single
    // bytes.
    EXPECT_EQ(DeviceNumberText("A1234567"), "A1234567");
    EXPECT_EQ(DeviceNumberText(std::string("AB\0CDEFG", 8)), std::string("AB\0CDEFG", 8));
    EXPECT_EQ(DeviceNumberText("\xB7"
                               "1234567"),
              "\xC2\xB7"
              "1234567");  // byte 0xB7 is U+00B7
}

}  // namespace
