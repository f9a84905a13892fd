#pragma once

#include <QString>

#include "store/ArchiveTypes.h"

class ArchiveStore;

// What one sync did.
struct SyncOutcome {
    ArchiveStatus status;       // the first failure; what was sent before it stays sent
    qint64 entriesSent = 0;     // audit entries the server did not have
    qint64 recordingsSent = 0;  // recordings (bytes) the server did not have
    qint64 alreadyThere = 0;    // entries the server had (a retry, or another workstation's recording)
    qint64 pending = 0;         // entries still to send when it stopped (0 when complete)
};

// Sends a workstation's archive to a lab server: every audit entry of the local trail that the server
// has not received yet, in order, each with the recording it stores. The server appends each to its
// own chain in one transaction with the recording, keeping the entry's time, who and values and
// naming the local entry's hash as its origin, so that a retry or a second path never adds it twice
// and the bytes of one recording are kept once, whichever workstation sends them first. The local
// archive remembers, per server, the last entry sent.
//
// Both stores are open, on the calling thread.
SyncOutcome SyncToServer(ArchiveStore& local, ArchiveStore& server);
// Entries of the local trail the server has not received yet.
ArchiveStatus PendingForServer(ArchiveStore& local, const ArchiveStore& server, qint64* pending);
