#pragma once

// The column builders the catalogue's tables are written with.

#include "platform/db/Field.h"

#include <QString>

namespace vestra::schema::colunas {

inline db::FieldDef col(const char *name, db::FieldType type, int size = 0, bool required = false,
                        const QString &mask = {})
{
    db::FieldDef f = db::storedField(QString::fromLatin1(name), type, size, required);
    f.editMask = mask;
    return f;
}

// A column looked up in `table` by `keyField` = `tableKey`, showing `result`.
inline db::FieldDef lookup(const char *name, db::FieldType type, int size, const char *keyField, const char *table,
                           const char *tableKey, const char *result, const QString &mask = {})
{
    db::FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.size = size;
    f.kind = db::FieldKind::Lookup;
    f.editMask = mask;
    f.keyField = QString::fromLatin1(keyField);
    f.lookupTable = QString::fromLatin1(table);
    f.lookupKeyField = QString::fromLatin1(tableKey);
    f.lookupResultField = QString::fromLatin1(result);
    return f;
}

// The rows of a nested table.
inline db::FieldDef nested(const char *name)
{
    db::FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = db::FieldType::Nested;
    f.kind = db::FieldKind::Nested;
    return f;
}

} // namespace vestra::schema::colunas
