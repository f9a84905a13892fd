#pragma once

#include <QString>

#include "store/ArchiveLocation.h"
#include "store/ArchiveTypes.h"

// Why a connection to the lab server failed, told from the client library's message, so that the user
// learns whom to ask: the address is wrong or the server is down, the server refused this login, or it
// has no database of that name.
enum class ServerFault {
    Unreachable,   // no such socket folder or host, connection refused, timeout
    LoginRefused,  // unknown role, wrong password, no pg_hba.conf entry for this computer
    NoDatabase,    // the server is there but holds no database of that name
    Other,
};

// driverText: the client library's message (QSqlError::databaseText of a failed open).
ServerFault ClassifyServerFault(const QString& driverText);

// The edition's message for a failed connection to location, naming the fault and the location
// (never its password), with the client library's reason.
ArchiveStatus ServerConnectionFailure(const ArchiveLocation& location, const QString& driverText);
