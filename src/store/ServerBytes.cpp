#include "store/ServerBytes.h"

#include <libpq-fe.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <limits>
#include <memory>

ServerBytesInsert InsertServerBytes(const QSqlDatabase& db, qint64 recordingId, const QByteArray& bytes) {
    ServerBytesInsert out;
    // Qt's PostgreSQL driver hands out its libpq connection as a pointer to libpq's struct, named as
    // that struct is (pg_conn) or as its typedef.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return out;
    PGconn* connection = *static_cast<PGconn* const*>(handle.constData());
    // A statement of Qt's still being read would make libpq refuse this one: every query on the store's
    // connection is read to its end before the next, but a busy connection is left to Qt all the same.
    if (connection == nullptr || PQstatus(connection) != CONNECTION_OK || PQisBusy(connection)) return out;
    // libpq takes a parameter's length as an int.
    if (bytes.size() > std::numeric_limits<int>::max()) return out;
    out.ran = true;
    const QByteArray id = QByteArray::number(recordingId);
    const char* values[] = {id.constData(), bytes.constData()};
    const int lengths[] = {0, static_cast<int>(bytes.size())};
    const int formats[] = {0, 1};  // the id as text, the bytes as binary
    const std::unique_ptr<PGresult, decltype(&PQclear)> result(
        PQexecParams(connection,
                     "INSERT INTO recording_bytes (recording_id, bytes) VALUES ($1::bigint, $2::bytea)", 2,
                     nullptr, values, lengths, formats, 0),
        &PQclear);
    if (result && PQresultStatus(result.get()) == PGRES_COMMAND_OK) return out;
    // Worded as Qt's driver words a failed statement: the connection's message and the SQLSTATE.
    out.error = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
    if (result) {
        if (const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE))
            out.error += QStringLiteral("(%1)").arg(QString::fromLatin1(state));
    }
    if (out.error.isEmpty()) out.error = QStringLiteral("the server did not answer the insert");
    return out;
}
