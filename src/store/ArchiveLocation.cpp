#include "store/ArchiveLocation.h"

#include <QDir>
#include <QSqlDatabase>
#include <QUrl>
#include <QUrlQuery>

namespace {
QString DataHome() {
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    // The XDG rules say a relative value is to be ignored.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return xdg;
    return QDir::homePath() + QStringLiteral("/.local/share");
}
}  // namespace

bool ArchiveLocation::Parse(const QString& connection, ArchiveLocation* out, QString* error) {
    // Every refusal goes through here, so error may be null. out is written only at the very end,
    // so it is left untouched on any failure.
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const QString text = connection.trimmed();
    // A string of only whitespace counts as empty.
    if (text.isEmpty()) return fail(QStringLiteral("empty"));
    ArchiveLocation location;
    if (text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"))) {
        // StrictMode makes stray characters and bad percent-encodings an error instead of quietly
        // correcting them.
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid()) {
            // Qt's reason goes on with the whole string ("; source was ..."), password and all.
            const QString why = url.errorString();
            const qsizetype source = why.indexOf(QLatin1String("; source was"));
            return fail(source >= 0 ? why.left(source) : why);
        }
        location.kind = Kind::PostgreSQL;
        location.host = url.host();
        // The port is -1 when the URL names none; ApplyServerTo and Display then leave it out.
        location.port = url.port(-1);
        location.user = url.userName();
        location.password = url.password();
        location.database = url.path().mid(1);
        if (location.database.isEmpty() || location.database.contains(QLatin1Char('/')))
            return fail(QStringLiteral("no database name"));
        // libpq's "host=/run/postgresql" form, for a socket folder.
        QStringList options;
        for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
            if (key == QLatin1String("host"))
                location.host = value;
            else
                options << key + QLatin1Char('=') + value;
        }
        // libpq waits for an unreachable host as long as the system does (minutes); a lab server that
        // does not answer within seconds is reported, and the program goes on with its own archive.
        if (!connection.contains(QLatin1String("connect_timeout=")))
            options << QStringLiteral("connect_timeout=10");
        location.options = options.join(QLatin1Char(';'));
    } else {
        QString path = text;
        if (path.startsWith(QLatin1String("sqlite:"))) {
            // Drops the 7 characters of "sqlite:". So "sqlite:data.db" gives data.db, which is
            // relative to the working folder.
            path = path.mid(7);
            if (path.startsWith(QLatin1String("//"))) path = path.mid(2);  // sqlite:///abs -> /abs
        } else if (path.contains(QLatin1String("://"))) {
            return fail(QStringLiteral("unknown scheme"));
        }
        if (path.isEmpty()) return fail(QStringLiteral("no path"));
        // cleanPath removes doubled slashes and . or .. parts, so /a//b/../c.sqlite becomes
        // /a/c.sqlite.
        location.path = QDir::cleanPath(path);
    }
    if (out) *out = location;
    return true;
}

QString ArchiveLocation::DefaultPath() {
    return DataHome() + QStringLiteral("/zorva-record/archive.sqlite");
}

ArchiveLocation ArchiveLocation::Default() {
    return SQLiteFile(DefaultPath());
}

ArchiveLocation ArchiveLocation::SQLiteFile(const QString& path) {
    ArchiveLocation location;
    location.path = path;
    return location;
}

void ArchiveLocation::ApplyServerTo(QSqlDatabase& db) const {
    db.setHostName(host);
    if (port >= 0) db.setPort(port);
    db.setDatabaseName(database);
    db.setUserName(user);
    db.setPassword(password);
    db.setConnectOptions(options);
}

QString ArchiveLocation::Display() const {
    if (kind == Kind::SQLite) return path;
    QString shown = QStringLiteral("postgresql://");
    if (!user.isEmpty()) shown += user + QLatin1Char('@');
    // A host starting with '/' is a socket folder, which a URL's authority cannot hold. It is
    // shown as a host query item instead, the same form Parse reads back.
    const bool socketFolder = host.startsWith(QLatin1Char('/'));
    if (!socketFolder) shown += host;
    if (port >= 0) shown += QLatin1Char(':') + QString::number(port);
    shown += QLatin1Char('/') + database;
    return socketFolder ? shown + QStringLiteral("?host=") + host : shown;
}
