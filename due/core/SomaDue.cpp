/*
 * Sums the current DU-E's item values column by column and sets them against the header totals. It
 * also lets the user correct one item's value and exports the item values as CSV. colunasSoma and
 * alteracoesSoma are fixed tables built once. alterarValorItem recomputes the sums through
 * somarItens and reads the line at the entry's indiceSoma, so the two tables must keep the same
 * order. Every pass reads all non-deleted rows of the item view, not only the current row.
 */
#include "due/core/SomaDue.h"

#include "app/core/TDM.h"
#include "due/core/PercursoItens.h"
#include "platform/io/Arquivo.h"
#include "platform/io/Numero.h"
#include "platform/prompts/Prompts.h"
#include "due/core/VisoesDue.h"

#include <QDir>

#include <stdexcept>

namespace vestra::due {

using db::CachedView;
using State = CachedView::State;
using namespace percurso;

// Built on first call and kept from then on. casasItem rounds each item value before it is added,
// and casasTexto sets the boxes' decimals, so CV items are summed at 5 decimals but shown at 2.
const QVector<ColunaSoma> &colunasSoma()
{
    auto c = [](const char *total, const char *coluna, const char *capa, const char *soma, const char *grade,
                int casasItem, int casasTexto) {
        return ColunaSoma{QString::fromLatin1(total), QString::fromLatin1(coluna), QString::fromUtf8(capa),
                          QString::fromUtf8(soma), QString::fromUtf8(grade), casasItem, casasTexto};
    };
    static const QVector<ColunaSoma> colunas{
        c("TOTAL_CV", "VALOR_CV", " Valor CV ", " Valor Total (CV) ", "Valor CV", 5, 2),
        c("TOTAL_LE", "VALOR_LE", " Valor LE ", " Valor Total (LE) ", "Valor LE", 2, 2),
        c("TOTAL_FRETE", "VALOR_FRETE", " Frete - Capa ", " Frete ", "Frete", 2, 2),
        c("TOTAL_SEGURO", "VALOR_SEGURO", " Seguro - Capa ", " Seguro ", "Seguro", 2, 2),
        c("TOTAL_ACRESCIMO", "VALOR_ACRESCIMO", " Acrescimo - Capa ", " Acrescimo ", "Acrescimo", 2, 2),
        c("TOTAL_DESCONTO", "VALOR_DESCONTO", " Desconto - Capa ", " Desconto ", "Desconto", 2, 2),
        c("TOTAL_REAL", "VALOR_REAL", " Valor Real - Capa ", " Valor Real ", "Valor Real", 2, 2),
        c("TOTAL_PESO", "PESO_LIQUIDO", " Peso total - Capa ", " Peso Líquido ", "Peso Total", 5, 5),
    };
    return colunas;
}

QVector<LinhaSoma> somarItens(TDM &dm)
{
    const CachedView &item = *visoesDue(dm).cdsProcesso_DUE_Item;
    const CachedView &due = *visoesDue(dm).cdsProcesso_DUE;
    QVector<LinhaSoma> r;
    for (const ColunaSoma &c : colunasSoma()) {
        LinhaSoma l;
        const int f = item.fieldIndex(c.coluna);
        for (const db::RowPtr &row : item.allRows())
            if (!row->deleted)
                l.soma += io::arredondar(numero(item.rowValue(*row, f)), c.casasItem);
        // With no DU-E row the header total counts as 0, so the difference is minus the sum.
        l.capa = due.isEmpty() ? 0.0 : numero(due.value(c.totalCapa));
        l.diferenca = l.capa - l.soma;
        l.textoCapa = io::formatarNumero(l.capa, c.casasTexto, true);
        l.textoSoma = io::formatarNumero(l.soma, c.casasTexto, false);
        l.textoDiferenca = io::formatarNumero(l.diferenca, c.casasTexto, false);
        // Judged on the shown text rather than the double, so a remainder below the shown
        // precision (0.004 at 2 decimals) still counts as zero.
        l.zerada = l.textoDiferenca == io::formatarNumero(0.0, c.casasTexto, false);
        r << l;
    }
    return r;
}

// indiceSoma must be the position of the same item column in colunasSoma, because alterarValorItem
// reads somarItens at that index.
const QVector<AlteracaoSoma> &alteracoesSoma()
{
    auto a = [](const char *legenda, const char *titulo, const char *coluna, int casas, int indice) {
        return AlteracaoSoma{QString::fromUtf8(legenda), QString::fromUtf8(titulo), QString::fromLatin1(coluna), casas,
                             indice};
    };
    static const QVector<AlteracaoSoma> lista{
        a("Alterar Valor &CV", "Valor CV", "VALOR_CV", 2, 0),
        a("Alterar Valor &LE", "Valor LE", "VALOR_LE", 2, 1),
        a("Alterar Valor do &Frete", "Frete", "VALOR_FRETE", 5, 2),
        a("Alterar Valor do &Seguro", "Seguro", "VALOR_SEGURO", 5, 3),
        a("Alterar Valor do &Acrescimo", "Acrescimo", "VALOR_ACRESCIMO", 2, 4),
        a("Alterar Valor do &Desconto", "Desconto", "VALOR_DESCONTO", 2, 5),
        a("Alterar Valor do &Real", "Valor Real", "VALOR_REAL", 2, 6),
        a("Alterar &Peso Líquido", "Peso Líquido", "PESO_LIQUIDO", 5, 7),
    };
    return lista;
}

bool alterarValorItem(TDM &dm, Prompts &prompts, const AlteracaoSoma &a)
{
    CachedView &item = *visoesDue(dm).cdsProcesso_DUE_Item;
    if (!item.currentRow())
        return false;
    // The difference as its box shows it.
    const LinhaSoma linha = somarItens(dm).at(a.indiceSoma);
    const double diferenca = io::lerNumero(linha.textoDiferenca).valor.value_or(0.0);

    // Only a browsing row is put into edit; a row already being edited keeps its state, and each
    // refusal below cancels it.
    if (item.state() == State::Browsing)
        item.edit();
    const double atual = numero(item.value(a.coluna));
    const QString padrao = io::formatarNumero(atual, a.casas, false);
    const std::optional<QString> resposta = prompts.entrada(a.titulo, QString(), padrao);
    // Cancel gives the value shown back, which is stored again.
    const QString texto = (resposta ? *resposta : padrao).trimmed();
    if (texto.isEmpty()) {
        item.cancel();
        return false;
    }
    double novo = 0;
    if (texto == QStringLiteral("-")) {
        // The item absorbs the whole difference. With header 100.00, sum 99.50 and item 10.00, the
        // item becomes 10.50 and the sum then matches the header.
        novo = io::arredondar(diferenca + atual, a.casas);
    } else {
        const auto n = io::lerNumero(texto);
        if (!n.valor) {
            item.cancel();
            prompts.erro(io::recusaNumero(texto));
            return false;
        }
        novo = io::arredondar(*n.valor, a.casas);
    }
    item.setValue(a.coluna, novo);
    // Only unit 10 copies the new net weight into QUANTIDADE_ME.
    if (a.coluna == QStringLiteral("PESO_LIQUIDO") && item.value(QStringLiteral("ME_COMERCIALIZACAO")).toInt() == 10)
        item.setValue(QStringLiteral("QUANTIDADE_ME"), novo);
    concluir(item);
    return true;
}

QStringList linhasCsvSoma(TDM &dm)
{
    const CachedView &item = *visoesDue(dm).cdsProcesso_DUE_Item;
    static const char *const colunas[] = {"VALOR_CV",        "VALOR_LE",       "VALOR_FRETE", "VALOR_SEGURO",
                                          "VALOR_ACRESCIMO", "VALOR_DESCONTO", "VALOR_REAL",  "PESO_LIQUIDO"};
    // Indices are looked up once. ITEM comes first and the eight values follow in
    // kCabecalhoCsvSoma's order, so the header and this list must change together.
    QVector<int> campos{item.fieldIndex(QStringLiteral("ITEM"))};
    for (const char *c : colunas)
        campos << item.fieldIndex(QString::fromLatin1(c));
    QStringList linhas{kCabecalhoCsvSoma};
    for (const db::RowPtr &row : item.allRows()) {
        if (row->deleted)
            continue;
        QStringList campo;
        for (int f : std::as_const(campos)) {
            const QVariant v = item.rowValue(*row, f);
            campo << (v.isNull() ? QString() : io::comoTexto(v.toDouble(), io::Separador::Virgula));
        }
        linhas << campo.join(QLatin1Char(';'));
    }
    return linhas;
}

std::optional<QString> exportarCsvSoma(TDM &dm, Prompts &prompts, const Clock &relogio)
{
    // Without an open, non-empty configuration the folder is empty.
    const QString pasta = dm.cdsConfiguracao && dm.cdsConfiguracao->isOpen() && !dm.cdsConfiguracao->isEmpty()
                              ? dm.cdsConfiguracao->text(QStringLiteral("PATH_XML_SAVE"))
                              : QString();
    const QString proposto = QStringLiteral("CSV-%1.csv").arg(relogio.now().toString(QStringLiteral("ddMMyyyyhhmmss")));
    QString nome = prompts.salvarArquivo(QStringLiteral("Salvar arquivo CSV"), QDir(pasta).filePath(proposto),
                                         QStringLiteral("Arquivo CSV (*.csv)"));
    if (nome.isEmpty())
        return std::nullopt;
    // The check is case-sensitive, so "a.CSV" becomes "a.CSV.csv".
    if (!nome.endsWith(QStringLiteral(".csv")))
        nome += QStringLiteral(".csv");
    const QStringList linhas = linhasCsvSoma(dm);
    // Every line ends in CRLF, the last one included, and the text is encoded as Latin-1.
    io::gravarArquivoOuFalhar(nome, (linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    return nome;
}

} // namespace vestra::due
