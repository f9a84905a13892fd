#include "core/reports/HistoryExport.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>

#include "core/history/HistoryDataSet.h"
#include "core/model/AtomicFile.h"
#include "core/model/CodePage.h"
#include "core/model/DateTimeField.h"
#include "core/model/Texts.h"

namespace {

// Lines gather here and leave in chunks of about this size: one write per chunk.
constexpr size_t kChunkBytes = 1 << 20;

// Writes the file through one buffer; remembers the first failure and ignores later output.
class ExportSink {
public:
    ExportSink(const std::string& path, ExportEncoding encoding) : file_(path), encoding_(encoding) {
        buffer_.reserve(kChunkBytes + 4096);
    }
    ExportSink(const ExportSink&) = delete;
    ExportSink& operator=(const ExportSink&) = delete;

    bool Opened() const { return file_.Fd() >= 0; }
    bool ExistingKept() const { return file_.TargetExisted(); }
    int Error() const { return file_.Error() != 0 ? file_.Error() : EIO; }
    std::string& Buffer() { return buffer_; }

    // Ends a line with CR LF and sends the buffer once it is large enough.
    void EndLine() {
        buffer_.append("\r\n");
        if (buffer_.size() >= kChunkBytes) Flush();
    }
    // A line of UTF-8 text in the export's encoding. The UTF-8 export is the code-page text read back,
    // so both hold the same characters (one the code page lacks is replaced alike).
    void TextLine(const std::string& utf8) {
        buffer_.append(Encoded(utf8));
        EndLine();
    }
    std::string Encoded(const std::string& utf8) const {
        const std::string codePage = EncodeCp936(utf8);
        return encoding_ == ExportEncoding::Utf8 ? DecodeCp936(codePage) : codePage;
    }

