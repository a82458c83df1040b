/*
 * Builds the drawback register window: an upper frame with entries for a drawback line above a
 * grid of lines, and a lower frame with entries for an invoice above a grid of invoices. Two lists
 * pair a view column with its entry (m_linha, m_nota). ler turns a list into a column-to-text map
 * for ControladorDrawback, escrever fills the entries from such a map, and limpar empties them.
 * Saving, altering and deleting are all the controller's work; the window only moves text between
 * entries and controller and refits grid columns. On the first show it asks the controller for an
 * integral drawback to prefill the line entries. abrirDrawback refuses when no cover is loaded.
 */
#include "re/ui/TfrmDrawback.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/AbrirJanela.h"
#include "app/ui/Acao.h"
#include "app/ui/Grade.h"
#include "platform/db/CachedView.h"
#include "platform/prompts/Prompts.h"
#include "re/core/VisoesRe.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace vestra::re {

namespace {

// Window slot that abrirDrawback passes to AbrirJanela; it starts null.
TfrmDrawback *frmDrawback = nullptr;

// A row of captioned entries with the save button at its end.
QToolButton *linhaDeEntradas(QGroupBox *grupo, QGridLayout *l, const QList<std::pair<QString, QLineEdit *>> &entradas,
                             const QString &nomeBotao)
{
    // Captions go in row 0 and entries in row 1, one grid column per entry in list order, and the
    // save button takes row 1 after the last entry. The seven line entries fill columns 0 to 6, so
    // the button lands in column 7.
    int coluna = 0;
    for (const auto &[legenda, entrada] : entradas) {
        auto *rotulo = new QLabel(legenda, grupo);
        // Each caption is tied to its entry as the entry's buddy label.
        rotulo->setBuddy(entrada);
        l->addWidget(rotulo, 0, coluna);
        l->addWidget(entrada, 1, coluna);
        ++coluna;
    }
    auto *salvar = new QToolButton(grupo);
    salvar->setObjectName(nomeBotao);
    salvar->setText(QStringLiteral("Salvar"));
    salvar->setToolTip(QStringLiteral("Salvar"));
    salvar->setIcon(salvar->style()->standardIcon(QStyle::SP_DialogSaveButton));
    // The button shows only the standard save icon; "Salvar" stays as its text and tooltip.
    salvar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    l->addWidget(salvar, 1, coluna);
    return salvar;
}

// The entry has no parent layout yet; linhaDeEntradas places it later.
QLineEdit *entrada(QWidget *pai, const char *nome)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    return e;
}

// Same binding as the Calculo grids, but without a frame: the caller puts the grid into its own
// group's layout.
QTableView *grade(QWidget *pai, const char *nome, db::CachedView &visao, Prompts &prompts,
                  const QList<QPair<QString, QString>> &colunas)
{
    auto *g = new QTableView(pai);
    g->setObjectName(QString::fromLatin1(nome));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ligarGrade(g, visao, &prompts);
    mostrarColunas(g, colunas);
    g->setContextMenuPolicy(Qt::ActionsContextMenu);
    return g;
}

// The object name lets the action be found by name. Parenting and adding the action to the grid
// puts it in the grid's context menu.
void acao(QTableView *g, const char *nome, const QString &texto, Prompts &p, std::function<void()> fazer)
{
    auto *a = new QAction(texto, g);
    a->setObjectName(QString::fromLatin1(nome));
    g->addAction(a);
    conectar(a, p, std::move(fazer));
}

} // namespace

