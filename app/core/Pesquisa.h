#pragma once

// A search request: what the search window shows and what it returns. Every
// look-up of the program states its search this way; the window of app/ui
// runs it (Pesquisar) and core code receives a Pesquisador to ask for one.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace vestra {

// `colunas` of the table `de` ("TABELA" or "TABELA order by COLUNA [desc],
// ..."), the first `colunasPesquisa` of them searchable, `resultado` the
// column returned; `igual` keeps the rows whose columns equal bound values.
// Names come from program constants and are checked against the catalogue
// before anything reaches a statement.
struct PedidoPesquisa {
    QString de;
    QString colunas;
    int colunasPesquisa = 1;
    QString resultado;
    QList<QPair<QString, QVariant>> igual;

    // The parts of `de` and `colunas`: table, columns and order, trimmed.
    QString tabela() const;
    QStringList listaColunas() const;
    QStringList ordem() const; // throws std::invalid_argument on a second "order by"
};

// Shows the search and returns the chosen row's `resultado` as text, empty
// when nothing was chosen.
using Pesquisador = std::function<QString(const PedidoPesquisa &)>;

} // namespace vestra
