#pragma once

// The program's catalogue of tables and columns. Statements take table and
// column names only from here (or from other program constants), and each
// view's column list, in its declared order, comes from here too.

#include "platform/db/Field.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace vestra::schema {

struct TabelaDef {
    QString nome;
    QString visao;     // the data module's view of the table
    QStringList chave; // primary key columns
    QVector<db::FieldDef> colunas; // in view order, looked-up and nested ones included
};

const QVector<TabelaDef> &catalogo();
const TabelaDef *buscarTabela(const QString &nome); // null when unknown
const TabelaDef &tabela(const QString &nome);       // throws db::DbError when unknown
bool existeColuna(const QString &tabela, const QString &coluna);

} // namespace vestra::schema
