#pragma once

// How the cached views and their write-back compare and show the values of a
// cached row (internal to platform/db).

#include "platform/db/CachedView.h"

#include <QDate>
#include <QDateTime>

namespace vestra::db::detail {

// Null and invalid are one value; anything else compares as QVariant does.
inline bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn;
    return a == b;
}

// The value of stored field f as the database holds it: the values as read
// while the row is unchanged, else what was kept at its first change.
inline const QVariant &storedValue(const Row &row, int f)
{
    return row.original.isEmpty() ? row.values[f] : row.original[f];
}

inline QString fieldText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    default:
        return v.toString();
    }
}

} // namespace vestra::db::detail