    // Writes what is left and puts the file in place of any file of that name; on failure that file stays.
    bool Finish() {
        Flush();
        return file_.Commit();
    }

private:
    void Flush() {
        if (file_.Error() == 0) file_.Write(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

    AtomicFile file_;
    ExportEncoding encoding_;
    std::string buffer_;
};

// The label with the device number in place of its "%s": every byte of the number, a NUL included,
// which a printf-style format would cut off.
std::string DeviceLabel(const std::string& label, const std::string& deviceNumber) {
    std::string line = label;
    const size_t at = line.find("%s");
    if (at != std::string::npos) line.replace(at, 2, deviceNumber);
    return line;
}

enum class Format { Text, Csv };

// The edition's labels of one format.
struct Labels {
    TextId saveTime, device, rangeInfo, type, unit, maximum, minimum, average, alarmUp, alarmDown, header;
};

constexpr Labels kTextLabels{
    TextId::ExportTxtSaveTime,  TextId::ExportTxtDevice,      TextId::ExportTxtRangeInfo,
    TextId::ExportTxtType,      TextId::ExportTxtUnit,        TextId::ExportTxtMaximum,
    TextId::ExportTxtMinimum,   TextId::ExportTxtAverage,     TextId::ExportTxtAlarmUp,
    TextId::ExportTxtAlarmDown, TextId::ExportTxtColumnHeader};
constexpr Labels kCsvLabels{
    TextId::ExportCsvSaveTime,  TextId::ExportCsvDevice,      TextId::ExportCsvRangeInfo,
    TextId::ExportCsvType,      TextId::ExportCsvUnit,        TextId::ExportCsvMaximum,
    TextId::ExportCsvMinimum,   TextId::ExportCsvAverage,     TextId::ExportCsvAlarmUp,
    TextId::ExportCsvAlarmDown, TextId::ExportCsvColumnHeader};

void AppendInt(std::string& out, long long value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendValue(std::string& out, double value, const std::string& invalidText) {
    if (IsInvalidSample(value)) {
        out.append(invalidText);
        return;
    }
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    out.append(buffer, result.ptr);
}

ExportResult WriteExport(Format format, const std::string& path, const HistoryDataSet& set,
                         const std::vector<ChannelListRow>& rows, const std::string& deviceNumber,
                         int64_t exportTime, ExportEncoding encoding) {
    const int records = std::min<int>(set.recordCount, static_cast<int>(set.timestamps.size()));
    if (set.channelCount < 1 || records < 1) return {ExportResult::NoData, 0};

    ExportSink sink(path, encoding);
    if (!sink.Opened()) return {ExportResult::CreateFailed, sink.Error()};

    const Labels& labels = format == Format::Text ? kTextLabels : kCsvLabels;
    // The range's ends always name real records; an empty range (a query between two records) writes
    // a count of 0 and no data line instead of a negative count.
    const int first = std::clamp(set.rangeFirst, 0, records - 1);
    const int last = std::clamp(set.rangeLast, 0, records - 1);
    const int count = std::max(0, last - first + 1);

    const LocalDateTime now = LocalDateTimeOf(exportTime);
    sink.TextLine(FormatText(Tx(labels.saveTime), static_cast<long long>(now.year), now.month, now.day,
                             now.hour, now.minute, now.second));
    const LocalDateTime start = LocalDateTimeOf(set.timestamps[static_cast<size_t>(first)]);
    const LocalDateTime end = LocalDateTimeOf(set.timestamps[static_cast<size_t>(last)]);
    const char separator = format == Format::Text ? '\t' : ',';
    auto field = [separator](const std::string& text) { return ExportField(text, separator); };
    // The device number is a field of its own in the CSV and ends the label's field in the text file.
    const std::string deviceField = format == Format::Text
                                        ? field(DeviceLabel(Tx(labels.device), deviceNumber))
                                        : DeviceLabel(Tx(labels.device), field(deviceNumber));
    sink.TextLine(deviceField + FormatText(Tx(labels.rangeInfo), count, static_cast<long long>(start.year),
                                           start.month, start.day, start.hour, start.minute, start.second,
                                           static_cast<long long>(end.year), end.month, end.day, end.hour,
                                           end.minute, end.second));

    for (const ChannelListRow& row : rows) {
        if (format == Format::Text) {
            // The labels join the cells with full-width commas: the whole line is one field.
            sink.TextLine(field(row[kColumnChannel] + Tx(labels.type) + row[kColumnType] + Tx(labels.unit) +
                                row[kColumnUnit] + Tx(labels.maximum) + row[kColumnMaximum] +
                                Tx(labels.minimum) + row[kColumnMinimum] + Tx(labels.average) +
                                row[kColumnAverage] + Tx(labels.alarmUp) + row[kColumnAlarmUpper] +
                                Tx(labels.alarmDown) + row[kColumnAlarmLower]));
            continue;
        }
        sink.TextLine(field(row[kColumnChannel]) + Tx(labels.type) + field(row[kColumnType]) +
                      Tx(labels.unit) + field(row[kColumnUnit]) + Tx(labels.maximum) +
                      field(row[kColumnMaximum]) + Tx(labels.minimum) + field(row[kColumnMinimum]) +
                      Tx(labels.average) + field(row[kColumnAverage]) + Tx(labels.alarmUp) +
                      field(row[kColumnAlarmUpper]) + Tx(labels.alarmDown) + field(row[kColumnAlarmLower]));
    }

    std::string header = Tx(labels.header);
    for (const ChannelListRow& row : rows) {
        header += separator;
        header += field(row[kColumnChannel] + "(" + row[kColumnUnit] + ")");
    }
    sink.TextLine(header);

    // Data lines are ASCII only: they go straight into the buffer, no code-page conversion.
    const std::string invalidText = sink.Encoded(Tx(TextId::HistInvalidValue));
    const char* fieldSeparator = format == Format::Text ? "\t" : ",";
    const char* laterValueSeparator = format == Format::Text ? "\t\t" : ",";
    const int channels = std::min<int>(set.channelCount, static_cast<int>(set.channels.size()));
    std::string& out = sink.Buffer();
    for (int i = first; count > 0 && i <= last; ++i) {
        AppendInt(out, i);
        out.append(fieldSeparator);
        AppendRecordTime(out, set.timestamps[static_cast<size_t>(i)]);
        for (int j = 0; j < channels; ++j) {
            const auto& values = set.channels[static_cast<size_t>(j)].values;
            out.append(j == 0 ? fieldSeparator : laterValueSeparator);
            AppendValue(
                out, static_cast<size_t>(i) < values.size() ? values[static_cast<size_t>(i)] : InvalidSample,
                invalidText);
        }
        sink.EndLine();
    }

    if (!sink.Finish()) return {ExportResult::WriteFailed, sink.Error(), sink.ExistingKept()};
    return {};
}

}  // namespace

std::string ExportResult::Message() const {
    switch (code) {
        case Ok:
            return "";
        case NoData:
            return Tx(TextId::ExportNoData);
        case CreateFailed:
            return Tx(TextId::ExportCreateFailed);
        case WriteFailed:
            return FormatText(
                Tx(existingKept ? TextId::SaveFailedExistingKept : TextId::SaveFailedNothingSaved),
                std::strerror(systemError != 0 ? systemError : EIO));
    }
    return "";
}

std::string ExportField(const std::string& text, char separator) {
    std::string field = text;
    // A spreadsheet would run the cell as a formula.
    if (!field.empty() && (field[0] == '=' || field[0] == '+' || field[0] == '@')) field.insert(0, 1, '\'');
    if (field.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string::npos) return field;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string ApplyExportExtension(const std::string& path, int filterIndex) {
    const char* extension = filterIndex == kExportFilterCsv          ? "csv"
                            : filterIndex == kExportFilterRecordFile ? "jc"
                                                                     : "txt";
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t point = path.find_last_of('.');
    const bool hasPoint = point != std::string::npos && point >= nameStart;
    if (hasPoint && path.compare(point + 1, std::string::npos, extension) == 0) return path;
    return path + "." + extension;
}

std::string DeviceNumberText(const std::string& serialBytes) {
    std::string text;
    // All eight bytes, a NUL among them included, as the information list shows them.
    for (unsigned char byte : serialBytes) {
        if (byte < 0x80) {
            text.push_back(static_cast<char>(byte));
        } else {
            // The byte's code as a character: U+0080..U+00FF in UTF-8.
            text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

ExportResult WriteTextExport(const std::string& path, const HistoryDataSet& set,
                             const std::vector<ChannelListRow>& rows, const std::string& deviceNumber,
                             int64_t exportTime, ExportEncoding encoding) {
    return WriteExport(Format::Text, path, set, rows, deviceNumber, exportTime, encoding);
}

ExportResult WriteCsvExport(const std::string& path, const HistoryDataSet& set,
                            const std::vector<ChannelListRow>& rows, const std::string& deviceNumber,
                            int64_t exportTime, ExportEncoding encoding) {
    return WriteExport(Format::Csv, path, set, rows, deviceNumber, exportTime, encoding);
}
