#pragma once

#include <QLabel>

class CArchiveSyncer;
struct SyncOutcome;

// The archive window's line about the copy on the lab server: how many audit entries wait to be sent,
// how the last sync ended (when, and why it failed) and when the next try comes after a failure. Told
// by the session's syncer; the window adds what it counts itself when it reads the server.
class CArchiveSyncLine : public QLabel {
    Q_OBJECT
public:
    CArchiveSyncLine(CArchiveSyncer& syncer, QWidget* parent);

    // Entries of the local trail the server has not received yet.
    void SetPending(qint64 pending);

private:
    void OnSynced(const SyncOutcome& outcome);
    void Show();

    CArchiveSyncer& syncer_;
    qint64 pending_ = -1;  // -1: not known yet
};
