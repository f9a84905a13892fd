/*
 * Merges the local and server recording lists into one list sorted by logger, tagging each row
 * with where it is kept. Local rows are added first and keep the local facts. A server row is
 * added only when no local row and no isLocal lookup claims the same hash. The combined list is
 * then reordered through an index vector, so each place stays paired with its recording.
 */
#include "ui/archive/ArchivePlaces.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <numeric>
#include <tuple>

#include "core/model/Texts.h"

namespace ArchivePlaces {

Merged Merge(std::vector<RecordingInfo> local, std::vector<RecordingInfo> server,
             const std::function<qint64(const QString& sha256)>& serverIdOf,
             const std::function<bool(const QString& sha256)>& isLocal) {
    QHash<QString, qint64> onServer;
    // If the server list holds the same hash twice, insert replaces the earlier entry, so the last
    // id wins.
    for (const RecordingInfo& r : server) onServer.insert(r.sha256, r.id);
    QSet<QString> listedHere;
    Merged all;
    for (RecordingInfo& r : local) {
        listedHere.insert(r.sha256);
        // The id comes from the server list when the hash is there, otherwise from serverIdOf. Any
        // nonzero id marks the row as kept on both sides.
        const qint64 serverId = onServer.contains(r.sha256) ? onServer.value(r.sha256) : serverIdOf(r.sha256);
        all.places.push_back({serverId != 0 ? Kept::Both : Kept::Local, serverId});
        all.recordings.push_back(std::move(r));
    }
    for (RecordingInfo& r : server) {
        // Kept here but left out by the local filter: the local facts decide what the window shows.
        if (listedHere.contains(r.sha256) || isLocal(r.sha256)) continue;
        all.places.push_back({Kept::Server, r.id});
        all.recordings.push_back(std::move(r));
    }
    // An index vector is sorted instead of the recordings, so the parallel places vector can be
    // rearranged in the same way.
    std::vector<size_t> order(all.recordings.size());
    std::iota(order.begin(), order.end(), size_t{0});
    const auto key = [&all](size_t i) {
        const RecordingInfo& r = all.recordings[i];
        // A missing first time sorts as 0, before any set time for the same logger. The stable
        // sort keeps local rows ahead of server rows when their keys are equal.
        return std::make_tuple(r.logger.serial, r.logger.model, r.firstTime.value_or(0));
    };
    std::stable_sort(order.begin(), order.end(), [&key](size_t a, size_t b) { return key(a) < key(b); });
    Merged sorted;
    for (size_t i : order) {
        sorted.recordings.push_back(std::move(all.recordings[i]));
        sorted.places.push_back(all.places[i]);
    }
    return sorted;
}

QString KeptText(Kept kept) {
    // Local, like any value not listed, falls through to the local text.
    switch (kept) {
        case Kept::Server:
            return QString::fromUtf8(Tx(TextId::ArwKeptServer));
        case Kept::Both:
            return QString::fromUtf8(Tx(TextId::ArwKeptBoth));
        case Kept::Local:
            break;
    }
    return QString::fromUtf8(Tx(TextId::ArwKeptLocal));
}

}  // namespace ArchivePlaces
