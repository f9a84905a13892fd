/*
 * Reads and edits INI-style profile files. Loading reads a regular file of at most kProfileFileMax
 * bytes and splits it into lines. For each lowercased section name it keeps the first value of
 * each lowercased key, plus the keys' original spellings in file order. Lookups trim and lowercase
 * their names and strip one pair of matching quotes. Writing rereads the file under a process-wide
 * lock, edits its line list in place so other lines and their line ends survive, then replaces the
 * file through a temporary file and a rename.
 */
#include "core/model/ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// Serialises WriteProfileString within this process, so two read-modify-write passes on one file
// cannot drop each other's change.
std::mutex g_writeLock;

struct Line {
    std::string text;  // without its line end
    std::string eol;   // "\n", "\r\n" or "" for a last line without one
};

enum class Kind { Other, Section, Entry };

struct Parsed {
    Kind kind = Kind::Other;
    std::string name;   // section or key name, trimmed
    std::string value;  // entry value, trimmed
    size_t equals = 0;  // position of '=' in the line text
};

bool IsBlank(char c) {
    // '\r' counts as blank, so a stray carriage return at the end of a name or value is trimmed
    // away.
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(const std::string& a, const std::string& b) {
    // Case folding is ASCII-only: bytes outside A-Z, UTF-8 included, must match exactly.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

std::vector<Line> SplitLines(const std::string& content) {
    std::vector<Line> lines;
    size_t start = 0;
    // Empty content yields no lines, and a final line end does not start an extra empty line:
    // "a\n" is one line.
    while (start < content.size()) {
        size_t nl = content.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back({content.substr(start), ""});
            break;
        }
        size_t end = nl;
        std::string eol = "\n";
        // The end > start test keeps the check inside this line, so an empty line never looks back
        // at the previous line's bytes. A lone "\r\n" gives empty text with eol "\r\n".
        if (end > start && content[end - 1] == '\r') {
            --end;
            eol = "\r\n";
        }
        lines.push_back({content.substr(start, end - start), eol});
        start = nl + 1;
    }
    return lines;
}

Parsed Classify(const Line& line, bool first) {
    std::string text = line.text;
    size_t offset = 0;
    // A UTF-8 byte-order mark in front of the first line is not part of any name.
    if (first && text.compare(0, 3, "\xEF\xBB\xBF") == 0) offset = 3;
    Parsed p;
    const std::string trimmed = Trim(text.substr(offset));
    // After trimming, blank lines and lines starting with ';' are Kind::Other. A line starting
    // with '[' is a header even if it contains '='.
    if (trimmed.empty() || trimmed[0] == ';') return p;
    if (trimmed[0] == '[') {
        const size_t close = trimmed.find(']');
        p.kind = Kind::Section;
        // Without ']' the header name runs to the end of the line; any text after ']' is ignored.
        p.name = Trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return p;
    }
    // '=' is searched in the untrimmed text, so equals is a position the writer can cut at. The
    // key is everything before the first '=', so a value may contain '=' but a key cannot.
    const size_t eq = text.find('=', offset);
    if (eq == std::string::npos) return p;
    p.kind = Kind::Entry;
    p.name = Trim(text.substr(offset, eq - offset));
    p.value = Trim(text.substr(eq + 1));
    p.equals = eq;
    return p;
}

// Reads a regular file of at most kProfileFileMax bytes. The type is looked at before opening, and
// the open does not block, so a FIFO or device (also one swapped in meanwhile) is never waited on.
ProfileFile::Status ReadRegularFile(const std::string& path, std::string& content) {
    using Status = ProfileFile::Status;
    content.clear();
    struct stat st {};
    // ENOENT and ENOTDIR mean there is no such file, which the writer treats as creatable; any
    // other stat failure is Unreadable.
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Status::Missing : Status::Unreadable;
    if (!S_ISREG(st.st_mode)) return Status::NotRegular;
    if (st.st_size > kProfileFileMax) return Status::TooLarge;
    // O_NOCTTY keeps a terminal swapped in here from becoming the process's controlling terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno == ENOENT ? Status::Missing : Status::Unreadable;
    Status status = Status::Read;
    // fstat checks the file actually opened, which can differ from the one stat saw.
    if (::fstat(fd, &st) != 0)
        status = Status::Unreadable;
    else if (!S_ISREG(st.st_mode))
        status = Status::NotRegular;
    else if (st.st_size > kProfileFileMax)
        status = Status::TooLarge;
    // The cap holds for a file that grows after fstat too.
    if (status == Status::Read) content.reserve(static_cast<size_t>(st.st_size));
    char chunk[16384];
    while (status == Status::Read) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // An interrupted read is retried, and n == 0 marks the end of the file.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) status = Status::Unreadable;
        if (n <= 0) break;
        content.append(chunk, static_cast<size_t>(n));
        if (static_cast<int64_t>(content.size()) > kProfileFileMax) status = Status::TooLarge;
    }
    ::close(fd);
    // Any failure leaves content empty, so a caller never sees part of a file.
    if (status != Status::Read) content.clear();
    return status;
}

