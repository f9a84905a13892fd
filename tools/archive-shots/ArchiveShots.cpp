// zorva-archive-shots OUTDIR zh|en SKIN_PARENT: fills an archive in a temporary folder with a few
// recordings of two loggers (one reviewed, one approved, one deleted; some with excursions beyond
// their alarm limits) and logger changes on the audit trail, then
// writes the archive window's list to OUTDIR/archive-<edition>.png and its audit pane to
// OUTDIR/archive-audit-<edition>.png. SKIN_PARENT is the folder holding SkinConfig. Used by
// scripts/screenshots.sh; run it with QT_QPA_PLATFORM=offscreen or under xvfb.
#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "core/history/HistoryDataSet.h"
#include "core/history/RecordFile.h"
#include "core/model/DeviceParameters.h"
#include "core/model/Edition.h"
#include "session/LoggerSession.h"
#include "store/ArchiveStore.h"
#include "ui/app/PelnixApp.h"
#include "ui/archive/ArchiveMarks.h"
#include "ui/archive/CArchiveDlg.h"
#include "ui/skin/PopupFrameSkin.h"

namespace {
// A record file of `records` records a `minutes` apart from start, two temperature channels; with
// alarm, limits 3.0 and 9.0 that a short peak every 181 records breaks.
QByteArray Recording(const char* model, const char* serial, qint64 start, int records, int minutes, int seed,
                     bool alarm) {
    DeviceParameters history;
    const int info = history.Offsets().deviceInfo;
    std::memcpy(history.Data() + info + DeviceParameters::kInfoModel, model,
                std::min<size_t>(std::strlen(model), 9));
    std::memcpy(history.Data() + info + DeviceParameters::kInfoSerial, serial,
                std::min<size_t>(std::strlen(serial), 8));
    history.SetByte(DeviceParameters::kChannelMask, 0x03);
    history.RebuildEnabledChannels();
    history.SetBigEndian32(DeviceParameters::kRecordInterval, 60 * minutes);
    for (int k = 0; k < 2; ++k) {
        ChannelConfig c;
        c.rangeLower = -400;
        c.rangeUpper = 800;
        if (alarm) {
            c.alarmEnabled = 1;
            c.alarmUpper = 90;
            c.alarmLower = 30;
        }
        history.SetChannel(k, c);
    }
    HistoryDataSet set;
    set.LoadChannels(history);
    for (int i = 0; i < records; ++i) {
        set.timestamps.push_back(start + 60LL * minutes * i);
        for (size_t k = 0; k < set.channels.size(); ++k)
            set.channels[k].values.push_back(4.0 + ((seed * 37 + i * 5 + int(k) * 11) % 40) / 10.0 +
                                             (alarm && i % 181 == 50 ? 4.0 : 0.0));
    }
    set.recordCount = records;
    set.SetRangeAll();
    const std::vector<uint8_t> b = RecordFile::Bytes(set, history);
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

bool Save(QWidget* widget, const QString& path) {
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toLocal8Bit().constData());
    return ok;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: zorva-archive-shots OUTDIR zh|en SKIN_PARENT\n");
        return 2;
    }
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString edition = QString::fromLatin1(argv[2]);
    const bool english = edition == QLatin1String("en");
    SetEdition(english ? Edition::English : Edition::Chinese);
    InstallFontSubstitutions();
    LoadPopupFrameSkin(QString::fromLocal8Bit(argv[3]) + QLatin1Char('/'), QStringLiteral("SkinConfig"),
                       QStringLiteral("public_config.ini"));

    QTemporaryDir folder;
    LoggerSession session;
    session.SetArchiveLocation(
        ArchiveLocation::SQLiteFile(folder.filePath(QStringLiteral("archive.sqlite"))));
    ArchiveStatus status;
    ArchiveStore* store = session.Archive(&status);
    if (!store) {
        std::fprintf(stderr, "%s\n", status.message.toLocal8Bit().constData());
        return 1;
    }
    const qint64 march = 1772409600;  // 2026-03-02 00:00 UTC
    const struct {
        const char* model;
        const char* serial;
        qint64 start;
        int records, minutes;
        bool alarm;
    } recordings[] = {{"ZR-2008", "21070415", march, 1440, 5, true},
                      {"ZR-2008", "21070415", march + 9 * 86400, 2016, 10, false},
                      {"ZR-2008", "21070415", march + 12 * 86400, 288, 5, true},
                      {"ZR-4016", "22110038", march + 3 * 86400, 720, 1, true},
                      {"ZR-4016", "22110038", march + 15 * 86400, 4320, 2, false}};
    std::vector<qint64> ids;
    int seed = 0;
    for (const auto& r : recordings) {
        const QString source =
            QStringLiteral("/home/lab/records/%1-%2.jc").arg(QLatin1String(r.serial)).arg(++seed);
        // With the analysis summary the window's import stores.
        const QByteArray bytes = Recording(r.model, r.serial, r.start, r.records, r.minutes, seed, r.alarm);
        HistoryDataSet set;
        DeviceParameters history;
        RecordFile::LoadBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), set,
                              history);
        const ArchiveStore::Stored stored =
            store->ImportBytes(bytes, source, ArchiveMarks::SummaryOf(set, session.Context().units));
        if (!stored.status.Ok()) return 1;
        ids.push_back(stored.id);
    }
    store->Review(ids[0], QLatin1String(ReviewVerdict::Approved),
                  english ? "Shipment 114 in range" : "第114批运输，温度正常");
    store->Review(ids[3], QLatin1String(ReviewVerdict::Reviewed), english ? "Checked" : "已检查");
    store->Delete(ids[2], english ? QStringLiteral("Test trip, not a shipment")
                                  : QStringLiteral("测试行程，非运输记录"));
    store->Append({{QStringLiteral("ZR-4016"), QStringLiteral("22110038")},
                   QLatin1String(AuditAction::ClockSet),
                   {},
                   QStringLiteral("2026-03-18 09:12:40"),
                   QStringLiteral("2026-03-18 09:12:03"),
                   {}});
    store->Append({{QStringLiteral("ZR-2008"), QStringLiteral("21070415")},
                   QLatin1String(AuditAction::ConfigurationWritten),
                   {},
                   QStringLiteral("interval=300"),
                   QStringLiteral("interval=600"),
                   english ? QStringLiteral("Longer trips") : QStringLiteral("运输时间变长")});

    CArchiveDlg window(session);
    window.resize(1100, 520);
    window.show();
    window.Reload();
    window.VerifyArchive();
    QApplication::processEvents();
    bool ok = Save(&window, out + QStringLiteral("/archive-%1.png").arg(edition));
    window.Tabs()->setCurrentIndex(1);
    QApplication::processEvents();
    ok = Save(&window, out + QStringLiteral("/archive-audit-%1.png").arg(edition)) && ok;
    return ok ? 0 : 1;
}
