#include "ui/skin/SkinValues.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringList>
#include <map>
#include <mutex>

#include "core/model/ProfileFile.h"

namespace {
// The bytes of a regular file of at most kProfileFileMax bytes, read as the profile reader reads one;
// false for anything else, which the profile reader then reads itself.
bool ReadSmallRegularFile(const std::string& path, std::string& content) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kProfileFileMax;
    content.clear();
    char buffer[16384];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) ok = false;
        if (n <= 0) break;
        content.append(buffer, static_cast<size_t>(n));
        ok = static_cast<int64_t>(content.size()) <= kProfileFileMax;
    }
    ::close(fd);
    return ok;
}

// A bar reads dozens of keys from its skin file while it is made: the file is parsed once for as long
// as its bytes stay the same. The bytes are read every time (cheap next to parsing), so an edited skin
// file reads exactly as it would without the copy.
template <typename Read>
auto ReadSkinFile(const std::string& path, Read read) {
    struct Parsed {
        std::string content;
        ProfileFile file;
    };
    static std::mutex mutex;
    static std::map<std::string, Parsed> parsed;
    std::string content;
    if (!ReadSmallRegularFile(path, content)) return read(ProfileFile::Load(path));
    std::lock_guard<std::mutex> lock(mutex);
    auto it = parsed.find(path);
    if (it == parsed.end() || it->second.content != content) {
        ProfileFile file = ProfileFile::FromText(content);
        it = parsed.insert_or_assign(path, Parsed{std::move(content), std::move(file)}).first;
    }
    return read(it->second.file);
}
}  // namespace

QString ReadSkinText(const QString& iniPath, const QString& section, const QString& key, int maxLength) {
    const std::string value = ReadSkinFile(iniPath.toStdString(), [&](const ProfileFile& file) {
        return file.ReadString(section.toStdString(), key.toStdString(), std::string());
    });
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())).left(maxLength);
}

QList<int> ParseSkinInts(const QString& value, int count) {
    QList<int> numbers(count, 0);
    const QStringList parts = value.split(QLatin1Char(','));
    for (int i = 0; i < count && i < parts.size(); ++i) {
        // Leading digits only, like the integer reads of the profile layer ("12px" gives 12).
        const QString part = parts[i].trimmed();
        int end = 0;
        if (end < part.size() && (part[end] == QLatin1Char('-') || part[end] == QLatin1Char('+'))) ++end;
        while (end < part.size() && part[end].isDigit()) ++end;
        numbers[i] = part.left(end).toInt();
    }
    return numbers;
}

QRect ParseSkinRect(const QString& value) {
    const QList<int> n = ParseSkinInts(value, 4);
    return QRect(n[0], n[1], n[2] - n[0], n[3] - n[1]);
}

QRect ReadSkinRect(const QString& iniPath, const QString& section, const QString& key) {
    return ParseSkinRect(ReadSkinText(iniPath, section, key));
}

QPoint ParseSkinPoint(const QString& value) {
    const QList<int> n = ParseSkinInts(value, 2);
    return QPoint(n[0], n[1]);
}

QPoint ReadSkinPoint(const QString& iniPath, const QString& section, const QString& key) {
    return ParseSkinPoint(ReadSkinText(iniPath, section, key));
}

QSize ReadSkinSize(const QString& iniPath, const QString& section, const QString& key) {
    const QPoint p = ReadSkinPoint(iniPath, section, key);
    return QSize(p.x(), p.y());
}

QColor ParseSkinColor(const QString& value) {
    const QList<int> n = ParseSkinInts(value, 3);
    return QColor(qBound(0, n[0], 255), qBound(0, n[1], 255), qBound(0, n[2], 255));
}

QColor ReadSkinColor(const QString& iniPath, const QString& section, const QString& key) {
    return ParseSkinColor(ReadSkinText(iniPath, section, key));
}

bool ReadSkinFlag(const QString& iniPath, const QString& section, const QString& key) {
    return ReadSkinFile(iniPath.toStdString(), [&](const ProfileFile& file) {
               return file.ReadInt(section.toStdString(), key.toStdString(), 0);
           }) != 0;
}

QString SkinPath(const QString& programDirectory, const QString& skinFolder, const QString& fileName) {
    QString folder = programDirectory + skinFolder;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString name = fileName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (name.startsWith(QLatin1Char('/'))) name.remove(0, 1);
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder + name;
}
