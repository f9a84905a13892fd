// The record-file reader: any file is either refused with the set untouched, or read so that saving
// it again gives the same bytes. The file is read from memory through the same layout code as a file
// on disk, so the fuzzer spends its time on the layout and not in the file system.
#include <cmath>
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "core/history/HistoryDataSet.h"
#include "core/history/RecordFile.h"
#include "core/model/DateTimeField.h"
#include "core/model/DeviceParameters.h"
#include "core/model/Edition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    SetEdition(data[0] & 1 ? Edition::English : Edition::Chinese);
    HistoryDataSet set;
    DeviceParameters history;
    const DeviceParameters before = history;
    const RecordFileStatus status = RecordFile::LoadBytes(data + 1, size - 1, set, history);
    if (status != RecordFileStatus::Ok) {
        FUZZ_CHECK(set.recordCount == 0 && set.channels.empty());
        FUZZ_CHECK(history == before);
        return 0;
    }
    FUZZ_CHECK(set.timestamps.size() == static_cast<size_t>(set.recordCount));
    FUZZ_CHECK(set.breakPoints.size() < static_cast<size_t>(set.recordCount) || set.breakPoints.empty());
    // Whatever is read can be shown: a date for every record, a number for every value.
    for (int64_t t : set.timestamps) FUZZ_CHECK(LocalDateTimeOf(t).ok);
    for (const ChannelSeries& c : set.channels) {
        FUZZ_CHECK(c.values.size() == static_cast<size_t>(set.recordCount));
        for (double v : c.values) FUZZ_CHECK(std::isfinite(v));
    }
    FUZZ_CHECK(RecordFile::Bytes(set, history) == std::vector<uint8_t>(data + 1, data + size));
    // The chart's own moves over what was read.
    set.ResetZoom();
    set.PanByStep(1, -1);
    return 0;
}
