/*
 * Builds the user-maintenance dialog over two TDM views. cdsConfigUsuarios holds the user rows,
 * with USUARIO, SENHA and the ACESSO_* flag columns. cdsUsuarioPermissao feeds the "Config Nova"
 * tab. The record bar's Inserir, Editar, Salvar, Cancelar and Excluir are routed to handlers that
 * act on the user view, while the small navigation row drives the permission view directly. The
 * password box is bound to no column: typing in it forces edit mode, and salvar hashes its text
 * into SENHA only when it is not empty. done cancels any pending edit on both views before
 * closing.
 */
#include "app/ui/TfrmConfiguracoesUsuarios.h"

#include "app/core/Senha.h"
#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/core/Usuarios.h"
#include "app/ui/Acao.h"
#include "app/ui/BarraRegistro.h"
#include "app/ui/Campos.h"
#include "app/ui/Grade.h"
#include "platform/db/CachedView.h"
#include "platform/db/ViewModel.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace vestra {

using State = db::CachedView::State;

// Built once on first call as a function-local static and returned by reference, so all callers
// share one list. The second item of each pair is a column of the user view and also the suffix of
// the check box's object name. The list has 37 entries; at row i % 12 and column i / 12, columns 0
// to 2 fill with 12 each and FollowUp (index 36) lands alone at row 0, column 3.
const QList<QPair<QString, QString>> &TfrmConfiguracoesUsuarios::caixasAcesso()
{
    static const QList<QPair<QString, QString>> c = {
        {QStringLiteral("Tabela - Cliente"), QStringLiteral("ACESSO_TAB_CLIENTE")},
        {QStringLiteral("Tabela - Exportador"), QStringLiteral("ACESSO_TAB_EXPORTADOR")},
        {QStringLiteral("Tabela - Importador"), QStringLiteral("ACESSO_TAB_IMPORTADOR")},
        {QStringLiteral("Tabela - Fabricante"), QStringLiteral("ACESSO_TAB_FABRICANTE")},
        {QStringLiteral("Tabela - Produtos"), QStringLiteral("ACESSO_TAB_PRODUTOS")},
        {QStringLiteral("Tabela - Sindicato"), QStringLiteral("ACESSO_TAB_SINDICATO")},
        {QStringLiteral("Tabela - Texto"), QStringLiteral("ACESSO_TAB_TEXTOS")},
        {QStringLiteral("Tabela - Despesas"), QStringLiteral("ACESSO_TAB_DESPESAS")},
        {QStringLiteral("Tabela - Despachante"), QStringLiteral("ACESSO_TAB_DESPACHANTE")},
        {QStringLiteral("Tabela - Veiculos"), QStringLiteral("ACESSO_TAB_VEICULO")},
        {QStringLiteral("Tabela - Enquadramento"), QStringLiteral("ACESSO_TAB_ENQUADRAMENTO")},
        {QStringLiteral("Tabela - Especie"), QStringLiteral("ACESSO_TAB_ESPECIE")},
        {QStringLiteral("Tabela - Estados"), QStringLiteral("ACESSO_TAB_ESTADO")},
        {QStringLiteral("Tabela - Doc. Instrutivos"), QStringLiteral("ACESSO_TAB_DOC_INSTRUTIVO")},
        {QStringLiteral("Tabela - Incoterm"), QStringLiteral("ACESSO_TAB_INCOTERMS")},
        {QStringLiteral("Tabela - Inst. de Negociação"), QStringLiteral("ACESSO_TAB_INST_NEGOCIACAO")},
        {QStringLiteral("Tabela - Via de Transportes"), QStringLiteral("ACESSO_TAB_VIA_TRANSPORTE")},
        {QStringLiteral("Tabela - Unid. Receita Federal"), QStringLiteral("ACESSO_TAB_UNID_RFB")},
        {QStringLiteral("Tabela - Unid. Medida Estatistica"), QStringLiteral("ACESSO_TAB_UNID_ESTATISTICA")},
        {QStringLiteral("Tabela - Situações Especiais"), QStringLiteral("ACESSO_TAB_SITUACAO_ESPECIAIS")},
        {QStringLiteral("Tabela - Paises"), QStringLiteral("ACESSO_TAB_PAISES")},
        {QStringLiteral("Tabela - Naladi"), QStringLiteral("ACESSO_TAB_NALADI")},
        {QStringLiteral("Tabela - NCM"), QStringLiteral("ACESSO_TAB_NCM")},
        {QStringLiteral("Tabela - Moeda"), QStringLiteral("ACESSO_TAB_MOEDA")},
        {QStringLiteral("Tabela - Modalidade de Transação"), QStringLiteral("ACESSO_TAB_MODALIDADE_TRANS")},
        {QStringLiteral("Movimentação - Processos"), QStringLiteral("ACESSO_MOV_PROCESSOS")},
        {QStringLiteral("Movimentação - Registro de Exportação"), QStringLiteral("ACESSO_MOV_RE")},
        {QStringLiteral("Movimentação - Declaração de Exportação"), QStringLiteral("ACESSO_MOV_DDE")},
        {QStringLiteral("Movimentação - Importar Clientes/Siscex"), QStringLiteral("ACESSO_MOV_IMP_SISCEX")},
        {QStringLiteral("Relatórios - Capa"), QStringLiteral("ACESSO_REL_CAPA")},
        {QStringLiteral("Relatórios - SDA"), QStringLiteral("ACESSO_REL_SDA")},
        {QStringLiteral("Ferramentas - Usuários"), QStringLiteral("ACESSO_FER_USUARIO")},
        {QStringLiteral("Ferramentas - Configurações"), QStringLiteral("ACESSO_FER_CONFIGURACAO")},
        {QStringLiteral("Relatórios - DE"), QStringLiteral("ACESSO_REL_DE")},
        {QStringLiteral("Relatórios - RE"), QStringLiteral("ACESSO_REL_RE")},
        {QStringLiteral("Relatórios - Numerário"), QStringLiteral("ACESSO_REL_NUMERARIO")},
        // Gates the follow-up menu: without its box no user made here could
        // ever be given it.
        {QStringLiteral("Movimentação - FollowUp"), QStringLiteral("ACESSO_MOV_FOLLOWUP")},
    };
    return c;
}

