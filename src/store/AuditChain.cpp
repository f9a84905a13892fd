/*
 * Builds the byte form an audit entry's hash covers and computes SHA-256 digests as lower-case hex
 * through libcrypto's EVP calls. HashOf feeds Canonical into the byte overload of Sha256Hex, which
 * wraps the bytes as a one-piece image so all in-memory hashing shares one digest loop.
 * FileSha256Hex streams a file instead.
 */
#include "store/AuditChain.h"

#include <openssl/evp.h>

#include <QFile>
#include <memory>

namespace {
// The length prefix keeps the fields apart. The texts "a\n" and "b" give "2:a\n\n1:b\n", which no
// other split of those characters produces.
void Field(QByteArray& out, const QByteArray& bytes) {
    out += QByteArray::number(bytes.size());
    out += ':';
    out += bytes;
    out += '\n';
}
void Field(QByteArray& out, const QString& text) {
    Field(out, text.toUtf8());
}
void Field(QByteArray& out, qint64 number) {
    // Numbers go in as decimal text, so seq 12 becomes the field "2:12\n".
    Field(out, QByteArray::number(number));
}
}  // namespace

QString AuditChain::GenesisHash() {
    return QString(64, QLatin1Char('0'));
}

QByteArray AuditChain::Canonical(const AuditEntry& e) {
    // The tag is hashed with every entry, so changing it, or the order of the fields below,
    // changes every hash, and Verify would then report each stored entry as changed.
    QByteArray out = "zorva-audit-1\n";
    Field(out, e.seq);
    Field(out, e.at);
    Field(out, e.login);
    Field(out, e.host);
    Field(out, e.logger.model);
    Field(out, e.logger.serial);
    Field(out, e.action);
    Field(out, e.recordingSha256);
    Field(out, e.oldValue);
    Field(out, e.newValue);
    Field(out, e.reason);
    // origin is not part of the form, so setting it on a copy leaves the hash unchanged.
    Field(out, e.prevHash);
    return out;
}

QString AuditChain::HashOf(const AuditEntry& entry) {
    return Sha256Hex(Canonical(entry));
}

QString AuditChain::Sha256Hex(const QByteArray& bytes) {
    RecordFile::Image image;
    image.pieces.push_back(
        {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())});
    return Sha256Hex(image);
}

QString AuditChain::FileSha256Hex(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    constexpr qint64 kChunk = 1 << 20;
    std::unique_ptr<char[]> chunk(new char[kChunk]);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool ok = context != nullptr && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
    bool read = true;
    // read returns 0 at end of file and a negative count on error. An error ends the loop, but the
    // context is still finalised and freed before the empty result.
    for (qint64 n; ok && (n = file.read(chunk.get(), kChunk)) != 0;) {
        if (n < 0) {
            read = false;
            break;
        }
        ok = EVP_DigestUpdate(context, chunk.get(), static_cast<size_t>(n)) == 1;
    }
    ok = ok && EVP_DigestFinal_ex(context, digest, &length) == 1;
    EVP_MD_CTX_free(context);
    // A failing EVP call ends the process instead of giving a wrong digest; only a failed read
    // returns empty.
    if (!ok) qFatal("SHA-256 is not available from libcrypto");
    if (!read) return {};
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)).toHex());
}

QString AuditChain::Sha256Hex(const RecordFile::Image& image) {
    // libcrypto, not QCryptographicHash: it uses the processor's SHA instructions, which makes hashing a
    // download of 70 MB take tens of milliseconds instead of most of a second (Qt 6.4 hashes in plain C).
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool ok = context != nullptr && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
    for (const RecordFile::Image::Piece& piece : image.pieces)
        ok = ok && EVP_DigestUpdate(context, piece.data, piece.size) == 1;
    ok = ok && EVP_DigestFinal_ex(context, digest, &length) == 1;
    EVP_MD_CTX_free(context);
    if (!ok) qFatal("SHA-256 is not available from libcrypto");
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)).toHex());
}
