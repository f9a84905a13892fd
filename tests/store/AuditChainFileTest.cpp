// The digest of a record file taken a megabyte at a time is the digest of its bytes taken at once.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include "store/AuditChain.h"

namespace {

QByteArray Bytes(qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    uint32_t s = 12345;
    for (char& b : bytes) {
        s = s * 1664525u + 1013904223u;
        b = static_cast<char>(s >> 24);
    }
    return bytes;
}

}  // namespace

TEST(AuditChainFileTest, FileDigestEqualsTheDigestOfItsBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Empty, within one read, on and either side of a read's end, over several reads.
    for (const qint64 size : {qint64{0}, qint64{1000}, qint64{1} << 20, (qint64{1} << 20) - 1,
                              (qint64{1} << 20) + 1, qint64{5} * (1 << 19) + 7}) {
        const QByteArray bytes = Bytes(size);
        QFile file(dir.filePath("f.jc"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), size);
        file.close();
        EXPECT_EQ(AuditChain::FileSha256Hex(file.fileName()),
                  QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()))
            << size;
    }
    EXPECT_EQ(AuditChain::FileSha256Hex(dir.filePath("missing.jc")), QString());
}
