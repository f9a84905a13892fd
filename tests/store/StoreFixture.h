#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "core/history/HistoryDataSet.h"
#include "core/history/RecordFile.h"
#include "core/model/DeviceParameters.h"
#include "store/ArchiveStore.h"
#include "store/RecordingFiles.h"

// A download made by hand: model and serial number in the device information, `channels` enabled
// channels, `records` records a minute apart from `start`, values that depend on seed (so that two
// seeds give different bytes).
struct Download {
    DeviceParameters history;
    HistoryDataSet set;

    Download(const std::string& model, const std::string& serial, int64_t start, int records, int seed,
             int channels = 2) {
        const int info = history.Offsets().deviceInfo;
        std::memcpy(history.Data() + info + DeviceParameters::kInfoModel, model.data(),
                    std::min<size_t>(model.size(), 9));
        std::memcpy(history.Data() + info + DeviceParameters::kInfoSerial, serial.data(),
                    std::min<size_t>(serial.size(), 8));
        history.SetByte(DeviceParameters::kChannelMask, static_cast<uint8_t>((1u << channels) - 1));
        history.RebuildEnabledChannels();
        history.SetBigEndian32(DeviceParameters::kRecordInterval, 60);
        for (int k = 0; k < channels; ++k) {
            ChannelConfig c;
            c.rangeLower = -400;
            c.rangeUpper = 800;
            history.SetChannel(k, c);
        }
        set.LoadChannels(history);
        set.timestamps.resize(static_cast<size_t>(records));
        for (int i = 0; i < records; ++i) set.timestamps[static_cast<size_t>(i)] = start + 60 * int64_t{i};
        for (size_t k = 0; k < set.channels.size(); ++k) {
            auto& v = set.channels[k].values;
            v.resize(static_cast<size_t>(records));
            for (int i = 0; i < records; ++i)
                v[static_cast<size_t>(i)] = ((seed * 131 + i * 7 + int(k) * 3) % 900) / 10.0;
        }
        set.recordCount = records;
        set.SetRangeAll();
        set.RecomputeRangeStatistics();
    }

    QByteArray Bytes() const {
        const std::vector<uint8_t> b = RecordFile::Bytes(set, history);
        return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
    }
};

inline constexpr int64_t kMarch2026 = 1772409600;  // 2026-03-02 00:00 UTC

inline QByteArray ReadFileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A second, plain connection to an archive file, for looking under the store and for tampering.
class RawArchive {
public:
    explicit RawArchive(const QString& path) : path_(path), name_(QStringLiteral("raw-%1").arg(counter_++)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        db.open();
    }
    ~RawArchive() {
        QSqlDatabase::database(name_).close();
        QSqlDatabase::removeDatabase(name_);
    }
    // Runs a statement with values bound in order; false (and a test failure) when it fails.
    bool Exec(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q(QSqlDatabase::database(name_));
        q.prepare(sql);
        for (const QVariant& v : values) q.addBindValue(v);
        const bool ok = q.exec();
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return ok;
    }
    // An executed query, before its first row.
    QSqlQuery Select(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q(QSqlDatabase::database(name_));
        q.prepare(sql);
        for (const QVariant& v : values) q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return q;
    }
    // The first column of the first row of a query.
    QVariant Value(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q(QSqlDatabase::database(name_));
        q.prepare(sql);
        for (const QVariant& v : values) q.addBindValue(v);
        if (!q.exec() || !q.next()) return {};
        return q.value(0);
    }

    // The file that holds a recording's bytes.
    QString BytesFile(qint64 id) {
        return RecordingFiles(path_).PathOf(
            Value(QStringLiteral("SELECT sha256 FROM recordings WHERE id = ?"), {id}).toString());
    }

private:
    static inline std::atomic<int> counter_{0};
    QString path_;
    QString name_;
};

// This test program itself, which serves as the helper process of the multi-process tests.
QString HelperProgram();

// This program's helper mode, ended with the test whatever happens to it.
class Helper : public QProcess {
public:
    explicit Helper(const QStringList& args) {
        start(HelperProgram(), QStringList{QStringLiteral("--archive-helper")} + args);
    }
    ~Helper() override {
        if (state() != NotRunning) {
            kill();
            waitForFinished(10000);
        }
    }
};

// The next line the helper prints; empty when it ends first.
inline QString ReadLine(QProcess& p) {
    while (!p.canReadLine())
        if (!p.waitForReadyRead(120000)) return {};
    return QString::fromUtf8(p.readLine()).trimmed();
}

// Each test gets a folder of its own and an archive path in it.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const QString& name = QStringLiteral("archive.sqlite")) const { return dir.filePath(name); }
    ArchiveLocation Location() const { return ArchiveLocation::SQLiteFile(Path()); }
    void OpenStore(ArchiveStore& store) {
        const ArchiveStatus status = store.Open(Location());
        ASSERT_TRUE(status.Ok()) << status.message.toStdString();
    }

    QTemporaryDir dir;
};

// The ids of a list, in its order.
inline std::vector<qint64> Ids(const std::vector<RecordingInfo>& list) {
    std::vector<qint64> ids;
    for (const RecordingInfo& r : list) ids.push_back(r.id);
    return ids;
}

// Runs the helper mode of this test program (see StoreTestMain.cpp).
