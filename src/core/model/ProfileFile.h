#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// Profile files ("[Section]" headers and "Key=Value" lines) with the behaviour settings and skin
// files were written for: section and key names compare case-insensitively (ASCII), names and
// values are trimmed of surrounding blanks, the first matching section and key win, and a missing
// file, section or key gives the caller's default. An unreadable file reads as empty, a failed write
// returns false and leaves the file as it was.
// Only a regular file of at most kProfileFileMax bytes is read: the path is opened without blocking,
// so a FIFO or a device behind the name is refused at once instead of stalling or filling memory.
// Any thread: writes of the process are serialised by one lock; reads take the file as it stands.

// Longest value handed back by ReadProfileString, in bytes.
constexpr size_t kProfileValueMax = 2047;
// Largest file read. A settings or skin file is a few kilobytes; a bigger one is not one of ours.
constexpr int64_t kProfileFileMax = 1 << 20;

// A profile file read and parsed once, for a caller that reads many keys: every lookup is answered
// from the parsed copy. Reads behave exactly like the functions below with the same path.
class ProfileFile {
public:
    enum class Status {
        Read,        // a regular file, read whole (possibly empty)
        Missing,     // nothing at the path
        NotRegular,  // a folder, FIFO, device or socket: not read
        TooLarge,    // more than kProfileFileMax bytes: not read
        Unreadable,  // there, but opening or reading failed
    };

    static ProfileFile Load(const std::string& path);
    // The same parse over text in memory.
    static ProfileFile FromText(const std::string& content);

    // How the file was read; anything but Read leaves the file empty.
    Status LoadStatus() const { return status_; }

    // The value of section/key, trimmed; a value enclosed in a matching pair of quotes (' or ") loses
    // them. Longer values are cut to kProfileValueMax bytes (never inside a UTF-8 sequence).
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // The value read like the platform's profile-integer reader: optional blanks, an optional sign,
    // then digits up to the first non-digit ("42abc" gives 42). A value with no leading digits ("abc",
    // "-") gives 0, while a missing key or an empty value gives the default. Values beyond the int
    // range are clamped.
    int ReadInt(const std::string& section, const std::string& key, int defaultValue) const;
    // The leading number of the value as ReadInt reads it, or nothing when the key is missing or its
    // value has no leading digits (so text in a number field can keep its default).
    std::optional<int> ReadNumber(const std::string& section, const std::string& key) const;
    // The key names of a section in file order, as spelt in the file (first spelling of each name).
    std::vector<std::string> Keys(const std::string& section) const;

private:
    struct Section {
        std::vector<std::string> keys;                        // file order, first spelling
        std::unordered_map<std::string, std::string> values;  // lower-case name -> raw trimmed value
    };
    bool Find(const std::string& section, const std::string& key, std::string& value) const;
    void Parse(const std::string& content);

    Status status_ = Status::Missing;
    std::unordered_map<std::string, Section> sections_;  // lower-case name; the first section of a name
};

// One-key reads of a file, each reading the file afresh (ProfileFile::Load(path) and its member).
std::string ReadProfileString(const std::string& path, const std::string& section, const std::string& key,
                              const std::string& defaultValue);
int ReadProfileInt(const std::string& path, const std::string& section, const std::string& key,
                   int defaultValue);
std::vector<std::string> ReadProfileKeys(const std::string& path, const std::string& section);

// Sets section/key to value. Only that key's line changes: an existing line keeps its text up to
// and including '=', a missing key is added after the section's last entry, a missing section is
// added at the end, a missing file is created. Every other byte, line ends included, stays as it
// was; new lines use the file's line end ("\n" for a new file). The file is replaced atomically.
// A path that holds something other than a readable regular file of at most kProfileFileMax bytes
// is left alone (false).
bool WriteProfileString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value);

// WriteProfileString with the value as "%d".
bool WriteProfileInt(const std::string& path, const std::string& section, const std::string& key, int value);
