#pragma once

#include <QString>

class QSqlDatabase;

// Where an archive lives, parsed from a connection string: a file of this computer (QSQLITE) or a
// database on a server (QPSQL). Everything else in the store is the same for both.
//
// Accepted forms: a plain path or "sqlite:PATH" (also "sqlite:///abs/path"); "postgresql://" or
// "postgres://" [user[:password]@][host][:port]/database[?key=value&...], the query given to the
// driver as its connection options (sslmode, connect_timeout, ...).
struct ArchiveLocation {
    enum class Kind { SQLite, PostgreSQL };
    Kind kind = Kind::SQLite;
    QString path;  // SQLite: the database file
    QString host;  // PostgreSQL: host name or socket folder ("" = libpq's default)
    int port = -1;
    QString database, user, password;
    QString options;  // PostgreSQL: "key=value;key=value" for the driver

    // False (and *error names what is wrong) when the string is no location.
    static bool Parse(const QString& connection, ArchiveLocation* out, QString* error = nullptr);
    // The archive of this user: $XDG_DATA_HOME/zorva-record/archive.sqlite, or under
    // ~/.local/share when XDG_DATA_HOME is unset or not absolute.
    static ArchiveLocation Default();
    static QString DefaultPath();
    static ArchiveLocation SQLiteFile(const QString& path);

    // A server's address, user, password and options given to a connection not yet opened.
    void ApplyServerTo(QSqlDatabase& db) const;

    // For messages: the path, or the server address without the password.
    QString Display() const;
};
