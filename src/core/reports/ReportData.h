#pragma once

#include <cstdint>
#include <string>

class HistoryDataSet;
struct ChannelSeries;

// Inclusive record indices of a print; Count() is 0 when the chosen times fall between two records.
struct PrintRange {
    int first = 0;
    int last = -1;
    int Count() const { return last - first + 1; }
};

// Rows of a data page.
inline constexpr int kRowsPerDataPage = 50;

// The print dialog's times as record indices: the first record at or after start (the last record
// when there is none), the last record at or before end (the first record when there is none).
PrintRange ComputePrintRange(const HistoryDataSet& set, int64_t start, int64_t end);

// Maximum, minimum, average and count of the valid samples of every channel over first..last, into
// the channels' report fields. Takes the set's lock. A channel without a valid sample there gets
// count 0 and all three figures 0: ReportFigureText then shows them empty.
void ComputeReportStatistics(HistoryDataSet& set, int first, int last);

// "%.1f" of a report figure of the channel, or "" when the print range holds no valid sample of it.
std::string ReportFigureText(const ChannelSeries& channel, double figure);

// Data pages for n records (0 when n < 1), and the index of the first record of page p (from 1).
int DataPageCount(int records);
int DataPageFirstRecord(int printFirst, int page);

// The middle time label: start + (end - start) / 2, truncated toward zero, never before start.
int64_t MiddleTime(int64_t start, int64_t end);


// "%.1f%s": a value and its unit text.
std::string ValueWithUnit(double value, const std::string& unit);

// The PDF report's file for the name chosen in its save dialog: ".pdf" is appended unless the name's
// extension is exactly "pdf" (report.PDF gives report.PDF.pdf).
std::string PdfReportPath(const std::string& chosenPath);
