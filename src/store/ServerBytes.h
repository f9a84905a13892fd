#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QSqlDatabase;

// A recording's bytes into a PostgreSQL server's recording_bytes table as one binary parameter of the
// insert. Qt's driver writes a bytea into the statement's text as escaped hex, twice the bytes and more
// for the server to parse and decode; libpq sends them as they are. The insert runs on the connection
// Qt opened, in its session and so in its open transaction: it commits or rolls back with the rest.
struct ServerBytesInsert {
    bool ran = false;  // false: the connection is not one libpq can use (the caller inserts through Qt)
    QString error;     // the server's refusal, as Qt's driver words one; empty when inserted
};
ServerBytesInsert InsertServerBytes(const QSqlDatabase& db, qint64 recordingId, const QByteArray& bytes);
