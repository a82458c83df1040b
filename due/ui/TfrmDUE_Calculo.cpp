/*
 * Builds the "Soma" totals window: one column of boxes per entry of colunasSoma(), with the header
 * total on top, the per-item grid in the middle and each column's sum and difference below.
 * atualizar() fills every box from somarItens() by index, so box i in m_capa, m_soma and
 * m_diferenca, grid column i+1 and line i of the sums all describe the same column. The grid's
 * context-menu actions change the current item or export a CSV, and every change is followed by
 * atualizar(). m_semFiltro is held for the whole life of the window and released by the defaulted
 * destructor.
 */
#include "due/ui/TfrmDUE_Calculo.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/AbrirJanela.h"
#include "app/ui/Acao.h"
#include "app/ui/Grade.h"
#include "due/core/PercursoItens.h"
#include "due/core/SomaDue.h"
#include "due/core/VisoesDue.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace vestra::due {

namespace {

// The single window slot handed to AbrirJanela, shared by every call to abrirSomaDue.
TfrmDUE_Calculo *frmDUE_Calculo = nullptr;

// A read-only, right-aligned box in a frame captioned `legenda`.
QLineEdit *caixa(QWidget *pai, QGridLayout *grade, int linha, int coluna, const QString &legenda, const QString &nome)
{
    auto *quadro = new QGroupBox(legenda, pai);
    auto *l = new QVBoxLayout(quadro);
    l->setContentsMargins(4, 2, 4, 4);
    auto *e = new QLineEdit(quadro);
    e->setObjectName(nome);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    // Display only: read-only and unfocusable, so Tab skips the box and the user cannot select or
    // type into it.
    e->setFocusPolicy(Qt::NoFocus);
    l->addWidget(e);
    grade->addWidget(quadro, linha, coluna);
    return e;
}

} // namespace

TfrmDUE_Calculo::TfrmDUE_Calculo(Shell &shell, TDM &dm, QWidget *parent)
    : QDialog(parent), m_shell(shell), m_dm(dm),
      m_semFiltro(std::make_unique<percurso::SemFiltro>(*visoesDue(dm).cdsProcesso_DUE_Item))
{
    setObjectName(QStringLiteral("TfrmDUE_Calculo"));
    auto *layout = new QVBoxLayout(this);
    const QVector<ColunaSoma> &colunas = colunasSoma();

    auto *topo = new QGridLayout;
    for (int i = 0; i < colunas.size(); ++i)
        m_capa << caixa(this, topo, 0, i, colunas[i].legendaCapa, QStringLiteral("edtCapa_") + colunas[i].totalCapa);
    layout->addLayout(topo);

    auto *quadroGrade = new QGroupBox(QStringLiteral(" Valores por item"), this);
    auto *lg = new QVBoxLayout(quadroGrade);
    m_grade = new QTableView(quadroGrade);
    m_grade->setObjectName(QStringLiteral("dbgItens"));
    m_grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ligarGrade(m_grade, *visoesDue(dm).cdsProcesso_DUE_Item, &shell.prompts());
    // The item code comes first and the summed columns follow in colunasSoma() order.
    QList<QPair<QString, QString>> mostradas{{QStringLiteral("COD_DUE_ITEM"), QStringLiteral("Item")}};
    for (const ColunaSoma &c : colunas)
        mostradas.append({c.coluna, c.legendaGrade});
    mostrarColunas(m_grade, mostradas);
    lg->addWidget(m_grade);
    layout->addWidget(quadroGrade, 1);

    auto *baixo = new QGridLayout;
    for (int i = 0; i < colunas.size(); ++i) {
        m_soma << caixa(this, baixo, 0, i, colunas[i].legendaSoma, QStringLiteral("edtSoma_") + colunas[i].coluna);
        m_diferenca << caixa(this, baixo, 1, i, QStringLiteral(" Diferença "),
                             QStringLiteral("edtDiferenca_") + colunas[i].coluna);
    }
    layout->addLayout(baixo);

    Prompts &p = shell.prompts();
    // With ActionsContextMenu, the actions added to the grid below are exactly its right-click
    // menu.
    m_grade->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const AlteracaoSoma &a : alteracoesSoma()) {
        auto *acao = new QAction(a.legenda, m_grade);
        m_grade->addAction(acao);
        conectar(acao, p, [this, &a] {
            alterarValorItem(m_dm, m_shell.prompts(), a);
            // Recomputed at once so the sums and the blue or red differences reflect the altered
            // item.
            atualizar();
        });
    }
    auto *csv = new QAction(QStringLiteral("Exportar p/ CSV"), m_grade);
    m_grade->addAction(csv);
    conectar(csv, p, [this] { exportarCsv(); });

    resize(1180, 560);
    atualizar();
}

TfrmDUE_Calculo::~TfrmDUE_Calculo() = default;

void TfrmDUE_Calculo::atualizar()
{
    const QVector<LinhaSoma> linhas = somarItens(m_dm);
    for (int i = 0; i < linhas.size(); ++i) {
        m_capa[i]->setText(linhas[i].textoCapa);
        m_soma[i]->setText(linhas[i].textoSoma);
        m_diferenca[i]->setText(linhas[i].textoDiferenca);
        QPalette cores = m_diferenca[i]->palette();
        // Blue marks a difference the sums report as zero (zerada); any other difference is red.
        cores.setColor(QPalette::Text, linhas[i].zerada ? QColor(Qt::blue) : QColor(Qt::red));
        m_diferenca[i]->setPalette(cores);
    }
    // When the item view has rows but currentRow() yields nothing, first() puts the cursor on the
    // first item.
    if (!visoesDue(m_dm).cdsProcesso_DUE_Item->isEmpty() && !visoesDue(m_dm).cdsProcesso_DUE_Item->currentRow())
        visoesDue(m_dm).cdsProcesso_DUE_Item->first();
}

void TfrmDUE_Calculo::exportarCsv()
{
    const std::optional<QString> arquivo = exportarCsvSoma(m_dm, m_shell.prompts(), m_shell.relogio());
    // An empty optional means no file was written; otherwise the file opens in the desktop's
    // default handler.
    if (arquivo)
        QDesktopServices::openUrl(QUrl::fromLocalFile(*arquivo));
}

void abrirSomaDue(Shell &shell, TDM &dm)
{
    AbrirJanela(frmDUE_Calculo, QStringLiteral("Soma"), shell, dm);
}

} // namespace vestra::due
