#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace vestra::db {

class Connection;

// Column = value pairs that narrow a key to one parent's rows.
using KeyScope = QList<QPair<QString, QVariant>>;

// The key rule: the highest key stored in the table (within the scope, when
// given) plus one; 1 for an empty table. Asked of the database, so keys taken
// by rows not yet written back are not seen. Table and column names must be
// plain identifiers; scope values are bound.
int nextKey(Connection &connection, const QString &table, const QString &field, const KeyScope &scope = {});

// True for a plain upper-case SQL identifier (letters, digits, "_", "$").
bool isPlainIdentifier(const QString &name);

// Throws DbError unless isPlainIdentifier(name).
void requireIdentifier(const QString &name);

} // namespace vestra::db
