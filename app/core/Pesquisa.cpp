/*
 * Splits a search request's `de` text into its table and order columns, and its column list into
 * trimmed names.
 */
#include "app/core/Pesquisa.h"

#include <QRegularExpression>

#include <stdexcept>

namespace vestra {

namespace {
QStringList partesDe(const QString &de)
{
    static const QRegularExpression ordemPor(QStringLiteral("\\s+order\\s+by\\s+"),
                                             QRegularExpression::CaseInsensitiveOption);
    // The case-insensitive separator needs whitespace on both sides, e.g. "PAIS order by NOME
    // desc" gives "PAIS" and "NOME desc".
    const QStringList partes = de.trimmed().split(ordemPor);
    // A second "order by" is rejected here, so tabela() throws too, since it parses the same text.
    if (partes.size() > 2)
        throw std::invalid_argument(QStringLiteral("Pesquisa inválida: %1").arg(de).toStdString());
    return partes;
}
} // namespace

QString PedidoPesquisa::tabela() const
{
    return partesDe(de).first();
}

QStringList PedidoPesquisa::listaColunas() const
{
    QStringList lista = colunas.split(QLatin1Char(','));
    for (QString &c : lista)
        c = c.trimmed();
    return lista;
}

QStringList PedidoPesquisa::ordem() const
{
    const QStringList partes = partesDe(de);
    // Order items are split on commas but not trimmed, so "A, B desc" yields "A" and " B desc".
    return partes.size() == 2 ? partes[1].split(QLatin1Char(',')) : QStringList();
}

} // namespace vestra