std::string LowerName(const std::string& name) {
    std::string lower = name;
    for (char& c : lower) c = Lower(c);
    return lower;
}

// The profile-integer reading of a value: blanks, a sign, digits up to a non-digit, clamped to int.
// False when no digit follows.
bool LeadingNumber(const std::string& value, int& number) {
    size_t i = 0;
    while (i < value.size() && IsBlank(value[i])) ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
    const size_t digits = i;
    long long n = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        n = n * 10 + (value[i] - '0');
        // Clamping at INT_MAX + 1 keeps the long long from overflowing, and lets "-2147483648"
        // reach INT_MIN after negation. A positive excess becomes INT_MAX below. For example, "
        // -12abc" reads -12.
        if (n > static_cast<long long>(INT_MAX) + 1)
            n = static_cast<long long>(INT_MAX) + 1;  // clamp, no wrap
    }
    if (negative) n = -n;
    if (n > INT_MAX) n = INT_MAX;
    number = static_cast<int>(n);
    // number is 0 when no digit follows, as with "abc" or "-".
    return i > digits;
}

std::string Unquote(const std::string& v) {
    // Only a pair of the same quote at both ends is removed: "\"a\"" gives a, while "'a\"" stays
    // as it is.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Cuts to at most max bytes without leaving half a UTF-8 sequence at the end.
std::string CutToLength(std::string v, size_t max) {
    if (v.size() <= max) return v;
    size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(v[cut]) & 0xC0) == 0x80) --cut;
    v.resize(cut);
    return v;
}

std::string DominantEol(const std::vector<Line>& lines) {
    // This returns the first line end found, not the most frequent one, and "\n" when no line has
    // one.
    for (const Line& l : lines)
        if (!l.eol.empty()) return l.eol;
    return "\n";
}

