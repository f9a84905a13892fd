#include "store/ServerErrors.h"

#include <QByteArray>
#include <QStringList>

#include "core/model/Texts.h"

namespace {

bool ContainsAny(const QString& text, std::initializer_list<const char*> parts) {
    for (const char* part : parts)
        if (text.contains(QLatin1String(part), Qt::CaseInsensitive)) return true;
    return false;
}

// libpq's message spans lines ("...failed: No such file or directory\n\tIs the server running...");
// one line reads better after our own sentence. A password is never shown, even if the library
// should ever repeat it.
QString OneLine(const QString& text, const QString& password) {
    QString line = text.simplified();
    if (!password.isEmpty()) line.replace(password, QStringLiteral("***"));
    return line;
}

}  // namespace

ServerFault ClassifyServerFault(const QString& driverText) {
    // The server's own refusals first: they arrive over a connection that did reach it.
    if (ContainsAny(driverText, {"database \"", "database '"}) && ContainsAny(driverText, {"does not exist"}))
        return ServerFault::NoDatabase;
    if (ContainsAny(driverText, {"role \"", "password authentication failed", "no pg_hba.conf entry",
                                 "authentication failed", "no password supplied", "password is required"}))
        return ServerFault::LoginRefused;
    if (ContainsAny(driverText,
                    {"no such file or directory", "connection refused", "could not translate host name",
                     "name or service not known", "timeout expired", "timed out", "no route to host",
                     "network is unreachable", "could not connect to server"}))
        return ServerFault::Unreachable;
    return ServerFault::Other;
}

ArchiveStatus ServerConnectionFailure(const ArchiveLocation& location, const QString& driverText) {
    const QByteArray where = location.Display().toUtf8();
    const QByteArray why = OneLine(driverText, location.password).toUtf8();
    auto status = [&](ArchiveError error, TextId id) {
        return ArchiveStatus{error,
                             QString::fromStdString(FormatText(Tx(id), where.constData(), why.constData()))};
    };
    switch (ClassifyServerFault(driverText)) {
        case ServerFault::Unreachable:
            return status(ArchiveError::ServerUnreachable, TextId::ArchiveServerUnreachable);
        case ServerFault::LoginRefused:
            return status(ArchiveError::LoginRefused, TextId::ArchiveLoginRefused);
        case ServerFault::NoDatabase:
            return status(ArchiveError::NoDatabase, TextId::ArchiveNoDatabase);
        case ServerFault::Other:
            break;
    }
    return status(ArchiveError::CannotOpen, TextId::ArchiveCannotOpen);
}
