/*
 * Derives the facts the archive keeps beside a recording's bytes and converts them to and from the
 * JSON new value of a storing audit entry. Of takes the logger identity from the parameter block,
 * and the count and time bounds from the history set while holding its lock. ToJson and FromJson
 * convert between the struct and JSON. Differences compares two sets field by field, which Verify
 * uses to match a recording row against its storing entries.
 */
#include "store/RecordingFacts.h"

#include <QJsonDocument>
#include <QStringList>
#include <algorithm>
#include <mutex>

#include "core/history/HistoryDataSet.h"
#include "core/model/CodePage.h"
#include "core/model/DeviceParameters.h"

namespace {
QString Decoded(const std::string& field) {
    // Cuts the fixed-width field at its first NUL; with none, find gives npos and substr keeps the
    // whole field. It then decodes the field and trims whitespace at both ends.
    return QString::fromStdString(DecodeAnsi(field.substr(0, field.find('\0')))).trimmed();
}

QJsonValue OptionalTime(const std::optional<qint64>& t) {
    // A missing time becomes JSON null, which TimeFrom turns back into no value.
    return t ? QJsonValue(static_cast<double>(*t)) : QJsonValue();
}

std::optional<qint64> TimeFrom(const QJsonValue& v) {
    // A null, a missing key or any non-number gives no time.
    if (!v.isDouble()) return std::nullopt;
    return static_cast<qint64>(v.toDouble());
}
}  // namespace

LoggerIdentity IdentityOf(const DeviceParameters& block) {
    return {Decoded(block.Model()), Decoded(block.SerialNumber())};
}

RecordingFacts RecordingFacts::Of(const HistoryDataSet& set, const DeviceParameters& history) {
    RecordingFacts facts;
    facts.logger = IdentityOf(history);
    std::lock_guard<std::mutex> lock(set.Mutex());
    // Counts only records that have a time stamp and fall within recordCount; a negative
    // recordCount counts as zero. Example: 10 time stamps with recordCount 8 give 8, and
    // recordCount -1 gives 0.
    const size_t n =
        std::min<size_t>(set.timestamps.size(), static_cast<size_t>(std::max(set.recordCount, 0)));
    facts.recordCount = static_cast<qint64>(n);
    facts.channelCount = static_cast<int>(set.channels.size());
    if (n > 0) {
        // The minimum and maximum are searched for rather than taken from the ends, so time stamps
        // out of order still give the true span.
        const auto [earliest, latest] =
            std::minmax_element(set.timestamps.begin(), set.timestamps.begin() + n);
        facts.firstTime = *earliest;
        facts.lastTime = *latest;
    }
    return facts;
}

QString StoredFacts::ToJson() const {
    // Times and counts as JSON numbers: exact up to 2^53, far beyond any time stamp or record count.
    const QJsonObject o{
        {QStringLiteral("sha256"), sha256},
        {QStringLiteral("bytes"), static_cast<double>(byteCount)},
        {QStringLiteral("model"), facts.logger.model},
        {QStringLiteral("serial"), facts.logger.serial},
        {QStringLiteral("first"), OptionalTime(facts.firstTime)},
        {QStringLiteral("last"), OptionalTime(facts.lastTime)},
        {QStringLiteral("records"), static_cast<double>(facts.recordCount)},
        {QStringLiteral("channels"), facts.channelCount},
        {QStringLiteral("origin"), origin},
        {QStringLiteral("source"), source},
        {QStringLiteral("summary"), summary},
    };
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

std::optional<StoredFacts> StoredFacts::FromJson(const QString& json) {
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (!doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    StoredFacts s;
    s.sha256 = o.value(QStringLiteral("sha256")).toString();
    // A missing or non-numeric count reads as -1, so Differences does not mistake a lost key for a
    // stored zero.
    s.byteCount = static_cast<qint64>(o.value(QStringLiteral("bytes")).toDouble(-1));
    s.facts.logger = {o.value(QStringLiteral("model")).toString(),
                      o.value(QStringLiteral("serial")).toString()};
    s.facts.firstTime = TimeFrom(o.value(QStringLiteral("first")));
    s.facts.lastTime = TimeFrom(o.value(QStringLiteral("last")));
    s.facts.recordCount = static_cast<qint64>(o.value(QStringLiteral("records")).toDouble(-1));
    // toInt(-1) gives -1 as well when the key is missing or not an integer.
    s.facts.channelCount = o.value(QStringLiteral("channels")).toInt(-1);
    s.origin = o.value(QStringLiteral("origin")).toString();
    s.source = o.value(QStringLiteral("source")).toString();
    s.summary = o.value(QStringLiteral("summary")).toString();
    // Any JSON object is accepted; text keys that are absent read as empty strings.
    return s;
}

// Example: two sets that differ only in record count and summary give "records, summary", in the
// fixed order of the checks below.
QString StoredFacts::Differences(const StoredFacts& other) const {
    QStringList names;
    auto check = [&](bool same, const char* name) {
        if (!same) names << QString::fromLatin1(name);
    };
    check(sha256 == other.sha256, "sha256");
    check(byteCount == other.byteCount, "bytes");
    check(facts.logger.model == other.facts.logger.model, "model");
    check(facts.logger.serial == other.facts.logger.serial, "serial");
    // Two optionals are equal when both are empty or both hold the same value.
    check(facts.firstTime == other.facts.firstTime, "first");
    check(facts.lastTime == other.facts.lastTime, "last");
    check(facts.recordCount == other.facts.recordCount, "records");
    check(facts.channelCount == other.facts.channelCount, "channels");
    check(origin == other.origin, "origin");
    check(source == other.source, "source");
    check(summary == other.summary, "summary");
    return names.join(QStringLiteral(", "));
}
