#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "store/ArchiveTypes.h"

class DeviceParameters;
class HistoryDataSet;

// The logger's model and serial number from a parameter block's device information, decoded as the
// device-information dialog shows them (up to the first NUL, in the edition's code page), without
// trailing blanks.
LoggerIdentity IdentityOf(const DeviceParameters& block);

// What the archive records of a history beside its bytes.
struct RecordingFacts {
    LoggerIdentity logger;
    std::optional<qint64> firstTime, lastTime;  // earliest and latest time stamp; none without records
    qint64 recordCount = 0;
    int channelCount = 0;

    // From a downloaded or loaded history; takes the set's lock.
    static RecordingFacts Of(const HistoryDataSet& set, const DeviceParameters& history);
};

// The facts a storing audit entry holds as its new value (JSON with sorted keys), and the way back.
struct StoredFacts {
    QString sha256;
    qint64 byteCount = 0;
    RecordingFacts facts;
    QString origin, source, summary;

    QString ToJson() const;
    static std::optional<StoredFacts> FromJson(const QString& json);
    // Names of the fields where this and other differ, comma-separated; empty when equal.
    QString Differences(const StoredFacts& other) const;
};
