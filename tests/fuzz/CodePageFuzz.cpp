// The code pages: decoding any bytes gives well-formed UTF-8, encoding any text gives bytes, and
// text decoded from a code page encodes back to the bytes it came from when they were all defined.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "core/model/CodePage.h"

namespace {
bool WellFormedUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80                 ? 1
                   : c >= 0xC2 && c <= 0xDF ? 2
                   : c >= 0xE0 && c <= 0xEF ? 3
                   : c >= 0xF0 && c <= 0xF4 ? 4
                                            : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string gbk = DecodeCp936(bytes);
    const std::string latin = DecodeCp1252(bytes);
    FUZZ_CHECK(WellFormedUtf8(gbk));
    FUZZ_CHECK(WellFormedUtf8(latin));
    if (gbk.find("\xEF\xBF\xBD") == std::string::npos) FUZZ_CHECK(EncodeCp936(gbk) == bytes);
    if (latin.find("\xEF\xBF\xBD") == std::string::npos) FUZZ_CHECK(EncodeCp1252(latin) == bytes);
    (void)EncodeCp936(bytes);
    (void)EncodeCp1252(bytes);
    return 0;
}