bool WriteAll(int fd, const std::string& content) {
    size_t done = 0;
    while (done < content.size()) {
        // write may take only part of the buffer, so the loop resumes after what was written;
        // EINTR is retried.
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes beside the target and renames over it, so a crash or a full disk never leaves half a file.
bool ReplaceFile(const std::string& path, const std::string& content) {
    std::string target = path;
    // When the path resolves, the real file is replaced and a symbolic link on the way stays a
    // link. When it does not resolve, the path is used as given.
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {  // keep a symbolic link a link
        target = resolved;
        std::free(resolved);
    }
    struct stat original {};
    const bool existed = ::stat(target.c_str(), &original) == 0;
    static int counter = 0;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // The pid plus a rising counter give each attempt a new name. O_EXCL refuses an existing
        // file, and only EEXIST leads to another of up to 100 tries.
        temp = target + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(++counter);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = WriteAll(fd, content);
    // The replacement keeps the old file's permission bits, while a new file gets 0666 less the
    // umask.
    if (ok && existed) ok = ::fchmod(fd, original.st_mode & 07777) == 0;
    // fsync runs before the rename, so the data is on disk before the name switches to it.
    if (ok) ok = ::fsync(fd) == 0;
    // A failing close also counts as a failed write, since close can report a delayed write error.
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    // On any failure the temporary file is removed and the target keeps its old content.
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace

ProfileFile ProfileFile::Load(const std::string& path) {
    std::string content;
    ProfileFile file;
    // A failed read keeps its status and parses empty content, so every lookup then returns its
    // default.
    file.status_ = ReadRegularFile(path, content);
    file.Parse(content);
    return file;
}

ProfileFile ProfileFile::FromText(const std::string& content) {
    ProfileFile file;
    file.status_ = Status::Read;
    file.Parse(content);
    return file;
}

void ProfileFile::Parse(const std::string& content) {
    const std::vector<Line> lines = SplitLines(content);
    Section* current = nullptr;  // null before the first header and in a repeated section
    for (size_t i = 0; i < lines.size(); ++i) {
        const Parsed p = Classify(lines[i], i == 0);
        if (p.kind == Kind::Section) {
            // Only the first section of a name counts, as with the platform's reader.
            auto [it, inserted] = sections_.try_emplace(LowerName(p.name));
            // A repeated section sets current to null, so its entries are skipped, as are entries
            // before the first header.
            current = inserted ? &it->second : nullptr;
        } else if (p.kind == Kind::Entry && current) {
            // The first value of a key wins. keys keeps the first spelling of each name in file
            // order but leaves out the empty key, whose value Find still returns.
            if (current->values.try_emplace(LowerName(p.name), p.value).second && !p.name.empty())
                current->keys.push_back(p.name);
        }
    }
}

bool ProfileFile::Find(const std::string& section, const std::string& key, std::string& value) const {
    const auto s = sections_.find(LowerName(Trim(section)));
    if (s == sections_.end()) return false;
    const auto k = s->second.values.find(LowerName(Trim(key)));
    if (k == s->second.values.end()) return false;
    value = Unquote(k->second);
    return true;
}

std::string ProfileFile::ReadString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue) const {
    std::string value;
    if (!Find(section, key, value)) value = defaultValue;
    // The default is cut to kProfileValueMax too, at a UTF-8 character boundary.
    return CutToLength(value, kProfileValueMax);
}

int ProfileFile::ReadInt(const std::string& section, const std::string& key, int defaultValue) const {
    std::string value;
    // A missing or empty value gives the default, but a value without leading digits gives 0:
    // "abc" reads 0.
    if (!Find(section, key, value) || value.empty()) return defaultValue;
    int number = 0;
    LeadingNumber(value, number);
    return number;
}

std::optional<int> ProfileFile::ReadNumber(const std::string& section, const std::string& key) const {
    std::string value;
    int number = 0;
    // Unlike ReadInt, this gives nullopt for a missing, empty or digitless value alike.
    if (!Find(section, key, value) || !LeadingNumber(value, number)) return std::nullopt;
    return number;
}

std::vector<std::string> ProfileFile::Keys(const std::string& section) const {
    const auto s = sections_.find(LowerName(Trim(section)));
    return s == sections_.end() ? std::vector<std::string>{} : s->second.keys;
}

std::string ReadProfileString(const std::string& path, const std::string& section, const std::string& key,
                              const std::string& defaultValue) {
    // Each call loads and parses the whole file; several keys are cheaper to read through one
    // ProfileFile::Load.
    return ProfileFile::Load(path).ReadString(section, key, defaultValue);
}

int ReadProfileInt(const std::string& path, const std::string& section, const std::string& key,
                   int defaultValue) {
    return ProfileFile::Load(path).ReadInt(section, key, defaultValue);
}

std::vector<std::string> ReadProfileKeys(const std::string& path, const std::string& section) {
    return ProfileFile::Load(path).Keys(section);
}

bool WriteProfileString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value) {
    const std::string wantedSection = Trim(section), wantedKey = Trim(key);
    // An empty section or key name after trimming is refused, and nothing is written.
    if (wantedSection.empty() || wantedKey.empty()) return false;
    // A value with a line break would become a second line on the next read.
    if (value.find_first_of("\r\n") != std::string::npos) return false;

    std::lock_guard<std::mutex> lock(g_writeLock);
    std::string content;
    // Anything but a readable regular file, or nothing at all, is kept as it is.
    const ProfileFile::Status status = ReadRegularFile(path, content);
    // A missing file arrives as empty content, so it is created holding just this section and
    // entry.
    if (status != ProfileFile::Status::Read && status != ProfileFile::Status::Missing) return false;
    std::vector<Line> lines = SplitLines(content);
    const std::string eol = DominantEol(lines);

    // header == lines.size() means the section was not found. insertAt ends at the section's last
    // entry, or at its header when the section has no entries.
    size_t header = lines.size(), insertAt = lines.size();
    bool found = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Parsed p = Classify(lines[i], i == 0);
        if (p.kind == Kind::Section) {
            // The scan stops at the next header after the wanted section, so only the first
            // section of that name, the one Parse reads, is edited.
            if (header != lines.size()) break;
            if (SameName(p.name, wantedSection)) header = insertAt = i;
        } else if (p.kind == Kind::Entry && header != lines.size()) {
            if (SameName(p.name, wantedKey)) {
                // Everything up to and including '=' stays, including the key's spelling and any
                // spaces before '='; the old value is replaced. For example, "Port = 3" with value
                // "5" becomes "Port =5".
                lines[i].text = lines[i].text.substr(0, p.equals + 1) + value;
                found = true;
                break;
            }
            // Any entry of the section moves the insertion point, so a new key lands after the
            // section's last entry.
            insertAt = i;
        }
    }

    if (!found) {
        const Line entry{wantedKey + "=" + value, eol};
        if (header == lines.size()) {
            // An unterminated last line gets a line end first, so the header starts its own line.
            // A blank separator line follows unless the last line is already blank.
            if (!lines.empty() && lines.back().eol.empty()) lines.back().eol = eol;
            if (!lines.empty() && !Trim(lines.back().text).empty()) lines.push_back({"", eol});
            lines.push_back({"[" + wantedSection + "]", eol});
            lines.push_back(entry);
        } else {
            if (lines[insertAt].eol.empty()) lines[insertAt].eol = eol;
            // The new entry goes right after the section's last entry, before any comments or
            // blank lines that follow it.
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt + 1), entry);
        }
    }

    std::string out;
    // This is only a size hint; out grows past it if needed.
    out.reserve(content.size() + key.size() + value.size() + section.size() + 8);
    for (const Line& l : lines) out += l.text + l.eol;
    return ReplaceFile(path, out);
}

bool WriteProfileInt(const std::string& path, const std::string& section, const std::string& key, int value) {
    // 16 bytes hold any int in decimal: INT_MIN's 11 characters plus the NUL.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return WriteProfileString(path, section, key, text);
}
