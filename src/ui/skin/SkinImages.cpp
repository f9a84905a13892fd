#include "ui/skin/SkinImages.h"

#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Decoded {
    QByteArray bytes;
    QImage image;
    QImage premultiplied;  // made on the first request for it
};

std::mutex mutex;
QHash<QString, Decoded>& Cache() {
    static QHash<QString, Decoded> cache;
    return cache;
}

// The file's bytes; false for what is not a plain readable file, which QImage then reads itself.
bool ReadImageFile(const QString& path, QByteArray& bytes) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.isSequential()) return false;
    bytes = file.readAll();
    return true;
}

// The skins' images are PNG and BMP files, which Qt reads itself: read by the name's suffix, no image
// plugin is loaded for them (finding a format from the content would load every plugin to ask it).
// A file whose content is not what its name says, or of another format, is read as QImage reads it.
QImage Decode(const QString& path) {
    for (const char* format : {"png", "bmp"})
        if (path.endsWith(QLatin1Char('.') + QLatin1String(format), Qt::CaseInsensitive)) {
            QImageReader reader(path, format);
            reader.setAutoDetectImageFormat(false);
            QImage image = reader.read();
            if (!image.isNull()) return image;
        }
    return QImage(path);
}

// The cache entry for these bytes, decoding them first when the cache has another version or none.
QImage Lookup(const QString& path, bool premultiplied) {
    QByteArray bytes;
    if (!ReadImageFile(path, bytes)) {
        const QImage image = Decode(path);
        return premultiplied ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied) : image;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = Cache().find(path);
        if (it != Cache().end() && it->bytes == bytes) {
            if (!premultiplied) return it->image;
            if (it->premultiplied.isNull() && !it->image.isNull())
                it->premultiplied = it->image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            return it->premultiplied;
        }
    }
    // Decoded outside the lock: other threads decode other files meanwhile.
    Decoded entry{bytes, Decode(path), QImage()};
    if (premultiplied && !entry.image.isNull())
        entry.premultiplied = entry.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage result = premultiplied ? entry.premultiplied : entry.image;
    std::lock_guard<std::mutex> lock(mutex);
    Cache().insert(path, std::move(entry));
    return result;
}

bool IsImageName(const QString& value) {
    for (const char* suffix : {".png", ".bmp", ".jpg", ".jpeg", ".gif"})
        if (value.endsWith(QLatin1String(suffix), Qt::CaseInsensitive)) return true;
    return false;
}

}  // namespace

QImage SkinImage(const QString& path) {
    return Lookup(path, false);
}

QImage PremultipliedSkinImage(const QString& path) {
    return Lookup(path, true);
}

void DecodeSkinImages(const QStringList& paths) {
    std::atomic<qsizetype> next{0};
    auto work = [&] {
        for (qsizetype i = next++; i < paths.size(); i = next++) SkinImage(paths[i]);
    };
    const int helpers = std::clamp(QThread::idealThreadCount() - 1, 0, 3);
    std::vector<std::thread> threads;
    for (int i = 0; i < helpers && i + 1 < paths.size(); ++i) threads.emplace_back(work);
    work();
    for (std::thread& thread : threads) thread.join();
}

QStringList ImageNamesInSkinFile(const QString& iniPath) {
    QFile file(iniPath);
    QStringList names;
    if (!file.open(QIODevice::ReadOnly) || file.isSequential()) return names;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0) continue;
        QString value = QString::fromUtf8(line.mid(equals + 1)).trimmed();
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        if (IsImageName(value) && !names.contains(value)) names.append(value);
    }
    return names;
}
