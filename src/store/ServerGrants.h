#pragma once

#include <QString>
#include <QStringList>

#include "store/ArchiveLocation.h"
#include "store/ArchiveTypes.h"

// The statements IT runs, as the archive's owner, so that the role the program logs in with can do
// what the program does and no more: read the archive and append to it. Table and sequence names are
// read from the server, where the archive's schema already is (ArchiveStore::Open made it).
//
// UPDATE on schema_version is there only because every writer takes the archive's write lock on that
// table, and PostgreSQL lets a LOCK TABLE in EXCLUSIVE MODE only to a role that may change it.
struct ServerGrants {
    ArchiveStatus status;
    QStringList statements;  // each a whole statement ending in ";"
};

// role: a plain lower-case identifier (IsPlainRoleName), written as it is.
ServerGrants ProgramRoleGrants(const ArchiveLocation& location, const QString& role);
// Letters, digits and underscores, starting with a letter or underscore, lower case: a name that
// PostgreSQL takes unquoted, as IT types it in CREATE ROLE.
bool IsPlainRoleName(const QString& role);
