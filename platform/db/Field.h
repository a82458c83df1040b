#pragma once

#include <QString>
#include <QVariant>

#include <functional>

namespace vestra::db {

class CachedView;
struct Row;

enum class FieldType { Integer, Text, FixedText, Date, Timestamp, Double, Memo, Nested };

// Stored columns come from the table; looked-up ones are read from another
// view by key; calculated ones from a function of the row; nested ones hold a
// child view.
enum class FieldKind { Stored, Lookup, Calculated, Nested };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0; // characters, for text
    bool required = false;
    QString editMask;      // "mask;keep-literals;blank"
    QString displayFormat; // e.g. "#,##0.00"
    FieldKind kind = FieldKind::Stored;

    // Looked up: the value of lookupResultField in lookupTable's row whose
    // lookupKeyField equals this row's keyField.
    QString keyField;
    QString lookupTable;
    QString lookupKeyField;
    QString lookupResultField;

    bool isStored() const { return kind == FieldKind::Stored; }
};

inline FieldDef storedField(QString name, FieldType type, int size = 0, bool required = false)
{
    FieldDef f;
    f.name = std::move(name);
    f.type = type;
    f.size = size;
    f.required = required;
    return f;
}

} // namespace vestra::db
