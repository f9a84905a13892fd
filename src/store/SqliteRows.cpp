/*
 * Runs a statement straight on the SQLite connection inside a Qt SQL database and passes each
 * result row to a callback. Values are bound to the ? placeholders from the start. sqlite3_step is
 * driven until the rows run out, and one SqliteRow is reused for every row so that its per-column
 * cache of the last text carries from row to row. When the driver's handle is not a sqlite3
 * pointer nothing runs and ran stays false.
 */
#include "store/SqliteRows.h"

#include <sqlite3.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <cstring>
#include <memory>

// A friend of SqliteRow, so that only this file can point a row at a statement and size its cache.
struct SqliteRowsAccess {
    static void Start(SqliteRow& row, sqlite3_stmt* statement) {
        row.statement_ = statement;
        // One empty cache entry per result column, so last_ can be indexed by any column the
        // statement returns.
        row.last_.assign(static_cast<size_t>(sqlite3_column_count(statement)), {});
    }
};

bool SqliteRow::Null(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

qint64 SqliteRow::Int(int column) const {
    return sqlite3_column_int64(statement_, column);
}

QString SqliteRow::Text(int column) const {
    // The text is fetched before its byte count, so that the count is the UTF-8 length of that
    // same conversion. A NULL value gives a null pointer here and a null QString, leaving the
    // cache as it was.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (text == nullptr) return {};
    const size_t size = static_cast<size_t>(sqlite3_column_bytes(statement_, column));
    Last& last = last_[static_cast<size_t>(column)];
    // The same bytes as this column's last text return the stored QString, which Qt shares rather
    // than copies. For example "A", "A", "B" converts only the first and third.
    if (last.set && last.bytes.size() == size && std::memcmp(last.bytes.data(), text, size) == 0)
        return last.text;
    // The bytes are copied because SQLite's pointer is only good until the next step.
    last.bytes.assign(text, size);
    // fromUtf8 of no bytes is a null string: an empty text is an empty one.
    last.text = size == 0 ? QStringLiteral("") : QString::fromUtf8(text, static_cast<qsizetype>(size));
    last.set = true;
    return last.text;
}

SqliteRowsRun ForEachSqliteRow(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                               const std::function<void(const SqliteRow&)>& row) {
    SqliteRowsRun out;
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // Any other handle type means a different driver, and the caller goes through Qt instead.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return out;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    if (connection == nullptr) return out;
    out.ran = true;
    sqlite3_stmt* raw = nullptr;
    const QByteArray text = sql.toUtf8();
    // Only the first statement in sql is prepared; any text after it is ignored.
    if (sqlite3_prepare_v2(connection, text.constData(), static_cast<int>(text.size()), &raw, nullptr) !=
        SQLITE_OK) {
        out.error = QString::fromUtf8(sqlite3_errmsg(connection));
        return out;
    }
    // Finalizes the statement on every return below, including a failed bind.
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, &sqlite3_finalize);
    // SQLite numbers placeholders from 1.
    int at = 1;
    for (const QVariant& v : values) {
        int bound = SQLITE_OK;
        if (v.isNull()) {
            bound = sqlite3_bind_null(raw, at);
        } else if (v.typeId() == QMetaType::QString) {
            const QByteArray utf8 = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is destroyed at the end of
            // this iteration.
            bound = sqlite3_bind_text64(raw, at, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                        SQLITE_TRANSIENT, SQLITE_UTF8);
        } else {
            // Every non-null value that is not a string is bound as a 64-bit integer through
            // toLongLong.
            bound = sqlite3_bind_int64(raw, at, v.toLongLong());
        }
        if (bound != SQLITE_OK) {
            out.error = QString::fromUtf8(sqlite3_errmsg(connection));
            return out;
        }
        ++at;
    }
    SqliteRow current;
    SqliteRowsAccess::Start(current, raw);
    int step;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) row(current);
    // SQLITE_DONE is the only clean end; any other code is reported with the connection's message.
    if (step != SQLITE_DONE) out.error = QString::fromUtf8(sqlite3_errmsg(connection));
    return out;
}
