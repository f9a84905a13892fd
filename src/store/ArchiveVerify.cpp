#include <QSet>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <map>
#include <vector>

#include "core/model/Texts.h"
#include "store/ArchiveRows.h"
#include "store/ArchiveStore.h"
#include "store/AuditChain.h"
#include "store/RecordingFacts.h"
#include "store/SqlDialect.h"

namespace {
// What the audit trail says of one recording hash: its latest storing entry and latest deletion.
struct Binding {
    std::optional<StoredFacts> stored;
    // Every storing entry's facts: on a lab server several workstations store the same bytes, and the
    // row is the one the first of them made.
    std::vector<StoredFacts> allStored;
    qint64 storeSeq = 0;
    qint64 deleteSeq = 0;
};

QString Message(TextId id, qint64 number) {
    return QString::fromStdString(FormatText(Tx(id), static_cast<long long>(number)));
}

VerifyIssue Issue(VerifyIssue::Kind kind, qint64 recording, qint64 entry, QString message) {
    return {kind, recording, entry, std::move(message)};
}
}  // namespace

VerifyReport ArchiveStore::Verify() {
    using Kind = VerifyIssue::Kind;
    VerifyReport report;
    if (!Ready(&report.status)) return report;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    // One snapshot for both passes, whatever other processes write meanwhile.
    if (!q.exec(dialect_->beginRead)) {
        report.status = QueryFailure(ArchiveError::CannotRead, q);
        return report;
    }
    auto readFailed = [&]() {
        report.status = QueryFailure(ArchiveError::CannotRead, q);
        q.finish();
        Rollback();
        return report;
    };

    // The chain, in sequence: each entry's own hash, its link to the entry before, no gap.
    std::map<QString, Binding> bindings;
    if (!q.exec(AuditColumns() + QStringLiteral(" ORDER BY seq"))) return readFailed();
    qint64 expected = 1;
    QString previous = AuditChain::GenesisHash();
    while (q.next()) {
        const AuditEntry e = ReadAuditEntry(q);
        ++report.entries;
        const bool gap = e.seq > expected;
        if (gap)
            report.issues.push_back(
                Issue(Kind::EntriesMissing, -1, expected,
                      QString::fromStdString(FormatText(Tx(TextId::VerifyEntriesMissing),
                                                        static_cast<long long>(expected),
                                                        static_cast<long long>(e.seq - 1)))));
        // After a gap the link is broken by the gap itself: one finding, not two.
        else if (e.prevHash != previous)
            report.issues.push_back(
                Issue(Kind::ChainBroken, -1, e.seq, Message(TextId::VerifyChainBroken, e.seq)));
        if (AuditChain::HashOf(e) != e.hash)
            report.issues.push_back(
                Issue(Kind::EntryChanged, -1, e.seq, Message(TextId::VerifyEntryChanged, e.seq)));
        // The stored hash links on: an edited entry is reported once, not with every entry after it.
        previous = e.hash;
        expected = e.seq + 1;
        if (e.recordingSha256.isEmpty()) continue;
        Binding& b = bindings[e.recordingSha256];
        if (AuditAction::StoresRecording(e.action)) {
            b.stored = StoredFacts::FromJson(e.newValue);
            if (b.stored) b.allStored.push_back(*b.stored);
            b.storeSeq = e.seq;
        } else if (e.action == QLatin1String(AuditAction::RecordingDeleted)) {
            b.deleteSeq = e.seq;
        }
    }
    report.headSeq = expected - 1;
    report.headHash = previous;

    // Every recording: its bytes against its hash, its row against its storing entry.
    if (!q.exec(QStringLiteral(
            "SELECT r.id, r.sha256, r.model, r.serial, r.first_time, r.last_time, r.record_count, "
            "r.channel_count,"
            " r.byte_count, r.origin, r.source, r.summary, r.deleted_at, r.parameters, b.bytes"
            " FROM recordings r LEFT JOIN recording_bytes b ON b.recording_id = r.id ORDER BY r.id")))
        return readFailed();
    QSet<QString> seen;
    while (q.next()) {
        ++report.recordings;
        const qint64 id = q.value(0).toLongLong();
        StoredFacts row;
        row.sha256 = q.value(1).toString();
        row.facts.logger = {q.value(2).toString(), q.value(3).toString()};
        if (!q.value(4).isNull()) row.facts.firstTime = q.value(4).toLongLong();
        if (!q.value(5).isNull()) row.facts.lastTime = q.value(5).toLongLong();
        row.facts.recordCount = q.value(6).toLongLong();
        row.facts.channelCount = q.value(7).toInt();
        row.byteCount = q.value(8).toLongLong();
        row.origin = q.value(9).toString();
        row.source = q.value(10).toString();
        row.summary = q.value(11).toString();
        const bool deleted = !q.value(12).isNull();
        const QByteArray parameters = q.value(13).toByteArray();
        // The bytes: a file of their hash, else (an archive from before the files) the table's copy.
        QByteArray bytes;
        bool hasBytes = false;
        if (files_ && files_->Exists(row.sha256)) {
            hasBytes = true;
            if (!deleted && files_->Read(row.sha256, &bytes) != 0) bytes.clear();
        } else if (!q.value(14).isNull()) {
            hasBytes = true;
            bytes = q.value(14).toByteArray();
        }
        seen.insert(row.sha256);
        const auto found = bindings.find(row.sha256);
        const Binding binding = found == bindings.end() ? Binding{} : found->second;
        QStringList differences;

        if (deleted) {
            if (hasBytes)
                report.issues.push_back(
                    Issue(Kind::BytesLeftover, id, -1, Message(TextId::VerifyBytesLeftover, id)));
            if (binding.deleteSeq <= binding.storeSeq)
                report.issues.push_back(
                    Issue(Kind::NoDeleteEntry, id, -1, Message(TextId::VerifyNoDeleteEntry, id)));
        } else if (!hasBytes) {
            report.issues.push_back(
                Issue(Kind::BytesMissing, id, -1, Message(TextId::VerifyBytesMissing, id)));
        } else {
            if (AuditChain::Sha256Hex(bytes) != row.sha256)
                report.issues.push_back(
                    Issue(Kind::BytesChanged, id, -1, Message(TextId::VerifyBytesChanged, id)));
            // The parameter block is the first part of the bytes; its copy must say the same.
            if (!bytes.startsWith(parameters) || parameters.isEmpty())
                differences << QStringLiteral("parameters");
        }
        if (!binding.stored) {
            report.issues.push_back(
                Issue(Kind::NoStoreEntry, id, -1, Message(TextId::VerifyNoStoreEntry, id)));
        } else if (const QString differ = row.Differences(*binding.stored);
                   !differ.isEmpty() &&
                   std::none_of(binding.allStored.begin(), binding.allStored.end(),
                                [&](const StoredFacts& f) { return row.Differences(f).isEmpty(); })) {
            differences.prepend(differ);
        }
        if (!differences.isEmpty()) {
            const QByteArray what = differences.join(QStringLiteral(", ")).toUtf8();
            report.issues.push_back(
                Issue(Kind::FactsDiffer, id, binding.storeSeq > 0 ? binding.storeSeq : -1,
                      QString::fromStdString(FormatText(Tx(TextId::VerifyFactsDiffer),
                                                        static_cast<long long>(id), what.constData()))));
        }
    }
    // A recording removed with its row leaves its storing entry behind.
    for (const auto& [sha256, binding] : bindings)
        if (binding.storeSeq > 0 && !seen.contains(sha256))
            report.issues.push_back(Issue(Kind::RecordingGone, -1, binding.storeSeq,
                                          Message(TextId::VerifyRecordingGone, binding.storeSeq)));
    q.finish();
    Rollback();
    return report;
}
