/*
 * Computes the next integer key of a table column as its maximum plus one, optionally counting
 * only rows whose scope columns equal the given values. Table and column names are checked before
 * being spliced into SQL, and values are passed as bound parameters.
 */
#include "platform/db/KeyRule.h"

#include "platform/db/Database.h"

#include <QRegularExpression>

namespace vestra::db {

bool isPlainIdentifier(const QString &name)
{
    // Uppercase letter or underscore first, then up to 62 uppercase letters, digits, underscores
    // or dollars, so lowercase names are refused.
    static const QRegularExpression re(QStringLiteral("^[A-Z_][A-Z0-9_$]{0,62}$"));
    return re.match(name).hasMatch();
}

void requireIdentifier(const QString &name)
{
    if (!isPlainIdentifier(name))
        throw DbError(QStringLiteral("Nome de tabela ou coluna inválido: %1").arg(name));
}

int nextKey(Connection &connection, const QString &table, const QString &field, const KeyScope &scope)
{
    requireIdentifier(table);
    requireIdentifier(field);
    QString sql = QStringLiteral("SELECT MAX(%1) AS VALOR FROM %2").arg(field, table);
    QVariantList params;
    for (qsizetype i = 0; i < scope.size(); ++i) {
        requireIdentifier(scope[i].first);
        // A scope of (EMPRESA, 5) gives "SELECT MAX(F) AS VALOR FROM T WHERE EMPRESA = ?" with 5
        // bound.
        sql += (i == 0 ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + scope[i].first
               + QStringLiteral(" = ?");
        params << scope[i].second;
    }
    // Asked often and quickly: a kept statement in the kept read transaction.
    Statement &st = connection.cachedStatement(sql);
    st.setTransaction(connection.readTransaction());
    st.bindAll(params);
    st.execute();
    const QVariant max = st.fetch() ? st.value(0) : QVariant();
    // Reads the rest of the result so the kept statement's cursor is exhausted before its next
    // use.
    while (st.fetch()) {
    }
    // An empty table or scope gives a NULL maximum, so the first key is 1.
    if (!max.isValid() || max.isNull())
        return 1;
    bool ok = false;
    // A maximum of 41 yields 42; a value that does not parse as an integer is refused.
    const int value = max.toString().toInt(&ok);
    if (!ok)
        throw DbError(QStringLiteral("A chave %1 de %2 não é numérica.").arg(field, table));
    return value + 1;
}

} // namespace vestra::db