// autoDefault is off so that pressing Return in a line edit does not click this button. The button
// is parented to the dialog, so Qt deletes it along with the dialog.
QPushButton *TfrmConfiguracoesUsuarios::botao(const QString &nome, const QString &texto)
{
    auto *b = new QPushButton(texto, this);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    return b;
}

TfrmConfiguracoesUsuarios::TfrmConfiguracoesUsuarios(Shell &shell, TDM &dm, QWidget *parent)
    : QDialog(parent), m_shell(shell), m_dm(dm)
{
    setObjectName(QStringLiteral("frmConfiguracoesUsuarios"));
    resize(900, 620);
    Prompts &p = m_shell.prompts();
    // These are references, not copies: every edit in this dialog acts directly on TDM's own
    // views.
    db::CachedView &u = *m_dm.cdsConfigUsuarios;
    db::CachedView &perm = *m_dm.cdsUsuarioPermissao;

    auto *layout = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    m_grade = new QTableView(this);
    m_grade->setObjectName(QStringLiteral("dbgUsuarios"));
    ligarGrade(m_grade, u);
    // Only the names: the password and the flags have their own places.
    mostrarColunas(m_grade, {{QStringLiteral("CODIGO"), QStringLiteral("Código")},
                             {QStringLiteral("USUARIO"), QStringLiteral("Usuário")}});
    // With ActionsContextMenu, the two QActions added to the grid below become its right-click
    // menu.
    m_grade->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *total = new QAction(QStringLiteral("Acesso total"), m_grade);
    total->setObjectName(QStringLiteral("AcessoTotal1"));
    auto *duplicar = new QAction(QStringLiteral("Duplicar acesso"), m_grade);
    duplicar->setObjectName(QStringLiteral("DuplicarAcesso1"));
    m_grade->addAction(total);
    m_grade->addAction(duplicar);
    topo->addWidget(m_grade, 1);

    auto *form = new QFormLayout;
    m_usuario = new QLineEdit(this);
    m_usuario->setObjectName(QStringLiteral("edtUsuario"));
    ligarCampo(m_usuario, u, QStringLiteral("USUARIO"), p);
    m_senha = new QLineEdit(this);
    m_senha->setObjectName(QStringLiteral("edtSenha"));
    m_senha->setEchoMode(QLineEdit::Password);
    m_senha->setPlaceholderText(QStringLiteral("(nova senha)"));
    // The password box has no bound column, so typing alone would leave the record browsing, and
    // salvar returns early while browsing. garantirEdicao therefore switches the view to edit
    // mode. textEdited fires only on user typing, so the clear() calls elsewhere do not trigger
    // it.
    connect(m_senha, &QLineEdit::textEdited, this, [this, &p] { executarAcao(p, [this] { garantirEdicao(*m_dm.cdsConfigUsuarios); }); });
    form->addRow(QStringLiteral("Usuário"), m_usuario);
    form->addRow(QStringLiteral("Senha"), m_senha);
    topo->addLayout(form, 1);
    layout->addLayout(topo, 1);

    auto *botoes = new QHBoxLayout;
    m_barra = new BarraRegistro(u, p, this);
    m_inserir = m_barra->criar(AcaoRegistro::Inserir, "btnInserir", QStringLiteral("&Inserir"), this);
    m_editar = m_barra->criar(AcaoRegistro::Editar, "btnEditar", QStringLiteral("&Editar"), this);
    m_salvar = m_barra->criar(AcaoRegistro::Salvar, "btnSalvar", QStringLiteral("&Salvar"), this);
    m_cancelar = m_barra->criar(AcaoRegistro::Cancelar, "btnCancelar", QStringLiteral("&Cancelar"), this);
    m_excluir = m_barra->criar(AcaoRegistro::Excluir, "btnExcluir", QStringLiteral("&Excluir"), this);
    auto *primeiro = m_barra->criar(AcaoRegistro::Primeiro, "btnPrimeiro", QStringLiteral("&Primeiro"), this);
    auto *anterior = m_barra->criar(AcaoRegistro::Anterior, "btnAnterior", QStringLiteral("&Anterior"), this);
    auto *proximo = m_barra->criar(AcaoRegistro::Proximo, "btnProximo", QStringLiteral("P&roximo"), this);
    auto *ultimo = m_barra->criar(AcaoRegistro::Ultimo, "btnUltimo", QStringLiteral("&Ultimo"), this);
    // Sair is a plain button made by botao rather than the bar. It sits after the stretch, so it
    // appears at the right end of the row.
    auto *sair = botao(QStringLiteral("btnSair"), QStringLiteral("Sai&r"));
    for (QAbstractButton *b : {m_inserir, m_editar, m_salvar, m_cancelar, m_excluir, primeiro, anterior, proximo, ultimo})
        botoes->addWidget(b);
    botoes->addStretch();
    botoes->addWidget(sair);
    layout->addLayout(botoes);

    auto *paginas = new QTabWidget(this);
    paginas->setObjectName(QStringLiteral("pgcAcessos"));
    // "Config Nova": the per-register rights of the selected user.
    auto *nova = new QWidget(paginas);
    auto *novaLayout = new QHBoxLayout(nova);
    auto *permForm = new QFormLayout;
    // Each entry supplies an object name, a form label and a permission-view column. ligarCampo
    // binds the line edit to that column.
    const struct {
        const char *nome, *rotulo, *campo;
    } camposPerm[] = {{"edtTabela", "Tabela", "TABELA"},       {"edtConsultar", "Consultar", "CONSULTAR"},
                      {"edtInserirPerm", "Inserir", "INSERIR"}, {"edtEditarPerm", "Editar", "EDITAR"},
                      {"edtExcluirPerm", "Excluir", "EXCLUIR"}};
    for (const auto &c : camposPerm) {
        auto *e = new QLineEdit(nova);
        e->setObjectName(QString::fromLatin1(c.nome));
        ligarCampo(e, perm, QString::fromLatin1(c.campo), p);
        permForm->addRow(QString::fromLatin1(c.rotulo), e);
    }
    auto *navPerm = new QHBoxLayout;
    // The guards make the buttons inert when there is nothing to act on. "-" deletes only when a
    // row exists, and "✓" or "✗" post or cancel only when the view is not browsing.
    const struct {
        const char *nome, *texto;
        std::function<void(db::CachedView &)> acao;
    } nav[] = {
        {"navPrimeiro", "|<", [](db::CachedView &v) { v.first(); }},
        {"navAnterior", "<", [](db::CachedView &v) { v.prior(); }},
        {"navProximo", ">", [](db::CachedView &v) { v.next(); }},
        {"navUltimo", ">|", [](db::CachedView &v) { v.last(); }},
        {"navInserir", "+", [](db::CachedView &v) { v.append(); }},
        {"navExcluir", "-", [](db::CachedView &v) { if (v.recordCount() > 0) v.remove(); }},
        {"navSalvar", "✓", [](db::CachedView &v) { if (v.state() != State::Browsing) v.post(); }},
        {"navCancelar", "✗", [](db::CachedView &v) { if (v.state() != State::Browsing) v.cancel(); }},
    };
    for (const auto &n : nav) {
        auto *b = new QPushButton(QString::fromUtf8(n.texto), nova);
        b->setObjectName(QString::fromLatin1(n.nome));
        b->setAutoDefault(false);
        b->setMaximumWidth(36);
        // The std::function is copied out because nav is a local array that dies when the
        // constructor returns. The lambda keeps that copy by value and perm by reference; perm
        // refers to TDM's view, not to a local.
        auto acao = n.acao;
        conectar(b, p, [&perm, acao] { acao(perm); });
        navPerm->addWidget(b);
    }
    auto *colunaPerm = new QVBoxLayout;
    colunaPerm->addLayout(permForm);
    colunaPerm->addLayout(navPerm);
    colunaPerm->addStretch();
    novaLayout->addLayout(colunaPerm);
    auto *gradePerm = new QTableView(nova);
    gradePerm->setObjectName(QStringLiteral("dbgPermissoes"));
    ligarGrade(gradePerm, perm);
    mostrarColunas(gradePerm, {{QStringLiteral("TABELA"), QStringLiteral("Tabela")},
                               {QStringLiteral("CONSULTAR"), QStringLiteral("Consultar")},
                               {QStringLiteral("INSERIR"), QStringLiteral("Inserir")},
                               {QStringLiteral("EDITAR"), QStringLiteral("Editar")},
                               {QStringLiteral("EXCLUIR"), QStringLiteral("Excluir")}});
    novaLayout->addWidget(gradePerm, 1);
    paginas->addTab(nova, QStringLiteral("Config Nova"));

    // "Config Antiga": one check box per menu flag.
    auto *antiga = new QWidget(paginas);
    auto *grade = new QGridLayout(antiga);
    const auto &caixas = caixasAcesso();
    for (int i = 0; i < caixas.size(); ++i) {
        auto *c = new QCheckBox(caixas[i].first, antiga);
        c->setObjectName(QStringLiteral("chk") + caixas[i].second);
        // Each box binds to a flag column of the user view, not the permission view, so ticking
        // one edits the current user row.
        ligarCampo(c, u, caixas[i].second, p);
        // Boxes fill down a column of 12 rows before moving right. For example, index 13 goes to
        // row 1, column 1.
        grade->addWidget(c, i % 12, i / 12);
    }
    paginas->addTab(antiga, QStringLiteral("Config Antiga"));
    layout->addWidget(paginas, 1);

    m_barra->aoAcionar(AcaoRegistro::Inserir, [this] { inserir(); });
    m_barra->aoAcionar(AcaoRegistro::Editar, [this] { garantirEdicao(*m_dm.cdsConfigUsuarios); });
    m_barra->aoAcionar(AcaoRegistro::Salvar, [this] { salvar(); });
    // The typed password is cleared even when nothing was pending. Otherwise a leftover entry
    // would be hashed into whichever record is saved next.
    m_barra->aoAcionar(AcaoRegistro::Cancelar, [this] {
        if (m_dm.cdsConfigUsuarios->state() != State::Browsing)
            m_dm.cdsConfigUsuarios->cancel();
        m_senha->clear();
    });
    m_barra->aoAcionar(AcaoRegistro::Excluir, [this] { excluir(); });
    connect(sair, &QPushButton::clicked, this, &QDialog::close);
    conectar(total, p, [this] { acessoTotal(m_dm); });
    // Nothing happens with no users or while the user view is inserting or editing. So the CODIGO
    // passed to duplicarAcesso belongs to a posted row, and focus then returns to the name field.
    conectar(duplicar, p, [this] {
        db::CachedView &usuarios = *m_dm.cdsConfigUsuarios;
        if (usuarios.recordCount() == 0 || usuarios.state() != State::Browsing)
            return;
        duplicarAcesso(m_dm, usuarios.value(QStringLiteral("CODIGO")).toInt());
        m_usuario->setFocus();
    });
}

