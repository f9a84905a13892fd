#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/history/ChannelListRows.h"

class HistoryDataSet;

// Entries of the save dialog's filter, counted from 1 as the dialog counts them.
enum ExportFilter { kExportFilterText = 1, kExportFilterCsv = 2, kExportFilterRecordFile = 3 };

// Outcome of writing an export.
struct ExportResult {
    enum Code {
        Ok,
        NoData,        // no channel or no record: nothing was created
        CreateFailed,  // the file could not be created; nothing was written
        WriteFailed,   // a write failed part-way; nothing replaced a file of that name
    };
    Code code = Ok;
    int systemError = 0;        // errno of CreateFailed / WriteFailed
    bool existingKept = false;  // WriteFailed: a file of that name was there and is unchanged

    bool Succeeded() const { return code == Ok; }
    // The user message of the current edition ("创建文件失败"; for a failed write, whether an existing
    // file is kept and the system's error text).
    std::string Message() const;
};

// How the export's text is encoded: code page 936 as the window writes it, or that same text as UTF-8.
enum class ExportEncoding { Cp936, Utf8 };

// One field of an export whose fields are split by separator (',' or '\t'), as a spreadsheet reads it
// back: a leading '=', '+' or '@' gets a single quote before it so that it is not run as a formula,
// and a field holding the separator, a double quote or a line break is put in double quotes (its
// quotes doubled). Every other field is written as it is.
std::string ExportField(const std::string& text, char separator);

// The path actually written for the path chosen in the save dialog: the filter entry's extension
// ("txt", "csv", "jc") is appended, with its point, unless the chosen name already ends in exactly it
// (case-sensitive): report.csv with the text entry gives report.csv.txt, report.TXT gives report.TXT.txt.
std::string ApplyExportExtension(const std::string& path, int filterIndex);

// The device number of the history's DeviceInfo as text: each of the eight bytes is the character with
// that code, a NUL byte included.
std::string DeviceNumberText(const std::string& serialBytes);

// The selected range rangeFirst..rangeLast of the set as a tab-separated text file (code page 936,
// CR LF, no byte-order mark), with one summary line per channel-list row copied from its columns
// 0, 1, 3, 5 to 9. deviceNumber is the text of DeviceNumberText; exportTime the moment of saving.
// Text fields go through ExportField. Written through AtomicFile: put in place of path only when
// complete. Reads the set without its lock: call it while no worker writes the set.
ExportResult WriteTextExport(const std::string& path, const HistoryDataSet& set,
                             const std::vector<ChannelListRow>& rows, const std::string& deviceNumber,
                             int64_t exportTime, ExportEncoding encoding = ExportEncoding::Cp936);
// The same as comma-separated values.
ExportResult WriteCsvExport(const std::string& path, const HistoryDataSet& set,
                            const std::vector<ChannelListRow>& rows, const std::string& deviceNumber,
                            int64_t exportTime, ExportEncoding encoding = ExportEncoding::Cp936);
