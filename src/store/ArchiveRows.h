#pragma once

#include "store/ArchiveTypes.h"

class QSqlQuery;

// The audit table's columns in the order ReadAuditEntry reads them (for the store's own files).
extern const char kAuditColumns[];
AuditEntry ReadAuditEntry(const QSqlQuery& query);
