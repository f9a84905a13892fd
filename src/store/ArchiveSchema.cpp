#include "store/ArchiveSchema.h"

namespace {
// 1: recordings (the bytes in a table of their own, so that a list never reads them, and deleting a
// recording drops its bytes and keeps its row), and the hash-chained audit trail. review_seq names a
// recording's latest review entry, so that a list finds its mark without searching the trail. Times:
// recordings' first and last record in seconds since 1970 UTC; stored, deleted and audit times in
// milliseconds.
const char* const kVersion1[] = {
    "CREATE TABLE recordings ("
    " id %ID%,"
    " sha256 TEXT NOT NULL UNIQUE,"
    " model TEXT NOT NULL,"
    " serial TEXT NOT NULL,"
    " first_time BIGINT,"
    " last_time BIGINT,"
    " record_count BIGINT NOT NULL,"
    " channel_count INTEGER NOT NULL,"
    " byte_count BIGINT NOT NULL,"
    " parameters %BLOB% NOT NULL,"
    " summary TEXT NOT NULL,"
    " origin TEXT NOT NULL,"
    " source TEXT NOT NULL,"
    " stored_at BIGINT NOT NULL,"
    " stored_by TEXT NOT NULL,"
    " stored_host TEXT NOT NULL,"
    " deleted_at BIGINT,"
    " deleted_by TEXT,"
    " delete_reason TEXT,"
    " review_seq BIGINT)",
    "CREATE TABLE recording_bytes ("
    " recording_id %KEY% REFERENCES recordings(id),"
    " bytes %BLOB% NOT NULL)",
    "CREATE TABLE audit ("
    " seq %KEY%,"
    " at BIGINT NOT NULL,"
    " login TEXT NOT NULL,"
    " host TEXT NOT NULL,"
    " model TEXT NOT NULL,"
    " serial TEXT NOT NULL,"
    " action TEXT NOT NULL,"
    " recording_sha256 TEXT NOT NULL,"
    " old_value TEXT NOT NULL,"
    " new_value TEXT NOT NULL,"
    " reason TEXT NOT NULL,"
    " prev_hash TEXT NOT NULL,"
    " hash TEXT NOT NULL)",
};

// 2: indexes for the list's filters and order, and for finding a recording's entries (review marks).
const char* const kVersion2[] = {
    "CREATE INDEX recordings_logger ON recordings(serial, model, first_time)",
    "CREATE INDEX recordings_time ON recordings(last_time, first_time)",
    "CREATE INDEX audit_recording ON audit(recording_sha256, action)",
    "CREATE INDEX audit_logger ON audit(serial, model)",
};

// 3: a lab server's copy of workstations' trails. An entry copied from a workstation names the hash of
// the entry it copies (origin), so that a copy is never made twice; each workstation notes the last
// entry a server received (sync_state). A recording's review mark is the latest review entry of its
// hash: review_seq is no longer written, because a server grants the program no update.
const char* const kVersion3[] = {
    "ALTER TABLE audit ADD COLUMN origin TEXT NOT NULL DEFAULT ''",
    "CREATE INDEX audit_origin ON audit(origin)",
    "CREATE TABLE sync_state (server TEXT NOT NULL PRIMARY KEY, sent_seq BIGINT NOT NULL)",
};

template <size_t N>
QStringList Statements(const SqlDialect& dialect, const char* const (&texts)[N]) {
    QStringList out;
    for (const char* text : texts) out << dialect.Statement(text);
    return out;
}
}  // namespace

QStringList ArchiveSchema::Step(const SqlDialect& dialect, int toVersion) {
    switch (toVersion) {
        case 1:
            return Statements(dialect, kVersion1);
        case 2:
            return Statements(dialect, kVersion2);
        case 3:
            return Statements(dialect, kVersion3);
        default:
            return {};
    }
}