// m_controlador is declared after m_shell and m_dm, so it is built before the body runs. The body
// needs that, because the grids bind to its linha() and nota() views.
TfrmDrawback::TfrmDrawback(Shell &shell, TDM &dm, QWidget *parent)
    : QDialog(parent), m_shell(shell), m_dm(dm), m_controlador(dm, shell.prompts())
{
    setObjectName(QStringLiteral("TfrmDrawback"));
    Prompts &p = shell.prompts();
    auto *layout = new QVBoxLayout(this);

    auto *drawback = new QGroupBox(QStringLiteral(" DRAWBACK "), this);
    drawback->setObjectName(QStringLiteral("gbDrawback"));
    auto *l = new QVBoxLayout(drawback);
    auto *entradas = new QGridLayout;
    QLineEdit *cnpj = entrada(drawback, "edtCNPJ");
    QLineEdit *ncm = entrada(drawback, "edtNCM");
    QLineEdit *ato = entrada(drawback, "edtAtoConcessorio");
    QLineEdit *item = entrada(drawback, "edtItem");
    QLineEdit *comCobertura = entrada(drawback, "edtValorComCobertura");
    QLineEdit *semCobertura = entrada(drawback, "edtValorSemCobertura");
    QLineEdit *quantidade = entrada(drawback, "edtQuantidade");
    // The item number of an ato is short, so its entry is capped at 50 pixels.
    item->setMaximumWidth(50);
    // Pairs each view column with its entry in the same order as the on-screen row. ler, escrever
    // and limpar go only through this list, so an entry missing here is never read, written or
    // cleared.
    m_linha = {{QStringLiteral("CNPJ"), cnpj},
               {QStringLiteral("NCM"), ncm},
               {QStringLiteral("ATO_CONCESSORIO"), ato},
               {QStringLiteral("ITEM_ATO_CONCESSORIO"), item},
               {QStringLiteral("VALOR_RE_COM_COBERTURA"), comCobertura},
               {QStringLiteral("VALOR_RE_SEM_COBERTURA"), semCobertura},
               {QStringLiteral("QUANTIDADE"), quantidade}};
    // These are the visible captions. They differ from the column names in m_linha, which is why
    // the list is given twice.
    QToolButton *salvarLinha = linhaDeEntradas(drawback, entradas,
                                               {{QStringLiteral("CNPJ"), cnpj},
                                                {QStringLiteral("NCM"), ncm},
                                                {QStringLiteral("Ato Concessório"), ato},
                                                {QStringLiteral("Item"), item},
                                                {QStringLiteral("Valor C/ Cob. Cambial"), comCobertura},
                                                {QStringLiteral("Valor S/ Cob. Cambial"), semCobertura},
                                                {QStringLiteral("Quantidade"), quantidade}},
                                               QStringLiteral("btnSalvarDrawback"));
    l->addLayout(entradas);
    // The grid's columns use the same names as m_linha, so an altered line maps back onto the
    // entries column by column.
    m_gradeLinhas = grade(drawback, "dbgDrawback", m_controlador.linha(), p,
                          {{QStringLiteral("CNPJ"), QStringLiteral("CNPJ")},
                           {QStringLiteral("NCM"), QStringLiteral("NCM")},
                           {QStringLiteral("ATO_CONCESSORIO"), QStringLiteral("Ato Concessorio")},
                           {QStringLiteral("ITEM_ATO_CONCESSORIO"), QStringLiteral("Item")},
                           {QStringLiteral("VALOR_RE_COM_COBERTURA"), QStringLiteral("Valor C/ Cobertura")},
                           {QStringLiteral("VALOR_RE_SEM_COBERTURA"), QStringLiteral("Valor S/ Cobertura")},
                           {QStringLiteral("QUANTIDADE"), QStringLiteral("Quantidade")}});
    // Stretch 1 lets the grid, not the entry row, take the frame's spare height.
    l->addWidget(m_gradeLinhas, 1);
    layout->addWidget(drawback, 1);

    auto *notas = new QGroupBox(QStringLiteral("Drawback - Notas Fiscais "), this);
    notas->setObjectName(QStringLiteral("gbNotas"));
    auto *ln = new QVBoxLayout(notas);
    auto *entradasNota = new QGridLayout;
    QLineEdit *numero = entrada(notas, "edtNumero");
    QLineEdit *data = entrada(notas, "edtData");
    QLineEdit *qtde = entrada(notas, "edtQtde");
    QLineEdit *valor = entrada(notas, "edtValor");
    m_nota = {{QStringLiteral("NUMERO"), numero},
              {QStringLiteral("DATA"), data},
              {QStringLiteral("QUANTIDADE"), qtde},
              {QStringLiteral("VALOR"), valor}};
    // Same construction as the line entries: captions in row 0, entries in row 1, save button
    // after the last entry.
    QToolButton *salvarNota = linhaDeEntradas(notas, entradasNota,
                                              {{QStringLiteral("Número"), numero},
                                               {QStringLiteral("Data"), data},
                                               {QStringLiteral("Qtde"), qtde},
                                               {QStringLiteral("Valor"), valor}},
                                              QStringLiteral("btnSalvarNota"));
    // Only column 0, the invoice number, gets a stretch factor, so it takes the spare width of the
    // row.
    entradasNota->setColumnStretch(0, 3);
    ln->addLayout(entradasNota);
    m_gradeNotas = grade(notas, "dbgNotas", m_controlador.nota(), p,
                         {{QStringLiteral("NUMERO"), QStringLiteral("Número")},
                          {QStringLiteral("DATA"), QStringLiteral("Data")},
                          {QStringLiteral("QUANTIDADE"), QStringLiteral("Quantidade")},
                          {QStringLiteral("VALOR"), QStringLiteral("Valor")}});
    ln->addWidget(m_gradeNotas, 1);
    layout->addWidget(notas, 1);

    // `this->` is needed because the local `salvarLinha` button shadows the member function of the
    // same name; the same holds for salvarNota.
    conectar(salvarLinha, p, [this] { this->salvarLinha(); });
    conectar(salvarNota, p, [this] { this->salvarNota(); });
    // The controller returns the current line as a column map, or nothing. Only when it returns a
    // map are the entries filled from it and focus moved to CNPJ, ready for editing and saving
    // again.
    acao(m_gradeLinhas, "mnuAlterarDrawback", QStringLiteral("&Alterar"), p, [this, cnpj] {
        if (const auto e = m_controlador.alterarLinha()) {
            escrever(m_linha, *e);
            cnpj->setFocus();
        }
    });
    // Deletion is entirely the controller's; the entries keep whatever they hold.
    acao(m_gradeLinhas, "mnuExcluirDrawback", QStringLiteral("&Excluir"), p, [this] { m_controlador.excluirLinha(); });
    // The invoice counterpart of Alterar: fills the invoice entries and focuses the number.
    acao(m_gradeNotas, "mnuAlterarNota", QStringLiteral("&Alterar"), p, [this, numero] {
        if (const auto e = m_controlador.alterarNota()) {
            escrever(m_nota, *e);
            numero->setFocus();
        }
    });
    acao(m_gradeNotas, "mnuExcluirNota", QStringLiteral("&Excluir"), p, [this] { m_controlador.excluirNota(); });
    resize(980, 560);
}

