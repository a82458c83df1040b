/*
 * Builds the RE check window: per cover total, three stacked read-only boxes (the cover's value,
 * the sum over its additions, the difference), then a grid of additions and a grid of items, each
 * with context-menu actions. The constructor reads totaisDaCapa once to decide how many columns of
 * boxes to create, and atualizar reads it again to fill them. The addition grid's menu filters or
 * unfilters the items. Both grids export CSV and then open the written file's folder. Each
 * item-menu correction goes through alterarItemCalculo and is followed by atualizar, so the boxes
 * follow the change. abrirCalculo hands the file-level window pointer to AbrirJanela.
 */
#include "re/ui/TfrmCalculo.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/AbrirJanela.h"
#include "app/ui/Acao.h"
#include "app/ui/Grade.h"
#include "re/core/ComandoAdicoes.h"
#include "re/core/VisoesRe.h"

#include <QAction>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace vestra::re {

namespace {

// Window slot that abrirCalculo passes to AbrirJanela; it starts null.
TfrmCalculo *frmCalculo = nullptr;

// A read-only, right-aligned box in a frame captioned `legenda`.
QLineEdit *caixa(QWidget *pai, QGridLayout *grade, int linha, int coluna, const QString &legenda, const QString &nome)
{
    // The caption is on the frame, not on the box, so the box itself stays a bare read-only number
    // field.
    auto *quadro = new QGroupBox(legenda, pai);
    auto *l = new QVBoxLayout(quadro);
    l->setContentsMargins(4, 2, 4, 4);
    auto *e = new QLineEdit(quadro);
    e->setObjectName(nome);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    // With NoFocus, neither Tab nor a click lands on these boxes, so the grids keep the keyboard.
    e->setFocusPolicy(Qt::NoFocus);
    l->addWidget(e);
    // The constructor passes row 0 for the cover value, row 1 for the sum and row 2 for the
    // difference, with one grid column per total.
    grade->addWidget(quadro, linha, coluna);
    return e;
}

// Wraps a read-only table in a captioned frame and binds it to `visao` through ligarGrade with the
// prompts. Only the listed pairs of column name and heading are handed to mostrarColunas.
QTableView *grade(QWidget *pai, QVBoxLayout *layout, const QString &legenda, const QString &nome,
                  db::CachedView &visao, Prompts &prompts, const QList<QPair<QString, QString>> &colunas)
{
    auto *quadro = new QGroupBox(legenda, pai);
    auto *l = new QVBoxLayout(quadro);
    auto *g = new QTableView(quadro);
    g->setObjectName(nome);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ligarGrade(g, visao, &prompts);
    mostrarColunas(g, colunas);
    // ActionsContextMenu makes the right-click menu list the actions added to the table, which is
    // how acao builds both menus.
    g->setContextMenuPolicy(Qt::ActionsContextMenu);
    l->addWidget(g);
    // Stretch 1 on both grid frames makes them share the spare height equally, while the rows of
    // totals keep their natural height.
    layout->addWidget(quadro, 1);
    return g;
}

// The action is parented to the grid and added to it, so it shows in that grid's context menu.
// Triggering it runs `fazer` through conectar with the prompts.
QAction *acao(QTableView *g, const QString &texto, Prompts &p, std::function<void()> fazer)
{
    auto *a = new QAction(texto, g);
    g->addAction(a);
    conectar(a, p, std::move(fazer));
    return a;
}

} // namespace

