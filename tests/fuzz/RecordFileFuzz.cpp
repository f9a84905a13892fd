// The record-file reader: any file is either refused with the set untouched, or read so that saving
// it again gives the same bytes.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "history/HistoryDataSet.h"
#include "history/RecordFile.h"
#include "model/DeviceParameters.h"
#include "model/Edition.h"

namespace {
std::string Folder() {
    static const std::string folder = [] {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/zorva-fuzz-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data())) std::abort();
        return std::string(buffer.data());
    }();
    return folder;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    SetEdition(data[0] & 1 ? Edition::English : Edition::Chinese);
    const std::string in = Folder() + "/in.jc";
    const std::string out = Folder() + "/out.jc";
    {
        FILE* f = std::fopen(in.c_str(), "wb");
        if (!f) std::abort();
        if (size > 1) std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    }
    HistoryDataSet set;
    DeviceParameters history;
    const DeviceParameters before = history;
    const RecordFileStatus status = RecordFile::Load(in, set, history);
    if (status != RecordFileStatus::Ok) {
        FUZZ_CHECK(set.recordCount == 0 && set.channels.empty());
        FUZZ_CHECK(history == before);
        return 0;
    }
    FUZZ_CHECK(set.timestamps.size() == static_cast<size_t>(set.recordCount));
    for (const ChannelSeries& c : set.channels) FUZZ_CHECK(c.values.size() == static_cast<size_t>(set.recordCount));
    FUZZ_CHECK(RecordFile::Save(out, set, history) == RecordFileStatus::Ok);
    FUZZ_CHECK(ReadAll(out) == std::vector<uint8_t>(data + 1, data + size));
    // The chart's own moves over what was read.
    set.ResetZoom();
    set.PanByStep(1, -1);
    return 0;
}
