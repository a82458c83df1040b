/*
 * Builds the RE register windows: a shared base lays out a record bar, a scrolling form with one
 * bound edit per column and a grid over one cached view, and two subclasses choose the view and
 * the grid columns. TfrmProdutos shows the whole product view; TfrmPadrao_RE puts a client combo
 * on top, reopens its view with that client as a parameter whenever the choice changes and writes
 * the client into new rows. The view is held by reference and must outlive each window.
 */
#include "re/ui/TfrmCadastrosRe.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/Acao.h"
#include "app/ui/BarraRegistro.h"
#include "app/ui/Campos.h"
#include "app/ui/Grade.h"
#include "platform/db/CachedView.h"
#include "re/core/VisoesRe.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

namespace vestra {

using namespace Qt::StringLiterals;
using State = db::CachedView::State;

namespace {

// Long texts get a box of a few lines.
constexpr int kTamanhoMemo = 255;

// Creation and change stamps get no edit.
bool carimbo(const QString &campo)
{
    return campo == u"CRIACAO"_s || campo == u"ALTERACAO"_s;
}

} // namespace

// Stores references only; the view, shell and data module must outlive the dialog, and nothing is
// built until a subclass calls montar.
TfrmCadastroRe::TfrmCadastroRe(Shell &shell, TDM &dm, db::CachedView &visao, QWidget *parent)
    : QDialog(parent), m_shell(shell), m_dm(dm), m_visao(visao)
{
}

void TfrmCadastroRe::montar(QVBoxLayout *layout, const QString &registro, const QString &primeiro,
                            const QList<QPair<QString, QString>> &colunas)
{
    Prompts &prompts = m_shell.prompts();
    m_barra = new BarraRegistro(m_visao, prompts, this);
    m_barra->setObjectName(u"barraRegistro"_s);
    m_barra->protegerJanela(this);
    using E = BarraRegistro::Estilo;
    m_barra->adicionar(AcaoRegistro::Primeiro, "btnPrimeiro", u"Primeiro registro"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Anterior, "btnAnterior", u"Registro anterior"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Proximo, "btnProximo", u"Próximo registro"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Ultimo, "btnUltimo", u"Último registro"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Inserir, "btnInserir", u"Inserir"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Editar, "btnEditar", u"Editar"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Salvar, "btnSalvar", u"Salvar"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Cancelar, "btnCancelar", u"Cancelar"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Excluir, "btnDeletar", u"Deletar"_s, E::Ferramenta);
    layout->addWidget(m_barra);

    // One edit per stored column, in the table's order, beside the grid.
    auto *corpo = new QHBoxLayout;
    auto *campos = new QWidget;
    auto *form = new QFormLayout(campos);
    // Edits start at column primeiro and stay on after it: with EXPORTADOR, every column listed
    // before it is left out, and if no column has that name no edit is built.
    bool mostrar = primeiro.isEmpty();
    for (const db::FieldDef &f : m_visao.fields()) {
        mostrar = mostrar || f.name == primeiro;
        // Columns that are not stored, the stamps and the key field get no edit.
        if (!mostrar || !f.isStored() || carimbo(f.name) || f.name == m_visao.keyField())
            continue;
        QWidget *w = nullptr;
        if (f.type == db::FieldType::Date) {
            w = criarCampoData(campos, u"db"_s + f.name, m_visao, f.name, prompts);
        } else if (f.type == db::FieldType::Text && f.size > kTamanhoMemo) {
            auto *e = new QPlainTextEdit(campos);
            e->setObjectName(u"db"_s + f.name);
            e->setTabChangesFocus(true);
            e->setFixedHeight(e->fontMetrics().lineSpacing() * 3 + 12);
            ligarCampo(e, m_visao, f.name, prompts);
            w = e;
        } else {
            auto *e = new QLineEdit(campos);
            e->setObjectName(u"db"_s + f.name);
            // Length is capped only for text with a positive size.
            if (f.type == db::FieldType::Text && f.size > 0)
                e->setMaxLength(f.size);
            ligarCampo(e, m_visao, f.name, prompts);
            w = e;
        }
        auto *rotulo = new QLabel(legendaColuna(f.name), campos);
        // The buddy lets a label mnemonic move focus to the edit.
        rotulo->setBuddy(w);
        form->addRow(rotulo, w);
    }
    auto *rolagem = new QScrollArea(this);
    rolagem->setObjectName(u"sbCampos"_s);
    rolagem->setWidget(campos);
    rolagem->setWidgetResizable(true);
    rolagem->setMinimumWidth(430);
    corpo->addWidget(rolagem);

    // The grid takes stretch 1, so it grows while the form keeps at least 430 pixels.
    auto *grade = new QTableView(this);
    grade->setObjectName(u"dbgTabela"_s);
    ligarGrade(grade, m_visao, &prompts);
    mostrarColunas(grade, colunas);
    corpo->addWidget(grade, 1);
    layout->addLayout(corpo, 1);

    // Rights are applied after every button exists, using the register name.
    m_barra->aplicarDireitos(m_shell, registro);
    resize(1100, 620);
}

TfrmProdutos::TfrmProdutos(Shell &shell, TDM &dm, QWidget *parent)
    : TfrmCadastroRe(shell, dm, *visoesRe(dm).cdsProdutos, parent)
{
    setObjectName(u"TfrmProdutos"_s);
    // The product view is opened here once and reused if it is already open.
    if (!m_visao.isOpen())
        m_visao.open();
    auto *layout = new QVBoxLayout(this);
    montar(layout, u"PRODUTOS"_s, {},
           {{u"COD_PRODUTOS"_s, u"Código"_s},
            {u"PRODUTO"_s, u"Produto"_s},
            {u"DESCRICAO"_s, u"Descrição"_s},
            {u"NCM"_s, u"NCM"_s},
            {u"PT_VALOR_CV"_s, u"Valor CV"_s},
            {u"PT_VALOR_LE"_s, u"Valor LE"_s},
            {u"ME_COM_VALOR_CV"_s, u"Unit. CV (UMC)"_s},
            {u"PL_VALOR_CV"_s, u"CV por kg"_s}});
}

TfrmPadrao_RE::TfrmPadrao_RE(Shell &shell, TDM &dm, QWidget *parent)
    : TfrmCadastroRe(shell, dm, *visoesRe(dm).cdsPadrao_RE_Capa, parent)
{
    setObjectName(u"TfrmPadrao_RE"_s);
    // Its view is not opened here; escolherCliente opens it with the client parameter.
    auto *layout = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    auto *rotulo = new QLabel(u"Cliente:"_s, this);
    m_cliente = new QComboBox(this);
    m_cliente->setObjectName(u"cbCliente"_s);
    rotulo->setBuddy(m_cliente);
    db::CachedView &clientes = *dm.cdsClientes;
    if (!clientes.isOpen())
        clientes.open();
    const int codigo = clientes.fieldIndex(u"CODIGO"_s);
    const int nome = clientes.fieldIndex(u"NOME"_s);
    for (const db::RowPtr &r : clientes.allRows())
        m_cliente->addItem(clientes.rowValue(*r, nome).toString(), clientes.rowValue(*r, codigo));
    topo->addWidget(rotulo);
    topo->addWidget(m_cliente, 1);
    layout->addLayout(topo);
    montar(layout, u"PADRAO_RE_CAPA"_s, u"EXPORTADOR"_s,
           {{u"COD_PADRAO_RE_CAPA"_s, u"Código"_s},
            {u"REFERENCIA"_s, u"Referência"_s},
            {u"EXP_EXPORTADOR"_s, u"Exportador"_s},
            {u"IMP_NOME"_s, u"Importador"_s},
            {u"PAIS_DESC"_s, u"País"_s}});

    // A new template belongs to the client on screen.
    m_barra->habilitarSe(AcaoRegistro::Inserir, [this] { return m_cliente->currentIndex() >= 0; });
    // Insert appends a row and immediately sets CLIENTE from the combo's current data.
    m_barra->aoAcionar(AcaoRegistro::Inserir, [this] {
        m_visao.append();
        m_visao.setValue(u"CLIENTE"_s, m_cliente->currentData());
    });
    // Index -1 (an emptied combo) is ignored; the reload runs through executarAcao with the
    // shell's prompts.
    connect(m_cliente, &QComboBox::currentIndexChanged, this, [this, &shell](int i) {
        if (i >= 0)
            executarAcao(shell.prompts(), [this, i] { escolherCliente(m_cliente->itemData(i).toInt()); });
    });
    // With no clients, nothing is loaded here.
    if (m_cliente->count() > 0)
        escolherCliente(m_cliente->itemData(0).toInt());
}

void TfrmPadrao_RE::escolherCliente(int cliente)
{
    // If the client is listed but not current, only the combo changes; the signal calls back with
    // the same code, which is now current, so the second pass reloads. A code missing from the
    // combo is loaded without moving the combo.
    const int i = m_cliente->findData(cliente);
    if (i >= 0 && i != m_cliente->currentIndex()) {
        m_cliente->setCurrentIndex(i); // comes back here through the signal
        return;
    }
    if (m_visao.isOpen() && !m_visao.close())
        return; // the user stays with the pending changes
    // Old parameters are cleared first, so only NUM_CLIENTE filters the reopened view.
    m_visao.clearParams();
    m_visao.setParam(u"NUM_CLIENTE"_s, cliente);
    m_visao.open();
}

} // namespace vestra
