/*
 * Fills the device context from the settings profile and writes single settings back to it.
 * LoadProgramSettings is the start-up path: it chooses the settings directory and template, loads
 * the user's file or the template in one ProfileFile read, and then resolves the skin folder.
 * Numeric keys are held within bounds by ReadNumericSetting, colours are parsed from "R,G,B" text,
 * COM device paths come from keys named COM plus a number, and the archive address loses any
 * password when it is read and again when it is saved. Each save first calls PrepareSettingsFile,
 * so the shipped defaults are copied before the first key is written.
 */
#include "core/model/Settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include "core/model/ProgramPaths.h"

namespace {

// A leading decimal number modulo 256, read like atoi: blanks, a sign, digits up to a non-digit.
uint32_t ColorPart(const std::string& text, size_t begin, size_t end) {
    // "300" gives 44 and "-1" gives 255, because the sign is applied modulo 256.
    size_t i = begin;
    while (i < end && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    unsigned value = 0;
    for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i)
        value = (value * 10 + unsigned(text[i] - '0')) % 256;
    if (negative) value = (256 - value) % 256;
    return value;
}

}  // namespace

std::string ProgramDirectory() {
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    // When readlink fails, "./" makes every later path relative to the current directory.
    if (n <= 0) return "./";
    std::string path(buffer.data(), static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "./";
    // The trailing '/' is kept, because other code appends file and folder names directly.
    return path.substr(0, slash + 1);
}

// "10,20,30" gives 10 + 5120 + 1966080 = 1971210; text with no comma gives 0, and "10,20" gives
// only the red part, 10.
uint32_t ParseColorText(const std::string& text) {
    const size_t first = text.find(',');
    if (first == std::string::npos) return 0;
    const uint32_t red = ColorPart(text, 0, first);
    const size_t second = text.find(',', first + 1);
    if (second == std::string::npos) return red;
    const uint32_t green = ColorPart(text, first + 1, second);
    const uint32_t blue = ColorPart(text, second + 1, text.size());
    return red + 256 * green + 65536 * blue;
}

int ComDeviceKeyPort(const std::string& key) {
    // Only one to three digits after "com" are accepted, and leading zeros count, so "COM07" gives
    // 7; a port above kHighestPort gives 0.
    if (key.size() < 4 || key.size() > 6) return 0;
    for (int i = 0; i < 3; ++i)
        if ((key[static_cast<size_t>(i)] | 0x20) != "com"[i]) return 0;
    int port = 0;
    for (size_t i = 3; i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9') return 0;
        port = port * 10 + (key[i] - '0');
    }
    return (port >= 1 && port <= kHighestPort) ? port : 0;
}

int ReadNumericSetting(const ProfileFile& file, const NumericSetting& setting) {
    // A missing key or text with no leading digits keeps the default.
    const std::optional<int> number = file.ReadNumber(setting.section, setting.key);
    if (!number) return setting.defaultValue;
    const int value = *number;
    // With bounds 1..10 and a value of 25, Quantity gives 10, while Choice and Pair fall back to
    // the default; Pair accepts only the two bounds themselves.
    switch (setting.kind) {
        case NumericSetting::Kind::Quantity:
            return std::clamp(value, setting.lowest, setting.highest);
        case NumericSetting::Kind::Choice:
            return value >= setting.lowest && value <= setting.highest ? value : setting.defaultValue;
        case NumericSetting::Kind::Pair:
            return value == setting.lowest || value == setting.highest ? value : setting.defaultValue;
    }
    // Reached only for a kind value outside the three listed.
    return setting.defaultValue;
}

ProfileFile::Status LoadSettings(const std::string& path, DeviceContext& context) {
    // One read for every key: a file with many keys must not be read once per key.
    const ProfileFile file = ProfileFile::Load(path);
    context.skinFolder = file.ReadString(kSectionSkinInfo, kKeySkinPath, kDefaultSkinFolder);
    // A missing colour key gives empty text, which parses to 0.
    context.mainBkColor = ParseColorText(file.ReadString(kSectionMainInfo, kKeyMainBkColor, ""));
    context.dialogBkColor = ParseColorText(file.ReadString(kSectionMainInfo, kKeyDialogBkColor, ""));
    context.portNumber = ReadNumericSetting(file, kComPortSetting);
    context.autoSearch = ReadNumericSetting(file, kAutoSearchSetting);
    context.onlineInterval = ReadNumericSetting(file, kOnlineIntervalSetting);
    context.temperatureType = ReadNumericSetting(file, kTemperatureTypeSetting);
    context.downloadWait = ReadNumericSetting(file, kDownloadWaitSetting);
    context.linkPacing = ReadNumericSetting(file, kLinkPacingSetting);
    // The password is stripped on load as well, so the context never holds one.
    context.archiveServer = WithoutPassword(file.ReadString(kSectionArchive, kKeyArchiveServer, ""));

    // The serial line parameters are fixed and are not read from the file.
    context.baudRate = 115200;
    context.parity = 'n';
    context.dataBits = 8;
    context.stopBits = 1;
    context.retryCount = 3;

    // Cleared first, so that a reload drops devices no longer in the file.
    context.comDevices.clear();
    // Keys that are not COM plus a valid port number are skipped, and so are empty device paths.
    for (const std::string& key : file.Keys(kSectionComDevices)) {
        const int port = ComDeviceKeyPort(key);
        if (port == 0) continue;
        const std::string device = file.ReadString(kSectionComDevices, key, "");
        if (!device.empty()) context.comDevices[port] = device;
    }
    return file.LoadStatus();
}

bool SaveSetting(const DeviceContext& context, int which) {
    // Runs even for an unknown choice, so the directory and the copied template may exist although
    // false is returned.
    const std::string path = PrepareSettingsFile(context);
    switch (which) {
        case kSaveComPort:
            return WriteProfileInt(path, kSectionComParameter, kKeyComPort, context.portNumber);
        case kSaveRealTime:
            return WriteProfileInt(path, kSectionRealInterval, kKeyRealTime, context.onlineInterval);
        case kSaveTemperatureType:
            return SaveTemperatureType(path, context.temperatureType);
        default:
            return false;
    }
}

bool SaveArchiveServer(const DeviceContext& context) {
    return WriteProfileString(PrepareSettingsFile(context), kSectionArchive, kKeyArchiveServer,
                              WithoutPassword(context.archiveServer));
}

std::string WithoutPassword(const std::string& address) {
    std::string out = address;
    // user:password@ in the authority.
    const size_t scheme = out.find("://");
    if (scheme != std::string::npos) {
        const size_t start = scheme + 3;
        // find gives npos when a character is absent, and npos is the largest value, so min picks
        // whichever of '/' and '?' comes first.
        const size_t end = std::min(out.find('/', start), out.find('?', start));
        // The last '@' before the path or query is used, so an '@' later in the path is not
        // mistaken for the user part.
        const size_t at = out.rfind('@', end == std::string::npos ? out.size() : end);
        if (at != std::string::npos && at >= start) {
            const size_t colon = out.find(':', start);
            if (colon != std::string::npos && colon < at) out.erase(colon, at - colon);
        }
    }
    // password=... among the query's parameters.
    const size_t query = out.find('?');
    if (query == std::string::npos) return out;
    std::string kept;
    size_t from = query + 1;
    // Using <= lets the part after the last '&' be read; empty parts are dropped, so "a&&b"
    // becomes "a&b".
    while (from <= out.size()) {
        size_t amp = out.find('&', from);
        if (amp == std::string::npos) amp = out.size();
        const std::string part = out.substr(from, amp - from);
        if (!part.empty() && part.rfind("password=", 0) != 0) kept += (kept.empty() ? "" : "&") + part;
        from = amp + 1;
    }
    out.erase(query);
    // When every parameter is dropped, the '?' is removed as well.
    return kept.empty() ? out : out + "?" + kept;
}

bool SaveTemperatureType(const std::string& path, int type) {
    return WriteProfileInt(path, kSectionConfig, kKeyTemperatureType, type);
}

void LoadProgramSettings(DeviceContext& context, const std::string& editionName) {
    context.settingsDirectory = ChooseSettingsDirectory(context.programDirectory, editionName);
    const std::string own = context.settingsDirectory + kSettingsFileName;
    context.settingsTemplate = FindSettingsTemplate(context.programDirectory);
    // When the template is the user's own file, as in a writable portable folder, it is dropped,
    // so the file is read as the user's own.
    if (context.settingsTemplate == own) context.settingsTemplate.clear();
    struct stat info {};
    const bool ownExists = ::stat(own.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    // The template is read only while the user's file is not a regular file; with no template, the
    // user's path is read, and its defaults apply when it is missing.
    LoadSettings(ownExists || context.settingsTemplate.empty() ? own : context.settingsTemplate, context);
    // Resolved after loading, because the folder name comes from the file that was just read.
    context.skinFolder = ResolveSkinFolder(context.programDirectory, context.skinFolder);
}
