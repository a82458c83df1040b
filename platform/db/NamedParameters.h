#pragma once

#include <QString>
#include <QStringList>

namespace vestra::db {

// A statement written with ":NAME" parameters, turned into the positional "?"
// form the engine takes. names lists the parameter of each "?" in order (a
// name may repeat). Text inside quotes and comments is left alone.
struct NamedStatement {
    QString sql;
    QStringList names;
};

NamedStatement parseNamedParameters(const QString &sql);

} // namespace vestra::db