// negarTodosAcessos runs right after append. The password box is cleared so that text typed for
// the previous user is not carried into the new one.
void TfrmConfiguracoesUsuarios::inserir()
{
    m_dm.cdsConfigUsuarios->append();
    negarTodosAcessos(m_dm);
    m_senha->clear();
    m_usuario->setFocus();
}

void TfrmConfiguracoesUsuarios::salvar()
{
    db::CachedView &u = *m_dm.cdsConfigUsuarios;
    // Saving while browsing is a no-op. This is also why typing a password must first force edit
    // mode.
    if (u.state() == State::Browsing)
        return;
    const QString nome = u.text(QStringLiteral("USUARIO")).trimmed();
    if (nome.isEmpty()) {
        m_shell.prompts().avisar(QStringLiteral("Informe o nome do usuário."));
        m_usuario->setFocus();
        return;
    }
    const int codigo = u.value(QStringLiteral("CODIGO")).toInt();
    // The check counts other rows with the same name; the row's own CODIGO is excluded. For
    // example, resaving user 5 as "ANA" gives 0, but if user 7 is also "ANA" it gives 1 and the
    // save is refused.
    const int iguais = m_dm.conexao()
                           .queryValue(QStringLiteral("select count(*) from USUARIOS where USUARIO = ? and CODIGO <> ?"),
                                       {nome, codigo})
                           .toInt();
    if (iguais > 0) {
        m_shell.prompts().avisar(QStringLiteral("Já existe um usuário com este nome."));
        m_usuario->setFocus();
        return;
    }
    // A password is mandatory for a new user or one with no stored hash. An existing user with a
    // hash can be saved with the box empty, keeping the old SENHA, because SENHA is written only
    // for non-empty text.
    const bool semSenha = u.state() == State::Inserting || u.isNull(QStringLiteral("SENHA"));
    if (m_senha->text().isEmpty() && semSenha) {
        m_shell.prompts().avisar(QStringLiteral("Informe a senha do usuário."));
        m_senha->setFocus();
        return;
    }
    // The trimmed name is written back, so the stored value is exactly the one that passed the
    // duplicate check.
    u.setValue(QStringLiteral("USUARIO"), nome);
    if (!m_senha->text().isEmpty())
        u.setValue(QStringLiteral("SENHA"), gerarHashSenha(m_senha->text()));
    u.post();
    // The box is cleared after post, so the same text is not hashed again on a later save.
    m_senha->clear();
}

void TfrmConfiguracoesUsuarios::excluir()
{
    db::CachedView &u = *m_dm.cdsConfigUsuarios;
    if (u.recordCount() == 0)
        return;
    // Only a confirmed answer removes the current user row. An empty view returns before asking.
    if (!m_shell.prompts().perguntar(QStringLiteral("Excluir o usuário %1?").arg(u.text(QStringLiteral("USUARIO"))),
                                     QStringLiteral("Confirmação"), false))
        return;
    u.remove();
}

void TfrmConfiguracoesUsuarios::done(int r)
{
    // Edits left unsaved are dropped, not written by a later post.
    executarAcao(m_shell.prompts(), [this] {
        for (db::CachedView *v : {m_dm.cdsUsuarioPermissao, m_dm.cdsConfigUsuarios})
            if (v->state() != State::Browsing)
                v->cancel();
    });
    QDialog::done(r);
}

} // namespace vestra
