/*
 * Builds the GRANT statements for a program role from names read off the server. A short-lived
 * QPSQL connection under a name of its own is opened with the location's settings. On it the
 * quoted names of the database, of the schema holding the recordings table and of recordings.id's
 * sequence are read. The connection is then closed and removed before the four statements are
 * filled in. A failure to connect or to read comes back in status, with no statements.
 */
#include "store/ServerGrants.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

#include "core/model/Texts.h"
#include "store/ServerErrors.h"

namespace {

// Gives each call its own connection name, so calls on different threads never share or remove
// each other's entry in Qt's list of named connections.
std::atomic<int> connectionCounter{0};

// Prefers the server's own text and falls back to Qt's wording when the driver gave none.
ArchiveStatus ReadFailure(const ArchiveLocation& location, const QSqlError& e) {
    const QByteArray where = location.Display().toUtf8();
    // Converted to UTF-8 byte arrays that outlive the FormatText call, because it takes plain C
    // strings.
    const QByteArray why = (e.databaseText().isEmpty() ? e.text() : e.databaseText()).toUtf8();
    return {ArchiveError::CannotRead, QString::fromStdString(FormatText(Tx(TextId::ArchiveCannotRead),
                                                                        where.constData(), why.constData()))};
}

// The names as the server spells them in a statement: the database, the schema holding the archive's
// tables, and the sequence numbering recordings.id (an identity column's own sequence).
struct Names {
    // Each is already quoted as needed by the server (quote_ident, pg_get_serial_sequence), so it
    // can be pasted into a statement as it is.
    QString database, schema, sequence;
};

// to_regclass resolves 'recordings' through the session's search path. Without such a table the
// query yields no row, and q.next() fails into a read failure.
ArchiveStatus ReadNames(QSqlDatabase& db, const ArchiveLocation& location, Names* names) {
    if (!db.open()) {
        const QSqlError e = db.lastError();
        // A failed open is sorted by ServerConnectionFailure into unreachable, login refused, no
        // database or other.
        return ServerConnectionFailure(location, e.databaseText().isEmpty() ? e.text() : e.databaseText());
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT quote_ident(current_database()), quote_ident(n.nspname),"
                               " pg_get_serial_sequence(quote_ident(n.nspname) || '.recordings', 'id')"
                               " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                               " WHERE c.oid = to_regclass('recordings')")) ||
        !q.next())
        return ReadFailure(location, q.lastError());
    *names = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    return {};
}

}  // namespace

bool IsPlainRoleName(const QString& role) {
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    return plain.match(role).hasMatch();
}

ServerGrants ProgramRoleGrants(const ArchiveLocation& location, const QString& role) {
    ServerGrants out;
    Names names;
    // The counter's value makes the name unique, for example the third call ends in "-2".
    const QString connection = QStringLiteral("zorva-grants-%1").arg(connectionCounter.fetch_add(1));
    {
        // Scoped so that db is destroyed before removeDatabase; Qt needs every handle to a named
        // connection gone before it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        location.ApplyServerTo(db);
        out.status = ReadNames(db, location, &names);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    // Only names read from a successful query reach the statements.
    if (!out.status.Ok()) return out;
    const QString& s = names.schema;
    // role is inserted unquoted, so the caller must have checked it with IsPlainRoleName.
    out.statements = {
        QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2;").arg(names.database, role),
        QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2;").arg(s, role),
        QStringLiteral(
            "GRANT SELECT, INSERT ON %1.recordings, %1.recording_bytes, %1.audit, %1.schema_version TO %2;")
            .arg(s, role),
        QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO %2;").arg(names.sequence, role),
    };
    return out;
}
