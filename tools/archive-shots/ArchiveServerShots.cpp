// zorva-archive-server-shots OUTDIR zh|en SKIN_PARENT: two workstations with archives of their own in a
// temporary folder share a lab server (a PostgreSQL server of the tool's own, as the tests start it;
// its programs must be installed). Workstation A stores three recordings and sends them, B stores one
// of them too, one it sends and one it has not sent yet; then B's archive window, where each lives, is
// written to OUTDIR/archive-server-<edition>.png. SKIN_PARENT is the folder holding SkinConfig. Run it
// with QT_QPA_PLATFORM=offscreen or under xvfb.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <clocale>
#include <cstdio>
#include <functional>

#include "ShotCommon.h"
#include "core/model/Edition.h"
#include "session/LoggerSession.h"
#include "store/ArchiveStore.h"
#include "support/PgServer.h"
#include "ui/app/PelnixApp.h"
#include "ui/archive/CArchiveDlg.h"
#include "ui/skin/PopupFrameSkin.h"

namespace {

struct Workstation {
    QTemporaryDir home;
    LoggerSession session;
    int synced = 0;  // complete syncs so far

    explicit Workstation(const ArchiveLocation& server) {
        session.SetArchiveLocation(
            ArchiveLocation::SQLiteFile(home.filePath(QStringLiteral("archive.sqlite"))));
        QObject::connect(&session.Syncer(), &CArchiveSyncer::synced, &session,
                         [this](const SyncOutcome& outcome) {
                             if (outcome.status.Ok()) ++synced;
                         });
        session.SetArchiveServer(server);
    }
    bool Store(const QByteArray& bytes, const QString& source, qint64* id = nullptr) {
        const ArchiveStore::Stored stored =
            StoreRecording(*session.Archive(), bytes, source, session.Context().units);
        if (id) *id = stored.id;
        return stored.status.Ok();
    }
};

// Runs the event loop until done, at most 20 s; whether it is done.
bool WaitUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return done();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: zorva-archive-server-shots OUTDIR zh|en SKIN_PARENT\n");
        return 2;
    }
    QApplication application(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString edition = QString::fromLatin1(argv[2]);
    const bool english = PrepareShots(argv[2], argv[3]);

    PgServer server;
    std::string why;
    ArchiveLocation at;
    if (!server.Start(&why) || !server.CreateDatabase("lab") ||
        !ArchiveLocation::Parse(QString::fromStdString(server.Url("lab")), &at)) {
        std::fprintf(stderr, "no lab server: %s\n", why.c_str());
        return 1;
    }
    Workstation a(at), b(at);
    if (!WaitUntil([&] { return a.synced >= 1 && b.synced >= 1; })) return 1;

    const qint64 march = 1772409600;  // 2026-03-02 00:00 UTC
    const QByteArray shared = Recording("ZR-2008", "21070415", march + 9 * 86400, 2016, 10, 2, false);
    qint64 approved = 0;
    bool stored = a.Store(Recording("ZR-2008", "21070415", march, 1440, 5, 1, true),
                          QStringLiteral("/home/lab-a/records/21070415-1.jc"), &approved) &&
                  a.Store(shared, QStringLiteral("/home/lab-a/records/21070415-2.jc")) &&
                  a.Store(Recording("ZR-2008", "21070415", march + 12 * 86400, 288, 5, 3, true),
                          QStringLiteral("/home/lab-a/records/21070415-3.jc")) &&
                  b.Store(shared, QStringLiteral("/home/lab-b/records/from-a.jc")) &&
                  b.Store(Recording("ZR-4016", "22110038", march + 3 * 86400, 720, 1, 4, true),
                          QStringLiteral("/home/lab-b/records/22110038-4.jc"));
    if (!stored) return 1;
    a.session.Archive()->Review(
        approved, QLatin1String(ReviewVerdict::Approved),
        english ? QStringLiteral("Shipment 114 in range") : QStringLiteral("第114批运输，温度正常"));
    a.session.ArchiveChanged();
    b.session.ArchiveChanged();
    if (!WaitUntil([&] { return a.synced >= 2 && b.synced >= 2; })) return 1;
    // Stored after B's last sync: this computer only, waiting to be sent.
    if (!b.Store(Recording("ZR-4016", "22110038", march + 15 * 86400, 4320, 2, 5, false),
                 QStringLiteral("/home/lab-b/records/22110038-5.jc")))
        return 1;

    CArchiveDlg window(b.session);
    window.resize(1100, 520);
    window.show();
    window.Reload();
    QApplication::processEvents();
    return SaveShot(&window, out + QStringLiteral("/archive-server-%1.png").arg(edition)) ? 0 : 1;
}