TfrmCalculo::TfrmCalculo(Shell &shell, TDM &dm, QWidget *parent) : QDialog(parent), m_shell(shell), m_dm(dm)
{
    setObjectName(QStringLiteral("TfrmCalculo"));
    Prompts &p = shell.prompts();
    VisoesRe &re = visoesRe(dm);
    auto *layout = new QVBoxLayout(this);

    // The number of totals fixes the number of box columns for the window's lifetime. The
    // object-name suffix comes from capaColuna, so a total whose capaColuna is X gives edtCapa_X,
    // edtSoma_X and edtDiferenca_X.
    const QVector<TotalCalculo> totais = totaisDaCapa(dm);
    auto *topo = new QGridLayout;
    for (int i = 0; i < totais.size(); ++i) {
        m_capa << caixa(this, topo, 0, i, totais[i].capaRotulo, QStringLiteral("edtCapa_") + totais[i].capaColuna);
        m_soma << caixa(this, topo, 1, i, totais[i].somaRotulo, QStringLiteral("edtSoma_") + totais[i].capaColuna);
        m_diferenca << caixa(this, topo, 2, i, QStringLiteral(" Diferença "),
                             QStringLiteral("edtDiferenca_") + totais[i].capaColuna);
    }
    layout->addLayout(topo);

    m_adicoes = grade(this, layout, QStringLiteral(" Valores por adição "), QStringLiteral("dbgAdicoes"),
                      *re.cdsProcesso_Capa_Adicao, p,
                      {{QStringLiteral("COD_ADICAO"), QStringLiteral("Adição")},
                       {QStringLiteral("QTDE_ITEM"), QStringLiteral("Itens")},
                       {QStringLiteral("CONDICAO_VENDA_COD"), QStringLiteral("Incoterm")},
                       {QStringLiteral("PT_VALOR_COM_COBERTURA_CV"), QStringLiteral("Valor C/Cob")},
                       {QStringLiteral("PT_VALOR_SEM_COBERTURA_CV"), QStringLiteral("Valor S/Cob")},
                       {QStringLiteral("PT_VALOR_CV"), QStringLiteral("Valor CV")},
                       {QStringLiteral("PT_VALOR_LE"), QStringLiteral("Valor LE")},
                       {QStringLiteral("PT_VALOR_FRETE"), QStringLiteral("Frete")},
                       {QStringLiteral("PT_VALOR_SEGURO"), QStringLiteral("Seguro")},
                       {QStringLiteral("ME_COM_QUANTIDADE"), QStringLiteral("Valor UMC")},
                       {QStringLiteral("ME_QUANTIDADE"), QStringLiteral("Valor UME")},
                       {QStringLiteral("PL_QUANTIDADE"), QStringLiteral("Peso Total")}});
    m_itens = grade(this, layout, QStringLiteral(" Valores por item"), QStringLiteral("dbgItens"),
                    *re.cdsProcesso_Capa_Item, p,
                    {{QStringLiteral("COD_ITEM"), QStringLiteral("Item")},
                     {QStringLiteral("ADICAO"), QStringLiteral("Adição")},
                     {QStringLiteral("PT_VALOR_CV"), QStringLiteral("Valor CV")},
                     {QStringLiteral("PT_VALOR_LE"), QStringLiteral("Valor LE")},
                     {QStringLiteral("PT_VALOR_COM_COBERTURA_CV"), QStringLiteral("C/ Cob CV")},
                     {QStringLiteral("PT_VALOR_COM_COBERTURA_LE"), QStringLiteral("C/ Cob LE")},
                     {QStringLiteral("PT_VALOR_SEM_COBERTURA_CV"), QStringLiteral("S/ Cob CV")},
                     {QStringLiteral("PT_VALOR_SEM_COBERTURA_LE"), QStringLiteral("S/ Cob LE")},
                     {QStringLiteral("PT_VALOR_FRETE"), QStringLiteral("Frete")},
                     {QStringLiteral("PT_VALOR_SEGURO"), QStringLiteral("Seguro")},
                     {QStringLiteral("ME_COM_QUANTIDADE"), QStringLiteral("Valor UMC")},
                     {QStringLiteral("ME_QUANTIDADE"), QStringLiteral("Valor UME")},
                     {QStringLiteral("PL_QUANTIDADE"), QStringLiteral("Peso Total")}});

    // Both filter entries act on the data module only. The filter stays on the item view until the
    // cancel entry runs.
    acao(m_adicoes, QStringLiteral("&Filtrar itens por adição"), p, [this] { filtrarItensDaAdicao(m_dm); });
    acao(m_adicoes, QStringLiteral("&Cancelar filtro"), p, [this] { cancelarFiltroItens(m_dm); });
    // `adicoes` picks the list to export: true for additions, false for items. The export is
    // stamped with the shell clock's current time. When no file path comes back, nothing is
    // opened.
    const auto csv = [this](bool adicoes) {
        const std::optional<QString> arquivo =
            exportarCsvCalculo(m_dm, m_shell.prompts(), m_shell.relogio().now(), adicoes);
        if (arquivo)
            AbrirPasta(QFileInfo(*arquivo).absolutePath());
    };
    acao(m_adicoes, QStringLiteral("&Exportar p/ CSV"), p, [csv] { csv(true); });
    // One item-menu entry per kind of correction, labelled by rotuloAlteracao. Each lambda copies
    // `a`, so every entry keeps its own kind.
    for (const AlteracaoCalculo a : {AlteracaoCalculo::ValorCv, AlteracaoCalculo::ValorLe, AlteracaoCalculo::Frete,
                                     AlteracaoCalculo::Seguro, AlteracaoCalculo::Umc, AlteracaoCalculo::Ume,
                                     AlteracaoCalculo::Peso})
        acao(m_itens, rotuloAlteracao(a), p, [this, a] {
            alterarItemCalculo(m_dm, m_shell.prompts(), a);
            // Refreshing straight after the correction makes the sum and difference boxes show its
            // effect without reopening the window.
            atualizar();
        });
    acao(m_itens, QStringLiteral("Exportar p/ CSV"), p, [csv] { csv(false); });

    resize(1240, 640);
    // First fill of the boxes; the constructor only created them empty.
    atualizar();
}

// Fills each column's three boxes from a fresh read of the totals.
void TfrmCalculo::atualizar()
{
    const QVector<TotalCalculo> totais = totaisDaCapa(m_dm);
    // Bounded by both sizes. If the list is longer than at construction, the extra totals have no
    // boxes and are skipped; if it is shorter, the trailing boxes keep their previous text.
    for (int i = 0; i < totais.size() && i < m_capa.size(); ++i) {
        m_capa[i]->setText(totais[i].capaTexto);
        m_soma[i]->setText(totais[i].somaTexto);
        m_diferenca[i]->setText(totais[i].diferencaTexto);
        // Only totals flagged `colorida` touch the palette: blue text when zero() holds, red
        // otherwise. Other difference boxes keep whatever palette they already had.
        if (totais[i].colorida) {
            QPalette cores = m_diferenca[i]->palette();
            cores.setColor(QPalette::Text, totais[i].zero() ? QColor(Qt::blue) : QColor(Qt::red));
            m_diferenca[i]->setPalette(cores);
        }
    }
}

void abrirCalculo(Shell &shell, TDM &dm)
{
    // The shell and data module are passed on to AbrirJanela together with the window slot and the
    // title "Calculo".
    AbrirJanela(frmCalculo, QStringLiteral("Calculo"), shell, dm);
}

} // namespace vestra::re
