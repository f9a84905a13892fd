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

#include "ShotCommon.h"
#include "core/model/Edition.h"
#include "session/LoggerSession.h"
#include "store/ArchiveStore.h"
#include "ui/app/PelnixApp.h"
#include "ui/archive/CArchiveDlg.h"
#include "ui/skin/PopupFrameSkin.h"

// Needs exactly OUTDIR, edition and skin parent; otherwise prints usage and returns 2.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: zorva-archive-shots OUTDIR zh|en SKIN_PARENT\n");
        return 2;
    }
    QApplication application(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString edition = QString::fromLatin1(argv[2]);
    // PrepareShots' result chooses the language of the review notes, the deletion reason and the
    // audit reason.
    const bool english = PrepareShots(argv[2], argv[3]);

    // The archive file lives in this temporary folder, which QTemporaryDir removes when main
    // returns.
    QTemporaryDir folder;
    LoggerSession session;
    session.SetArchiveLocation(
        ArchiveLocation::SQLiteFile(folder.filePath(QStringLiteral("archive.sqlite"))));
    ArchiveStatus status;
    // Archive returns null on failure and fills status, whose message is printed.
    ArchiveStore* store = session.Archive(&status);
    if (!store) {
        std::fprintf(stderr, "%s\n", status.message.toLocal8Bit().constData());
        return 1;
    }
    // Start second of the first recording; the others start whole days later, at 86400 seconds per
    // day.
    const qint64 march = 1772409600;  // 2026-03-02 00:00 UTC
    // One row per recording: the logger's model and serial, start, records, minutes and whether it
    // has alarm excursions, all passed to Recording.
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
    // seed numbers the sources 1 to 5 and is also passed to Recording. Any failed store ends the
    // program with 1.
    for (const auto& r : recordings) {
        const QString source =
            QStringLiteral("/home/lab/records/%1-%2.jc").arg(QLatin1String(r.serial)).arg(++seed);
        const ArchiveStore::Stored stored =
            StoreRecording(*store, Recording(r.model, r.serial, r.start, r.records, r.minutes, seed, r.alarm),
                           source, session.Context().units);
        if (!stored.status.Ok()) return 1;
        ids.push_back(stored.id);
    }
    // Indexes follow the table order: the first recording is approved, the fourth reviewed and the
    // third deleted with a reason.
    store->Review(ids[0], QLatin1String(ReviewVerdict::Approved),
                  english ? "Shipment 114 in range" : "第114批运输，温度正常");
    store->Review(ids[3], QLatin1String(ReviewVerdict::Reviewed), english ? "Checked" : "已检查");
    store->Delete(ids[2], english ? QStringLiteral("Test trip, not a shipment")
                                  : QStringLiteral("测试行程，非运输记录"));
    // Audit-trail entries: a clock set on the second logger and a configuration change on the
    // first, the latter with a reason.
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
    // Verification runs before the first grab.
    window.VerifyArchive();
    QApplication::processEvents();
    bool ok = SaveShot(&window, out + QStringLiteral("/archive-%1.png").arg(edition));
    // Tab 1 is selected for the audit pane shot.
    window.Tabs()->setCurrentIndex(1);
    QApplication::processEvents();
    // SaveShot comes before && ok, so the second image is written even if the first one failed.
    ok = SaveShot(&window, out + QStringLiteral("/archive-audit-%1.png").arg(edition)) && ok;
    return ok ? 0 : 1;
}