// The base handler runs first. Without the m_mostrada guard, showing the window again after a hide
// would prefill the line entries again and overwrite what was typed.
void TfrmDrawback::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    if (m_mostrada)
        return;
    m_mostrada = true;
    // The prefill runs through executarAcao with the prompts. When drawbackIntegral returns
    // nothing, the entries stay empty and focus is left where it is.
    executarAcao(m_shell.prompts(), [this] {
        if (const auto e = m_controlador.drawbackIntegral()) {
            escrever(m_linha, *e);
            // Focus goes to the ato concessório entry rather than to CNPJ; the entry is found by
            // the object name given in the constructor.
            findChild<QLineEdit *>(QStringLiteral("edtAtoConcessorio"))->setFocus();
        }
    });
}

// Builds a map of column to the entry's current text. An empty entry still contributes its column,
// with empty text.
ControladorDrawback::Entradas TfrmDrawback::ler(const Entradas &entradas)
{
    ControladorDrawback::Entradas e;
    for (const auto &[coluna, campo] : entradas)
        e.insert(coluna, campo->text());
    return e;
}

// Each entry takes the value stored under its column in `valores`.
void TfrmDrawback::escrever(const Entradas &entradas, const ControladorDrawback::Entradas &valores)
{
    for (const auto &[coluna, campo] : entradas)
        campo->setText(valores.value(coluna));
}

void TfrmDrawback::limpar(const Entradas &entradas)
{
    for (const auto &[coluna, campo] : entradas)
        campo->clear();
}

// Only the Limpar outcome clears the entries. Any other outcome leaves the typed text in place for
// correction.
void TfrmDrawback::salvarLinha()
{
    const auto g = m_controlador.salvarLinha(ler(m_linha));
    if (g == ControladorDrawback::Gravacao::Limpar)
        limpar(m_linha);
    // The first line of an empty grid: its columns take the width of the values.
    ajustarColunas(m_gradeLinhas);
}

void TfrmDrawback::salvarNota()
{
    if (m_controlador.salvarNota(ler(m_nota)) == ControladorDrawback::Gravacao::Limpar)
        limpar(m_nota);
    // Runs after every save, whatever the outcome, as on the line side.
    ajustarColunas(m_gradeNotas);
}

void abrirDrawback(Shell &shell, TDM &dm)
{
    // The register belongs to a cover: none on screen, nothing to edit.
    const db::CachedView &capa = *visoesRe(dm).cdsProcesso_Capa;
    // A closed view and an open but empty one are both treated as "no cover".
    if (!capa.isOpen() || capa.isEmpty()) {
        shell.prompts().mensagem(Icone::Aviso, QStringLiteral("Atenção"),
                                 QStringLiteral("Dados da capa não informado. Informe primeiramente os dados na capa."));
        // Returning before AbrirJanela means no drawback window is created in that case.
        return;
    }
    AbrirJanela(frmDrawback, QStringLiteral("Drawback"), shell, dm);
}

} // namespace vestra::re
