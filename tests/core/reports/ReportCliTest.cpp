#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/history/HistoryDataSet.h"
#include "core/history/RecordFile.h"
#include "core/model/DateTimeField.h"
#include "core/model/DeviceParameters.h"
#include "core/model/Edition.h"
#include "support/EditionScope.h"
#include "support/FileText.h"
#include "support/SampleHistory.h"
#include "support/ShellRun.h"
#include "support/TimeZoneScope.h"

namespace {

using CliResult = ShellRun;

// A word of a PDF page with its box in points, y downwards from the top of the page.
struct Word {
    int page = 0;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::string text;
};

class ReportCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zorva-report-XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0); }

    CliResult Shell(const std::string& command) { return RunShell(command, dir_); }

    CliResult Cli(const std::vector<std::string>& args) {
        return RunShell(ShellWords(ZORVA_CLI, args), dir_);
    }

    // 120 records a minute apart from 2024-05-06 07:00:00 (a 10-minute gap before record 40, a break
    // point) on device channels 1 to 3: temperature -40..125 with alarms 35 / -10, humidity 0..100
    // with alarms 90 / 30 (one invalid sample at record 60), pressure with one record above and one
    // below its display range.
    // With eight channels (English edition), channels 4 to 8 repeat the humidity of channel 2.
    std::string WriteRecordFile(Edition edition = Edition::Chinese, bool eightChannels = false) {
        EditionScope scope(edition);
        const int64_t t0 = LocalToEpoch(2024, 5, 6, 7, 0, 0);
        SampleHistory sample;
        sample.channels = {{0, ChannelConfig{1, 1, 1, 350, -100, 1250, -400}},
                           {1, ChannelConfig{2, 4, 1, 900, 300, 1000, 0}},
                           {2, ChannelConfig{3, 6, 0, 1050, 950, 1100, 900}}};
        for (int k = 3; eightChannels && k < 8; ++k)
            sample.channels.push_back({k, ChannelConfig{2, 4, 1, 900, 300, 1000, 0}});
        sample.records = 120;
        sample.time = [t0](int i) { return t0 + 60 * i + (i >= 40 ? 600 : 0); };
        sample.value = [](int k, int i) -> double {
            switch (k) {
            case 0: return 5 + (i % 10);
            case 1: return i == 60 ? InvalidSample : 40 + (i % 20);
            case 2: return i == 10 ? 150 : i == 11 ? 50 : 101;
            default: return 45;
            }
        };
        sample.breakPoints = {40};
        sample.intervalSeconds = 60;
        sample.serial = "ZV001234";
        DeviceParameters history;
        HistoryDataSet set;
        sample.Build(history, set);
        const std::string path = dir_ + (edition == Edition::Chinese ? "/history" : "/history-en") +
                                 (eightChannels ? "-8.jc" : ".jc");
        EXPECT_EQ(RecordFile::Save(path, set, history), RecordFileStatus::Ok);
        return path;
    }

    std::vector<Word> Words(const std::string& pdf) {
        const std::string html = dir_ + "/words.html";
        EXPECT_EQ(Shell("pdftotext -bbox '" + pdf + "' '" + html + "'").exitCode, 0);
        std::vector<Word> words;
        std::istringstream in(ReadFileText(html));
        const std::regex word(
            R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">(.*)</word>)re");
        int page = 0;
        for (std::string line; std::getline(in, line);) {
            if (line.find("<page ") != std::string::npos) ++page;
            std::smatch m;
            if (std::regex_search(line, m, word))
                words.push_back(
                    {page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
        }
        return words;
    }

    // The record numbers of a data page: the only words that are whole numbers.
    static std::vector<int> Numbers(const std::vector<Word>& words, int page) {
        std::vector<int> numbers;
        for (const Word& w : words)
            if (w.page == page && std::regex_match(w.text, std::regex("[0-9]+")))
                numbers.push_back(std::stoi(w.text));
        return numbers;
    }

    static int Pages(const std::vector<Word>& words) { return words.empty() ? 0 : words.back().page; }

    static const Word* Find(const std::vector<Word>& words, const std::string& prefix, int page = 0) {
        for (const Word& w : words)
            if (w.text.rfind(prefix, 0) == 0 && (page == 0 || w.page == page)) return &w;
        return nullptr;
    }

    // The word's baseline in report points (origin bottom-left) lies between its box's edges.
    static void ExpectBaseline(const Word* w, double x, double baseline) {
        ASSERT_NE(w, nullptr);
        EXPECT_NEAR(w->xMin, x, 1.0) << w->text;
        const double fromTop = 842 - baseline;
        EXPECT_LT(w->yMin, fromTop) << w->text;
        EXPECT_GT(w->yMax, fromTop) << w->text;
        EXPECT_LT(w->yMax, fromTop + 4) << w->text;
    }

    TimeZoneScope zone_{"Asia/Shanghai"};
    std::string dir_;
};

TEST_F(ReportCliTest, ReportPlacesHeadingChartsAndLabelsInPoints) {
    const std::string file = WriteRecordFile();
    const std::string out = dir_ + "/report.pdf";
    const CliResult run = Cli({"report", file, "--out", out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Word> words = Words(out);
    ASSERT_EQ(Pages(words), 2);
    ExpectBaseline(Find(words, "打印时间：", 1), 10, 812);
    ExpectBaseline(Find(words, "设备号：ZV001234", 1), 10, 802);
    ExpectBaseline(Find(words, "数据总数：120", 1), 10, 782);
    ExpectBaseline(Find(words, "曲线开始时间：2024-05-06", 1), 10, 772);
    ExpectBaseline(Find(words, "通道1,类型:温度,单位:℃,最大值:14.0,最小值:5.0,平均值:9.5,报警上限:35.0", 1),
                   10, 742);
    ExpectBaseline(Find(words, "通道2,类型:", 1), 10, 432);
    // The third chart heads the second page, which has no heading.
    ExpectBaseline(Find(words, "通道3,类型:", 2), 10, 812);
    EXPECT_EQ(Find(words, "打印时间", 2), nullptr);
    // Axis labels five points a character left of the frame. The file's scale comes from its records
    // (maximum 14.0 + 5, minimum 5.0 - 0.5), whatever the file stored: the alarms of 35.0 and -10.0
    // lie outside it.
    ExpectBaseline(Find(words, "19.0℃", 1), 50 - 5 * 5 - 5, 730 - 5);
    ExpectBaseline(Find(words, "4.5℃", 1), 50 - 5 * 4 - 5, 480 - 2);
    EXPECT_EQ(Find(words, "35.0℃", 1), nullptr);
    // Alarm values right of the frame: the pressure's 105.0 within its scale of 90..110 (its records
    // run beyond the measuring range), on the second page's chart at 550..800.
    // (An axis label of 105.0 stands left of the frame too.)
    const Word* alarm = nullptr;
    for (const Word& w : words)
        if (w.page == 2 && w.xMin > 500 && w.text.rfind("105.0", 0) == 0) alarm = &w;
    const double y105 = static_cast<int>(550 + 250 * (105.0 - 90) / 20);
    ExpectBaseline(alarm, 547, y105 - 2);
    // Time labels below the first frame: the start at the left edge.
    const Word* start = nullptr;
    for (const Word& w : words)
        if (w.page == 1 && w.text == "2024-05-06" && std::abs(w.yMax - (842 - 471)) < 4 && w.xMin < 100)
            start = &w;
    ExpectBaseline(start, 50, 480 - 9);
    // Whatever the font's digit width, left labels end clear of the frame, the end time at the
    // frame's right edge and alarm values on the page.
    int leftLabels = 0, timeWords = 0;
    for (const Word& w : words) {
        if (w.xMin < 50 && w.text.find('.') != std::string::npos && w.text.find(',') == std::string::npos) {
            ++leftLabels;
            EXPECT_LE(w.xMax, 49) << w.text;
        }
        if (std::abs(w.yMax - (842 - 471)) < 4 || std::abs(w.yMax - (842 - 161)) < 4) {
            ++timeWords;
            EXPECT_LE(w.xMax, 545.5) << w.text;
        }
        if (w.xMin >= 547) {
            EXPECT_LE(w.xMax, 595) << w.text;
        }
    }
    EXPECT_EQ(leftLabels, 15);  // five on each of the three charts
    EXPECT_EQ(timeWords, 12);   // three date-and-time labels under each chart of page 1

    // Every glyph comes from an embedded font, none from Type 3 boxes.
    const CliResult fonts = Shell("pdffonts '" + out + "'");
    ASSERT_EQ(fonts.exitCode, 0);
    std::istringstream lines(fonts.out);
    int fontLines = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("name", 0) == 0 || line.rfind("----", 0) == 0) continue;
        ++fontLines;
        EXPECT_EQ(line.find("Type 3"), std::string::npos) << line;
        EXPECT_NE(line.find(" yes "), std::string::npos) << line;
    }
    EXPECT_GE(fontLines, 1);
    EXPECT_TRUE(std::regex_search(Shell("pdfinfo '" + out + "'").out, std::regex("PDF version: +1\\.4")));
}

TEST_F(ReportCliTest, ReportHiddenChannelsEmptyRangeAndFileNames) {
    const std::string file = WriteRecordFile();
    // No shown channel: the heading only.
    CliResult run = Cli({"report", file, "--out", dir_ + "/none.pdf", "--hide", "1,2,3"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<Word> words = Words(dir_ + "/none.pdf");
    EXPECT_EQ(Pages(words), 1);
    EXPECT_NE(Find(words, "曲线结束时间："), nullptr);
    EXPECT_EQ(Find(words, "通道"), nullptr);

    // A range between two records: frames and axis labels, but no alarm value.
    run = Cli({"report", file, "--out", dir_ + "/empty.pdf", "--hide", "2,3", "--from", "2024-05-06 07:00:10",
               "--to", "2024-05-06 07:00:50"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    words = Words(dir_ + "/empty.pdf");
    EXPECT_NE(Find(words, "数据总数：0"), nullptr);
    int axisLabels = 0;
    for (const Word& w : words) {
        const bool celsius = w.text.size() > 3 && w.text.compare(w.text.size() - 3, 3, "℃") == 0;
        if (celsius && w.xMin > 12 && w.xMin < 45) ++axisLabels;
        EXPECT_FALSE(celsius && w.xMin > 545) << w.text;  // no alarm value
    }
    EXPECT_EQ(axisLabels, 5);

    // The extension must be exactly "pdf".
    run = Cli({"report", file, "--out", dir_ + "/report.PDF"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(access((dir_ + "/report.PDF.pdf").c_str(), F_OK), 0);
    EXPECT_NE(access((dir_ + "/report.PDF").c_str(), F_OK), 0);

    struct Failure {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } failures[] = {
        {{"report", file, "--out", dir_ + "/missing/r.pdf"}, 1, "打开文件出错!"},
        {{"report", dir_ + "/nothing.jc", "--out", dir_ + "/r.pdf"}, 1, ""},
        {{"report", file, "--out", dir_ + "/r.pdf", "--edition", "en"}, 2, "English edition"},
        {{"report", file, "--out", dir_ + "/r.pdf", "--hide", "4"}, 2, "channel 4"},
        {{"report", file, "--out", dir_ + "/r.pdf", "--from", "yesterday"}, 2, "YYYY-MM-DD"},
        {{"report", file}, 2, "--out"},
    };
    for (const Failure& f : failures) {
        run = Cli(f.args);
        EXPECT_EQ(run.exitCode, f.exitCode) << f.args[1] << " " << run.err;
        EXPECT_NE(run.err.find(f.message), std::string::npos) << run.err;
    }
    EXPECT_NE(access((dir_ + "/r.pdf").c_str(), F_OK), 0);
}

TEST_F(ReportCliTest, PrintDataPagesOfFiftyRows) {
    const std::string file = WriteRecordFile();
    CliResult run = Cli({"print", file, "--out", dir_ + "/data.pdf", "--data"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "打印完毕\n");
    std::vector<Word> words = Words(dir_ + "/data.pdf");
    ASSERT_EQ(Pages(words), 3);
    EXPECT_NE(Shell("pdfinfo '" + dir_ + "/data.pdf'").out.find("打印数据"), std::string::npos);
    int rows[4] = {};
    for (const Word& w : words)
        if (w.text.rfind("2024-05-06", 0) == 0) ++rows[w.page];
    EXPECT_EQ(rows[1], 50);
    EXPECT_EQ(rows[2], 50);
    EXPECT_EQ(rows[3], 20);
    const Word* err = Find(words, "ERR");
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->page, 2);

    // Pages 2 to 3 print records 51 to 120, numbered by their place in the whole set.
    run = Cli({"print", file, "--out", dir_ + "/pages.pdf", "--data", "--pages", "2-3"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    words = Words(dir_ + "/pages.pdf");
    ASSERT_EQ(Pages(words), 2);
    std::vector<int> numbers = Numbers(words, 1);
    ASSERT_EQ(numbers.size(), 50u);
    EXPECT_EQ(numbers.front(), 51);
    EXPECT_EQ(numbers.back(), 100);
    numbers = Numbers(words, 2);
    ASSERT_EQ(numbers.size(), 20u);
    EXPECT_EQ(numbers.back(), 120);

    // A range from record 10 on: its first page starts at record number 11.
    run = Cli({"print", file, "--out", dir_ + "/from.pdf", "--data", "--from", "2024-05-06 07:10:00"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    words = Words(dir_ + "/from.pdf");
    EXPECT_EQ(Pages(words), 3);
    EXPECT_EQ(Numbers(words, 1).front(), 11);
    EXPECT_EQ(Numbers(words, 3).back(), 120);
}

TEST_F(ReportCliTest, PrintDataHeadersStayInTheirColumns) {
    // Eight channels leave the English table narrow columns; "Channel8(%RH)" is wider than its own.
    const std::string file = WriteRecordFile(Edition::English, true);
    const CliResult run =
        Cli({"print", file, "--out", dir_ + "/data-en.pdf", "--data", "--pages", "1-1", "--edition", "en"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<const Word*> headers;
    const std::vector<Word> words = Words(dir_ + "/data-en.pdf");
    for (const Word& w : words)
        if (w.text.rfind("Channel", 0) == 0) headers.push_back(&w);
    ASSERT_EQ(headers.size(), 8u);
    for (size_t k = 0; k + 1 < headers.size(); ++k)
        EXPECT_LE(headers[k]->xMax, headers[k + 1]->xMin + 0.5) << headers[k]->text;
    EXPECT_EQ(headers[7]->text, "Channel8(%RH)");
    // Values of the last column stay readable.
    EXPECT_NE(Find(words, "45.0"), nullptr);
}

TEST_F(ReportCliTest, PrintCurvesByLayoutAndEdition) {
    const std::string file = WriteRecordFile();
    const std::string english = WriteRecordFile(Edition::English);
    struct Case {
        std::vector<std::string> extra;
        int pages;
        const char* title;
        const char* message;
    } cases[] = {
        {{file, "--curves", "separate"}, 2, "打印曲线", "打印完毕\n"},
        {{english, "--curves", "separate", "--edition", "en"}, 1, "Print curve", "print end\n"},
        {{file, "--curves", "combined"}, 1, "打印曲线", "打印完毕\n"},
        {{file, "--curves", "combined", "--data"}, 4, "打印曲线和数据", "打印完毕\n"},
        {{english, "--curves", "combined", "--data", "--edition", "en"},
         4,
         "Print curve and data",
         "Print end\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"print"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        args.insert(args.end(), {"--out", dir_ + "/curves.pdf"});
        const CliResult run = Cli(args);
        ASSERT_EQ(run.exitCode, 0) << c.title << run.err;
        EXPECT_EQ(run.out, c.message);
        const std::vector<Word> words = Words(dir_ + "/curves.pdf");
        EXPECT_EQ(Pages(words), c.pages) << c.title;
        EXPECT_NE(Shell("pdfinfo '" + dir_ + "/curves.pdf'").out.find(c.title), std::string::npos);
    }
}

TEST_F(ReportCliTest, PrintRefusesWhatItCannotPrint) {
    const std::string file = WriteRecordFile();
    const std::string out = dir_ + "/p.pdf";
    struct Failure {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } failures[] = {
        {{"print", file, "--out", out}, 2, "--curves"},
        {{"print", file, "--out", out, "--curves", "stacked"}, 2, "separate"},
        {{"print", file, "--out", out, "--data", "--pages", "3-2"}, 2, "--pages"},
        {{"print", file, "--out", out, "--data", "--pages", "2-4"}, 2, "3 data pages"},
        {{"print", file, "--out", out, "--data", "--from", "2024-05-06 08:00:00", "--to",
          "2024-05-06 07:00:00"},
         2,
         "起始时间不能大于结束时间"},
        // Times between two records: the data job has nothing to print.
        {{"print", file, "--out", out, "--data", "--from", "2024-05-06 07:00:10", "--to",
          "2024-05-06 07:00:50"},
         1,
         "无数据"},
        {{"print", file, "--out", out, "--curves", "combined", "--data", "--from", "2024-05-06 07:00:10",
          "--to", "2024-05-06 07:00:50"},
         1,
         "无数据"},
        {{"print", file, "--out", dir_ + "/missing/p.pdf", "--data"}, 1, "cannot write"},
    };
    for (const Failure& f : failures) {
        const CliResult run = Cli(f.args);
        EXPECT_EQ(run.exitCode, f.exitCode) << f.message << " " << run.err;
        EXPECT_NE(run.err.find(f.message), std::string::npos) << run.err;
    }
    EXPECT_NE(access(out.c_str(), F_OK), 0);

    // A curves-only job over such a range prints the heading with count 0 and empty frames.
    const CliResult run = Cli({"print", file, "--out", out, "--curves", "separate", "--from",
                               "2024-05-06 07:00:10", "--to", "2024-05-06 07:00:50"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(Find(Words(out), "数据总数：0"), nullptr);
}

}  // namespace
