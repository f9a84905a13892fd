#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "store/ArchiveTypes.h"

// Where a listed recording is kept when a lab server holds a copy of the archive: on this computer, on
// the server (another workstation's recording), or on both. The two archives know a recording by the
// hash of its bytes, never by their own ids.
namespace ArchivePlaces {

enum class Kept { Local, Server, Both };

struct Place {
    Kept kept = Kept::Local;
    qint64 serverId = 0;  // the server's id of its copy; 0 when it has none
};

struct Merged {
    std::vector<RecordingInfo> recordings;  // a server-only recording with the server's facts and id
    std::vector<Place> places;              // one per recording
};

// One row per recording of either list, by logger, then first record. A recording on both keeps the
// local facts: its marks are made here and reach the server with the next sync. The lists went
// through the same filters, but a mark not synced yet may let a recording through on one side only:
// serverIdOf (0 when the server has no such recording) and isLocal answer for those, so that a
// recording is never shown as kept on one side when both have it.
Merged Merge(std::vector<RecordingInfo> local, std::vector<RecordingInfo> server,
             const std::function<qint64(const QString& sha256)>& serverIdOf,
             const std::function<bool(const QString& sha256)>& isLocal);

QString KeptText(Kept kept);

}  // namespace ArchivePlaces
