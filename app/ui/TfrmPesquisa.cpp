/*
 * Builds a search dialog over a cached view that the data module prepares. A radio button for each
 * leading grid column picks the field, the text in the line edit filters that field with a
 * contains filter, and the grid shows the matching rows. Pesquisar prepares the view, checks that
 * the result column exists, opens the view and shows the window through AbrirJanelaComResultado.
 * It then reads the result column from the view, but only if the window flagged a choice. The
 * window and Pesquisar share the same view, so the row that is current when the window closes
 * decides the text returned.
 */
#include "app/ui/TfrmPesquisa.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/AbrirJanela.h"
#include "app/ui/Acao.h"
#include "app/ui/Grade.h"
#include "platform/db/CachedView.h"
#include "platform/db/ViewModel.h"

#include <QAction>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include <stdexcept>

namespace vestra {

namespace {
// Window variable that Pesquisar hands to AbrirJanelaComResultado for every search.
TfrmPesquisa *frmPesquisa = nullptr;
}

TfrmPesquisa::TfrmPesquisa(Shell &shell, db::CachedView &cdsPesquisa, int colunasPesquisa, QWidget *parent)
    : QDialog(parent), m_shell(shell), m_visao(cdsPesquisa), m_colunas(colunasPesquisa)
{
    setObjectName(QStringLiteral("frmPesquisa"));
    resize(640, 420);
    auto *layout = new QVBoxLayout(this);

    auto *grupo = new QGroupBox(QStringLiteral(" Pesquisar por "), this);
    grupo->setObjectName(QStringLiteral("rgPesquisar"));
    auto *opcoesLayout = new QGridLayout(grupo);
    m_opcoes = new QButtonGroup(this);
    layout->addWidget(grupo);

    auto *linha = new QHBoxLayout;
    m_filtro = new QLineEdit(this);
    m_filtro->setObjectName(QStringLiteral("edtFiltro"));
    auto *botao = new QPushButton(QStringLiteral("Pesquisar"), this);
    botao->setObjectName(QStringLiteral("cmdPesquisar"));
    botao->setAutoDefault(false);
    linha->addWidget(m_filtro, 1);
    linha->addWidget(botao);
    layout->addLayout(linha);

    m_grade = new QTableView(this);
    m_grade->setObjectName(QStringLiteral("dbgPesquisa"));
    // The grid has to be bound to the view before the radio loop below, because the captions are
    // read from the grid's model headers.
    ligarGrade(m_grade, m_visao);
    m_grade->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *completa = new QAction(QStringLiteral("Mostrar mensagem completa"), m_grade);
    completa->setObjectName(QStringLiteral("MostrarMensagemCompleta1"));
    m_grade->addAction(completa);
    m_grade->installEventFilter(this);
    layout->addWidget(m_grade, 1);

    // The radio group: the captions of the grid's first n columns, side by side.
    auto *modelo = m_grade->model();
    // The button count is capped by the model's columns. For example, colunasPesquisa 5 over a
    // 3-column view gives 3 buttons with ids 0 to 2. The id of each button is its column index,
    // and filtrar uses that id to index fields().
    const int n = qMin(m_colunas, modelo->columnCount());
    for (int i = 0; i < n; ++i) {
        auto *opcao = new QRadioButton(modelo->headerData(i, Qt::Horizontal).toString(), grupo);
        opcao->setObjectName(QStringLiteral("rgPesquisar_%1").arg(i));
        m_opcoes->addButton(opcao, i);
        opcoesLayout->addWidget(opcao, 0, i);
    }
    // Checking the first option means checkedId is -1 only when there are no columns, and in that
    // case filtrar returns at once.
    if (n > 0)
        m_opcoes->button(0)->setChecked(true);

    Prompts &p = m_shell.prompts();
    connect(m_filtro, &QLineEdit::textChanged, this, [this, &p] { executarAcao(p, [this] { filtrar(); }); });
    // The filter follows every keystroke: Return there picks the row the
    // grid shows as current, and the arrow keys move that row.
    m_filtro->installEventFilter(this);
    conectar(botao, p, [this] { filtrar(); });
    // Picking another column filters again at once with the text already typed.
    connect(m_opcoes, &QButtonGroup::idClicked, this, [this, &p] { executarAcao(p, [this] { filtrar(); }); });
    connect(m_grade, &QTableView::doubleClicked, this, [this, &p] { executarAcao(p, [this] { escolher(); }); });
    conectar(completa, p, [this] { mostrarMensagemCompleta(); });
    m_filtro->setFocus();
}

void TfrmPesquisa::filtrar()
{
    const int coluna = m_opcoes->checkedId();
    if (coluna < 0)
        return;
    const QString campo = m_visao.fields().at(coluna).name;
    // The filter is cleared before a new one is set, so an emptied text leaves the view unfiltered
    // and showing every row.
    m_visao.clearFilter();
    if (!m_filtro->text().isEmpty())
        m_visao.setFilter(db::Filter::contains(campo, m_filtro->text()));
}

void TfrmPesquisa::escolher()
{
    // When the filter matches nothing, Return and double-click leave the window open and set no
    // choice.
    if (m_visao.recordCount() == 0)
        return;
    // The flag is set only on this path. Closing the window any other way leaves escolhido()
    // false, and Pesquisar then returns empty text.
    m_escolhido = true;
    accept();
}

void TfrmPesquisa::mostrarMensagemCompleta()
{
    if (m_visao.recordCount() == 0)
        return;
    QStringList linhas;
    // Builds one "name: value" line for each of the first m_colunas fields of the current row;
    // with m_colunas 2 the message has two lines.
    const int n = qMin(m_colunas, int(m_visao.fields().size()));
    for (int i = 0; i < n; ++i) {
        const QString campo = m_visao.fields().at(i).name;
        linhas << campo + QStringLiteral(": ") + m_visao.text(campo);
    }
    m_shell.prompts().informar(linhas.join(QLatin1Char('\n')));
}

bool TfrmPesquisa::eventFilter(QObject *o, QEvent *e)
{
    // Return or Enter in the filter chooses a row. Up, Down, PageUp and PageDown are sent to the
    // grid and consumed, so the caret stays in the filter while the grid's current row moves. Any
    // other key falls through and edits the text.
    if (o == m_filtro && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            executarAcao(m_shell.prompts(), [this] { escolher(); });
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            QCoreApplication::sendEvent(m_grade, k);
            return true;
        default:
            break;
        }
    }
    // Return in the grid also chooses the current row, and the key is consumed so it goes no
    // further.
    if (o == m_grade && e->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(e)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            executarAcao(m_shell.prompts(), [this] { escolher(); });
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

QString Pesquisar(Shell &shell, const PedidoPesquisa &pedido)
{
    // A search needs the data module; without one a logic_error is thrown before any window opens.
    TDM *dm = shell.dm();
    if (!dm)
        throw std::logic_error("Pesquisa sem o módulo de dados");
    db::CachedView *v = dm->prepararPesquisa(pedido);
    // The result name is trimmed and uppercased before lookup, so " codigo " is looked up and read
    // as "CODIGO". The error message quotes the name as it was given.
    const QString campoResultado = pedido.resultado.trimmed().toUpper();
    if (v->fieldIndex(campoResultado) < 0)
        throw std::invalid_argument(
            QStringLiteral("Coluna de resultado fora da pesquisa: %1").arg(pedido.resultado).toStdString());
    // The view is opened before the window is built, because the constructor reads its captions
    // from the grid's model.
    v->open();

    bool escolhido = false;
    // The callback copies the window's choice flag into the local escolhido.
    AbrirJanelaComResultado(frmPesquisa, QStringLiteral("Pesquisar"),
                            [&](TfrmPesquisa &j) { escolhido = j.escolhido(); }, shell, *v, pedido.colunasPesquisa);
    // Empty text is returned when nothing was chosen or when the view holds no rows at this point.
    if (!escolhido || v->recordCount() == 0)
        return {};
    return v->text(campoResultado);
}

Pesquisador pesquisadorDe(Shell &shell)
{
    // The shell is captured by reference, so it must outlive the returned Pesquisador.
    return [&shell](const PedidoPesquisa &p) { return Pesquisar(shell, p); };
}

} // namespace vestra
