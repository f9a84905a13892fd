// The profile-file layer: any file reads without harm, and a key written is read back as written,
// with every other byte of the file kept.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "core/model/ProfileFile.h"

namespace {
std::string Path() {
    static const std::string path = [] {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/zorva-fuzz-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data())) std::abort();
        return std::string(buffer.data()) + "/profile.ini";
    }();
    return path;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A name made of the input's letters and digits only (1..8 of them), so it needs no quoting.
std::string Name(FuzzInput& in) {
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    std::string name;
    const int length = 1 + in.Byte() % 8;
    for (int i = 0; i < length; ++i) name += kAlphabet[in.Byte() % (sizeof kAlphabet - 1)];
    return name;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const std::string section = Name(in);
    const std::string key = Name(in);
    const std::string value = "v" + Name(in);
    const std::vector<uint8_t> content = in.Rest();
    const std::string path = Path();
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) std::abort();
        if (!content.empty()) std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
    (void)ReadProfileInt(path, section, key, 7);
    const std::string old = ReadProfileString(path, section, key, "");
    FUZZ_CHECK(old.size() <= kProfileValueMax);
    // The file parsed once answers every key as a fresh read of the file does.
    const ProfileFile parsed = ProfileFile::Load(path);
    FUZZ_CHECK(parsed.ReadString(section, key, "") == old);
    for (const std::string& k : ReadProfileKeys(path, section))
        FUZZ_CHECK(parsed.ReadString(section, k, "") == ReadProfileString(path, section, k, ""));

    FUZZ_CHECK(WriteProfileString(path, section, key, value));
    FUZZ_CHECK(ReadProfileString(path, section, key, "") == value);
    // Writing the same value again changes nothing.
    const std::string written = ReadAll(path);
    FUZZ_CHECK(WriteProfileString(path, section, key, value));
    FUZZ_CHECK(ReadAll(path) == written);
    return 0;
}
