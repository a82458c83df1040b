/*
 * Builds the party register dialogs for importer, exporter and manufacturer from a JanelaParte
 * description and runs them against one db::CachedView. janelaRegistro turns a register's
 * DefRegistro into form rows and a bottom row of buttons. The constructor lays these out in
 * montar: criarCampo creates each widget, a BarraRegistro handles the record buttons, and the
 * view's signals drive atualizar. Rights are applied once on the first show, the person type picks
 * which identifier edit is visible, an optional CNPJ query fills the row, and closing drops any
 * unsaved edit.
 */
#include "registers/ui/TfrmCadastroParte.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/core/Talvor.h"
#include "app/core/Usuarios.h"
#include "app/ui/Acao.h"
#include "app/ui/Acompanhar.h"
#include "app/ui/BarraRegistro.h"
#include "app/ui/Campos.h"
#include "app/ui/Direitos.h"
#include "app/ui/Formulario.h"
#include "app/ui/ListaConsulta.h"
#include "app/ui/TfrmPesquisa.h"
#include "platform/db/CachedView.h"
#include "registers/core/ConsultaCnpj.h"
#include "registers/ui/CamposParte.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vestra {

using State = db::CachedView::State;
using Tipo = CampoParte::Tipo;

namespace {

// Letters and digits in the first twelve places: the alphanumeric CNPJ.
const QString kMascaraCnpj = QStringLiteral(">aa\\.aaa\\.aaa\\/aaaa-99;0;_");
// This text is shown both when the query returns nothing and when it throws.
const QString kFalhaConsulta = QStringLiteral("Consulta não realizada. Tente novamente!");

// autoDefault is turned off so that pressing Enter in the dialog does not press this button.
QPushButton *botao(QWidget *pai, const char *nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// ------------------------------------------------------------ descriptions

JanelaParte janelaRegistro(Registro r)
{
    // The object name is 'frm' plus the table name in capitalised form; for example, table
    // 'EXPORTADOR' gives 'frmExportador'.
    const DefRegistro &def = defRegistro(r);
    using S = QString;
    using A = AcaoRegistro;
    JanelaParte j;
    j.nome = S("frm") + def.tabela.left(1) + def.tabela.mid(1).toLower();
    j.paginas = S("pgcCadastro");
    j.direitos = def.direitos;
    j.observacao = true;
    j.rodaComoSetas = def.rodaComoSetas;
    j.primeiroNome = "dbNomeResumido";
    // Each inner list is one row of the form, with its fields from left to right.
    j.linhas = {
        {{S("Código"), "dbCodigo", S("CODIGO"), Tipo::Digitos, 1, false, 9}},
        {{S("Nome resumido"), "dbNomeResumido", S("NOME_RESUMIDO"), Tipo::Texto, 5}},
        {{S("Nome"), "dbNome", S("NOME"), Tipo::Texto, 5, true}},
        {{S("Endereço"), "dbEndereco", S("ENDERECO"), Tipo::Texto, 5}},
        {{S("Bairro"), "dbBairro", S("BAIRRO")}, {S("CEP"), "dbCEP", S("CEP"), Tipo::Mascara}, {S("Cidade"), "dbCidade", S("CIDADE")}},
        {{S("UF"), "dbUF", S("UF"), Tipo::Texto, 1, true},
         {S("Estado"), "cbEstado", S("UF"), Tipo::Lista, 3, false, 0, {}, &TDM::cdsUF}},
        // The country list is bound to NOME_PAIS, which holds the country's
        // code in these registers; the code edit and the list keep both
        // columns on the same country.
        {{S("Cod Pais"), "dbCodPais", S("COD_PAIS"), Tipo::Texto, 1, true, 3, {}, nullptr, S("NOME_PAIS")},
         {S("Nome do Pais"), "cbNomePais", S("NOME_PAIS"), Tipo::Lista, 3, false, 0, {}, &TDM::cdsPais, S("COD_PAIS")}},
        // Nine digits: a mobile number copied from a client has them.
        {{S("DDD"), "dbDDD", S("DDD1"), Tipo::Digitos, 1, false, 2},
         {S("Telefone/Fax"), "dbTelefone", S("TELEFONE1"), Tipo::Digitos, 1, false, 9}},
        {{S("E-mail"), "dbEmail", S("EMAIL")}, {S("Site"), "dbSite", S("SITE"), Tipo::Texto, 3}},
        {{S("Contato"), "dbContato", S("CONTATO"), Tipo::Texto, 5}},
        {{S(), "rgTipoPessoa", S("TIPO_PESSOA"), Tipo::TipoPessoa, 2},
         {def.rotuloIdentificador, "dbCNPJ", S("CNPJ"), Tipo::Identificador, 3, false, 0, kMascaraCnpj, nullptr, {},
          "lblIdentificador"}},
    };
    // Procurar and Importar carry Primeiro only to fill the slot; criarBotao reads the action for
    // Registro buttons alone.
    j.baixo = {botaoRegistro(A::Primeiro, "btnPrimeiro", "Primeiro"),
               botaoRegistro(A::Anterior, "btnAnterior", "Anterior"),
               botaoRegistro(A::Proximo, "btnProximo", "Proximo"),
               botaoRegistro(A::Ultimo, "btnUltimo", "Último"),
               {BotaoParte::Tipo::Pesquisar, A::Primeiro, "btnProcurar", S("Procurar")},
               {BotaoParte::Tipo::Importar, A::Primeiro, "btnImportar", S("Importar")},
               botaoRegistro(A::Inserir, "btnInserir", "Inserir"),
               botaoRegistro(A::Editar, "btnEditar", "Editar"),
               botaoRegistro(A::Salvar, "btnSalvar", "Salvar"),
               botaoRegistro(A::Cancelar, "btnCancelar", "Cancelar"),
               botaoRegistro(A::Excluir, "btnExcluir", "Excluir")};
    j.legendaSair = S("&Sair");
    j.perguntaExcluir = def.perguntaExcluir;
    j.pesquisa = def.pesquisa;
    j.chave = def.chave;
    j.tamanho = QSize(820, 440);
    // These closures capture only the Registro, so one description works with whatever data module
    // the window is given.
    j.visao = [r](TDM &dm) -> db::CachedView & { return visaoRegistro(dm, r); };
    j.inserir = [r](TDM &dm) { novoRegistro(dm, r); };
    j.gravar = [r](TDM &dm, Prompts &pr) { gravarRegistro(dm, r, pr); };
    // A client copied in: a new row, as "Inserir" makes.
    j.importar = [r](Shell &shell, TDM &dm) {
        // Searches the clients by short name, CNPJ, CPF and code. An empty code leaves the
        // register untouched.
        const QString codigo = Pesquisar(shell, {QStringLiteral("clientes"),
                                                 QStringLiteral("nome_res, cnpj, cpf, codigo"), 2,
                                                 QStringLiteral("codigo")});
        if (!codigo.isEmpty())
            importarClienteNoRegistro(dm, r, codigo);
    };
    return j;
}

// ------------------------------------------------------------------ window

TfrmCadastroParte::TfrmCadastroParte(Shell &shell, TDM &dm, Registro registro, QWidget *parent)
    : TfrmCadastroParte(shell, dm, janelaRegistro(registro), parent)
{
    // The delegated constructor has already run montar, so m_registro is set only after the window
    // is built.
    m_registro = registro;
}

// m_visao is taken from the moved-in description, which relies on m_janela being initialised
// before it.
TfrmCadastroParte::TfrmCadastroParte(Shell &shell, TDM &dm, JanelaParte janela, QWidget *parent)
    : QDialog(parent), m_shell(shell), m_dm(dm), m_janela(std::move(janela)), m_visao(m_janela.visao(dm))
{
    setObjectName(m_janela.nome);
    montar();
    // The wheel helper is parented to the dialog and lives as long as it does.
    if (m_janela.rodaComoSetas)
        new RodaComoSetas(this);
}

// Returns the widget for one field and adds each editable control to m_campos for atualizar. For
// an identifier it returns null and passes a layout out through layout instead.
QWidget *TfrmCadastroParte::criarCampo(QWidget *pai, const CampoParte &c, QLayout **layout)
{
    Prompts &pr = m_shell.prompts();
    db::CachedView &v = m_visao;
    const QString nome = QString::fromLatin1(c.nome);
    auto edicao = [&](const QString &objeto, const QString &coluna) {
        auto *e = new QLineEdit(pai);
        e->setObjectName(objeto);
        // A positive column size from the catalogue caps the length; the field's own size below
        // can replace that cap.
        const int tamanho = v.field(coluna).size;
        if (tamanho > 0)
            e->setMaxLength(tamanho);
        ligarCampo(e, v, coluna, pr);
        m_campos << e;
        return e;
    };
    auto mascarada = [&](const QString &objeto, const QString &coluna, const QString &mascara) {
        auto *e = new QLineEdit(pai);
        e->setObjectName(objeto);
        ligarCampoMascara(e, v, coluna, pr, mascara);
        m_campos << e;
        return e;
    };
    switch (c.tipo) {
    case Tipo::Texto:
    case Tipo::Leitura:
    case Tipo::Digitos: {
        QLineEdit *e = edicao(nome, c.coluna);
        // A read-only field leaves m_campos so atualizar never unlocks it, and it takes focus only
        // on a click, so Tab skips it.
        if (c.tipo == Tipo::Leitura) {
            m_campos.removeOne(e);
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::ClickFocus);
        }
        // A Digitos field accepts up to tamanho digits, so tamanho 9 gives '[0-9]{0,9}'. An
        // upper-case field replaces that validator, because an edit holds only one.
        if (c.tipo == Tipo::Digitos)
            e->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(c.tamanho)), e));
        else if (c.tamanho > 0)
            e->setMaxLength(c.tamanho);
        if (c.maiusculas)
            e->setValidator(new Maiusculas(e));
        // A mirror column gets the trimmed text on each keystroke, or null when the text is empty;
        // nothing is mirrored while browsing.
        if (!c.espelho.isEmpty()) {
            const QString espelho = c.espelho;
            connect(e, &QLineEdit::textEdited, this, [this, e, espelho, &pr] {
                executarAcao(pr, [&] {
                    if (m_visao.state() == State::Browsing)
                        return;
                    const QString valor = e->text().trimmed();
                    m_visao.setValue(espelho, valor.isEmpty() ? QVariant() : QVariant(valor));
                });
            });
        }
        return e;
    }
    case Tipo::Mascara: {
        // With no mask from the field or the column, a plain edit is used.
        const QString mascara = c.mascara.isEmpty() ? v.field(c.coluna).editMask : c.mascara;
        return mascara.isEmpty() ? edicao(nome, c.coluna) : mascarada(nome, c.coluna, mascara);
    }
    case Tipo::Data: {
        QWidget *data = criarCampoData(pai, nome, v, c.coluna, pr);
        m_campos << data;
        return data;
    }
    case Tipo::Lista: {
        auto *lista = new QComboBox(pai);
        lista->setObjectName(nome);
        // c.tabela points to a TDM member, which is read from this window's data module; the list
        // shows DESCRICAO and stores CODIGO.
        ligarListaConsulta(lista, v, c.coluna, *(m_dm.*c.tabela), QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO"),
                           pr);
        if (!c.espelho.isEmpty()) {
            // Runs after the list stored the code in its own column.
            const QString espelho = c.espelho;
            connect(lista, &QComboBox::activated, this, [this, lista, espelho, &pr](int i) {
                executarAcao(pr, [&] {
                    // The mirror gets the selected item's data trimmed, so a padded code '105 ' is
                    // stored as '105'.
                    if (m_visao.state() != State::Browsing)
                        m_visao.setValue(espelho, lista->itemData(i).toString().trimmed());
                });
            });
        }
        m_campos << lista;
        return lista;
    }
    case Tipo::TipoPessoa: {
        auto *grupo = new QGroupBox(QStringLiteral(" TIPO PESSOA "), pai);
        grupo->setObjectName(nome);
        // Each type the group shows or sets switches which identifier edit is visible.
        ligarTipoPessoa(grupo, v, pr, [this](const QString &tipo) { mostrarIdentificador(tipo); });
        m_campos << grupo;
        return grupo;
    }
    case Tipo::Marcas: {
        auto *tipos = new QGroupBox(QStringLiteral(" Tipo "), pai);
        tipos->setObjectName(nome);
        auto *l = new QHBoxLayout(tipos);
        const struct {
            const char *nome;
            const char *texto;
            const char *campo;
        } marcas[] = {{"dbTipoImp", "Imp", "TIPO_IMP"}, {"dbTipoExp", "Exp", "TIPO_EXP"}, {"dbTipoFab", "Fab", "TIPO_FAB"}};
        for (const auto &m : marcas) {
            auto *caixa = new QCheckBox(QString::fromLatin1(m.texto), tipos);
            caixa->setObjectName(QString::fromLatin1(m.nome));
            ligarCampo(caixa, v, QString::fromLatin1(m.campo), pr);
            l->addWidget(caixa);
            m_campos << caixa;
        }
        return tipos;
    }
    // Puts the CNPJ, CPF and foreign-identifier edits side by side, with the query button when
    // enabled; mostrarIdentificador keeps only one edit visible.
    case Tipo::Identificador: {
        // One identifier edit at a time, chosen by the person type.
        auto *identificador = new QHBoxLayout;
        const QString mascara = c.mascara.isEmpty() ? v.field(QStringLiteral("CNPJ")).editMask : c.mascara;
        m_cnpj = mascarada(QStringLiteral("dbCNPJ"), QStringLiteral("CNPJ"), mascara);
        // The width fits a full CNPJ written in wide letters, because the alphanumeric mask allows
        // letters.
        m_cnpj->setMinimumWidth(m_cnpj->fontMetrics().horizontalAdvance(QStringLiteral("WW.WWW.WWW/WWWW-00")) + 16);
        m_cpf = edicao(QStringLiteral("dbCPF"), QStringLiteral("CPF"));
        m_cpf->setMaxLength(14);
        m_exterior = edicao(QStringLiteral("dbExterior"), QStringLiteral("EXTERIOR"));
        m_exterior->setMaxLength(18);
        for (QLineEdit *e : {m_cnpj, m_cpf, m_exterior})
            identificador->addWidget(e);
        if (m_janela.consultaCnpj) {
            auto *consultar = new QToolButton(pai);
            consultar->setObjectName(QStringLiteral("spdConsultarWS"));
            consultar->setText(QStringLiteral("..."));
            consultar->setToolTip(QStringLiteral("Consultar CNPJ"));
            identificador->addWidget(consultar);
            m_consultarWS = consultar;
        }
        *layout = identificador;
        return nullptr;
    }
    }
    return nullptr;
}

// Registro buttons come from the bar, which wires them to their action. The search and import
// buttons are stored so that montar can connect them and atualizar can enable them.
QAbstractButton *TfrmCadastroParte::criarBotao(const BotaoParte &b)
{
    switch (b.tipo) {
    case BotaoParte::Tipo::Registro:
        return m_barra->criar(b.acao, b.nome, b.legenda, this);
    case BotaoParte::Tipo::Pesquisar:
        return m_pesquisar = botao(this, b.nome, b.legenda);
    case BotaoParte::Tipo::Importar:
        return m_importar = botao(this, b.nome, b.legenda);
    }
    return nullptr;
}

void TfrmCadastroParte::montar()
{
    Prompts &pr = m_shell.prompts();
    db::CachedView &v = m_visao;
    auto *layout = new QVBoxLayout(this);
    // The bar is made before any button so criarBotao can ask it for the record buttons.
    m_barra = new BarraRegistro(v, pr, this);
    m_barra->protegerJanela(this);

    auto linhaDeBotoes = [this](const QList<BotaoParte> &botoes) {
        auto *linha = new QHBoxLayout;
        for (const BotaoParte &b : botoes)
            linha->addWidget(criarBotao(b));
        linha->addStretch();
        return linha;
    };
    if (!m_janela.topo.isEmpty())
        layout->addLayout(linhaDeBotoes(m_janela.topo));

    m_paginas = new QTabWidget(this);
    m_paginas->setObjectName(m_janela.paginas);
    auto *dados = new QWidget;
    dados->setObjectName(QStringLiteral("tabDados"));
    m_paginas->addTab(dados, QStringLiteral("Dados"));
    layout->addWidget(m_paginas, 1);

    Formulario formulario(dados);
    for (const LinhaParte &linha : m_janela.linhas) {
        QList<Celula> celulas;
        QList<QLabel *> rotulos;
        for (const CampoParte &c : linha) {
            QLayout *varios = nullptr;
            QWidget *campo = criarCampo(dados, c, &varios);
            celulas.append({c.legenda, campo, c.colunas, varios, nullptr});
        }
        // Each cell that names a label gets a slot here. Formulario fills the slot with the label
        // it creates, and the label is named after linha returns.
        rotulos.resize(celulas.size());
        for (int i = 0; i < celulas.size(); ++i)
            if (linha[i].nomeRotulo)
                celulas[i].rotuloCriado = &rotulos[i];
        formulario.linha(celulas);
        for (int i = 0; i < rotulos.size(); ++i)
            if (rotulos[i])
                rotulos[i]->setObjectName(QString::fromLatin1(linha[i].nomeRotulo));
    }
    formulario.fim();
    // The identifier is set once after every field exists, because the group's callback may have
    // run before m_cnpj was made.
    mostrarIdentificador(temLinha(v) ? v.text(QStringLiteral("TIPO_PESSOA")).trimmed() : QString());

    if (m_janela.observacao) {
        auto *observacao = new QWidget;
        observacao->setObjectName(QStringLiteral("tabObservacao"));
        m_paginas->addTab(observacao, QStringLiteral("Observação"));
        auto *obsLayout = new QVBoxLayout(observacao);
        auto *memo = new QPlainTextEdit(observacao);
        memo->setObjectName(QStringLiteral("dbObservacao"));
        const int limite = v.field(QStringLiteral("OBSERVACAO")).size;
        // Typing stops at the column's size (connected before the binding,
        // so only the text that fits is stored).
        connect(memo, &QPlainTextEdit::textChanged, this, [memo, limite] {
            if (limite > 0 && memo->toPlainText().size() > limite) {
                const QSignalBlocker bloqueio(memo);
                memo->setPlainText(memo->toPlainText().left(limite));
                memo->moveCursor(QTextCursor::End);
            }
        });
        ligarCampo(memo, v, QStringLiteral("OBSERVACAO"), pr);
        m_campos << memo;
        obsLayout->addWidget(memo);
    }

    QHBoxLayout *baixo = linhaDeBotoes(m_janela.baixo);
    auto *sair = botao(this, "btnSair", m_janela.legendaSair);
    baixo->addWidget(sair);
    layout->addLayout(baixo);
    // The status label exists under the same flag as the query button, so consultarWS has a label
    // whenever its button is there.
    if (m_janela.consultaCnpj) {
        m_consulta = new QLabel(this);
        m_consulta->setObjectName(QStringLiteral("lblConsulta"));
        layout->addWidget(m_consulta);
    }

    // Insert, edit, save, cancel and delete run this window's methods rather than the bar's own
    // handling.
    m_barra->aoAcionar(AcaoRegistro::Inserir, [this] { inserir(); });
    m_barra->aoAcionar(AcaoRegistro::Editar, [this] { editar(); });
    m_barra->aoAcionar(AcaoRegistro::Salvar, [this] { salvar(); });
    m_barra->aoAcionar(AcaoRegistro::Cancelar, [this] { cancelar(); });
    m_barra->aoAcionar(AcaoRegistro::Excluir, [this] { excluir(); });
    if (m_pesquisar)
        conectar(m_pesquisar, pr, [this] { pesquisar(); });
    if (m_importar)
        conectar(m_importar, pr, [this] { importar(); });
    if (m_consultarWS)
        conectar(m_consultarWS, pr, [this] { consultarWS(); });
    connect(sair, &QPushButton::clicked, this, &QDialog::close);

    // Any change of state, a reload or a move to another row recomputes what can be typed and
    // clicked.
    connect(&v, &db::CachedView::stateChanged, this, &TfrmCadastroParte::atualizar);
    connect(&v, &db::CachedView::reset, this, &TfrmCadastroParte::atualizar);
    connect(&v, &db::CachedView::currentChanged, this, &TfrmCadastroParte::atualizar);
    atualizar();
    resize(m_janela.tamanho);
}

void TfrmCadastroParte::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // Rights are applied on the first show only, and later shows keep them.
    if (m_direitosAplicados)
        return;
    m_direitosAplicados = true;
    m_paginas->setCurrentIndex(0);
    executarAcao(m_shell.prompts(), [this] {
        m_barra->aplicarDireitos(m_shell, m_janela.direitos, m_pesquisar);
        const Direitos d = direitosDoUsuario(m_shell, m_janela.direitos);
        // Importing adds rows, as "Inserir" does; the query changes the row.
        if (!d.inserir && m_importar)
            m_importar->setVisible(false);
        if (!d.editar && m_consultarWS)
            m_consultarWS->setVisible(false);
    });
}

void TfrmCadastroParte::atualizar()
{
    const db::CachedView &v = m_visao;
    // Inserting counts as editing, so the fields unlock, while search and import need plain
    // browsing.
    const bool navegando = v.state() == State::Browsing;
    const bool editando = v.state() == State::Editing || v.state() == State::Inserting;
    if (m_pesquisar)
        m_pesquisar->setEnabled(navegando);
    if (m_importar)
        m_importar->setEnabled(navegando);
    // The query needs an open view that has a row or is inserting a new one.
    if (m_consultarWS)
        m_consultarWS->setEnabled(v.isOpen() && (v.recordCount() > 0 || editando));
    // Typing changes a row only after "Inserir" or "Editar".
    for (QWidget *w : std::as_const(m_campos)) {
        // Locked line edits and the memo stay focusable and their text can still be selected;
        // every other control is disabled.
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setReadOnly(!editando);
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
            memo->setReadOnly(!editando);
        else
            w->setEnabled(editando);
    }
}

void TfrmCadastroParte::mostrarIdentificador(const QString &tipo)
{
    if (!m_cnpj)
        return; // the person type shown before the identifier is made
    // An empty type shows the CNPJ edit. Otherwise campoIdentificador names the column, and a name
    // other than the three hides all three edits.
    const QString campo = tipo.isEmpty() ? QStringLiteral("CNPJ") : campoIdentificador(tipo);
    m_cnpj->setVisible(campo == QLatin1String("CNPJ"));
    m_cpf->setVisible(campo == QLatin1String("CPF"));
    m_exterior->setVisible(campo == QLatin1String("EXTERIOR"));
}

QWidget *TfrmCadastroParte::primeiroNome() const
{
    // The edit is found by the object name in the description, so this is null when no line edit
    // has that name.
    return findChild<QLineEdit *>(QString::fromLatin1(m_janela.primeiroNome));
}

void TfrmCadastroParte::concluirDigitacao()
{
    // Leaving the edit in progress stores (or reports) what was typed.
    QWidget *curto = primeiroNome();
    auto *nome = findChild<QLineEdit *>(QStringLiteral("dbNome"));
    if (!curto || !nome)
        return;
    // Focusing the short name ends editing in any other edit, and hopping to the full name and
    // back also finishes the short name itself.
    curto->setFocus();
    nome->setFocus();
    curto->setFocus();
}

void TfrmCadastroParte::inserir()
{
    // Switches to the data tab so the first field is visible before focus goes to it.
    m_paginas->setCurrentIndex(0);
    m_janela.inserir(m_dm);
    if (QWidget *curto = primeiroNome())
        curto->setFocus();
}

void TfrmCadastroParte::editar()
{
    // There is nothing to edit on an empty view.
    if (m_visao.recordCount() == 0)
        return;
    m_visao.edit();
    // Focus moves to the short name only when the description asks for it.
    if (QWidget *curto = primeiroNome(); curto && m_janela.focarAoEditar)
        curto->setFocus();
}

void TfrmCadastroParte::salvar()
{
    m_paginas->setCurrentIndex(0);
    concluirDigitacao();
    m_janela.gravar(m_dm, m_shell.prompts());
}

void TfrmCadastroParte::cancelar()
{
    // No is the default button, so pressing Enter keeps the edit.
    if (m_shell.prompts().mensagem(Icone::Aviso, QStringLiteral("Atenção"), QStringLiteral("Deseja cancelar?"),
                                   BotaoSim | BotaoNao, BotaoNao)
        != BotaoSim)
        return;
    if (m_visao.state() != State::Browsing)
        m_visao.cancel();
    // A new row the database refused is dropped as well.
    if (m_visao.recordCount() > 0 && !m_visao.currentInDatabase())
        m_visao.remove();
}

void TfrmCadastroParte::excluir()
{
    if (m_visao.recordCount() == 0)
        return;
    // The question comes from the register's definition, and No is the default answer.
    if (m_shell.prompts().mensagem(Icone::Aviso, QStringLiteral("Atenção"), m_janela.perguntaExcluir,
                                   BotaoSim | BotaoNao, BotaoNao)
        == BotaoSim)
        m_visao.remove();
}

void TfrmCadastroParte::pesquisar()
{
    // An empty key from the search leaves the current row where it is.
    const QString chave = Pesquisar(m_shell, m_janela.pesquisa);
    if (!chave.isEmpty())
        m_visao.locate(m_janela.chave, chave);
}

void TfrmCadastroParte::importar()
{
    if (m_janela.importar)
        m_janela.importar(m_shell, m_dm);
}

void TfrmCadastroParte::consultarWS()
{
    db::CachedView &c = m_visao;
    // The query runs only on an existing row or on a new row being inserted.
    if (!c.isOpen() || (c.recordCount() == 0 && c.state() != State::Inserting))
        return;
    // Moving focus first ends typing in the CNPJ edit, so the typed number is in the row before it
    // is read.
    if (QWidget *curto = primeiroNome())
        curto->setFocus();
    m_consulta->setText(QStringLiteral("Consultando"));
    // repaint draws the label at once, because the query runs before control returns to the event
    // loop.
    m_consulta->repaint();
    try {
        ConsultaCnpj consulta = configurarConsultaCnpj(m_shell.pastaPrograma() + kArquivoTalvor, m_shell.cofre());
        // Authorities set on this window replace those from the configuration.
        if (!m_autoridades.isEmpty())
            consulta.opcoes.autoridades = m_autoridades;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard restores the cursor on a normal return and on a throw alike.
        struct Cursor {
            ~Cursor() { QApplication::restoreOverrideCursor(); }
        } cursor;
        const std::optional<DadosCnpj> dados = consultarCnpj(consulta, c.text(QStringLiteral("CNPJ")));
        if (!dados) {
            m_consulta->setText(kFalhaConsulta);
            return;
        }
        aplicarDadosCnpj(c, *dados);
    } catch (...) {
        m_consulta->setText(kFalhaConsulta);
        // The failure text is shown and the exception still goes on to the caller's handler.
        throw;
    }
    if (auto *contato = findChild<QLineEdit *>(QStringLiteral("dbContato")))
        contato->setFocus();
    m_consulta->setText(QStringLiteral("Consulta finalizada"));
}

// Sair, Escape and the close box all end here. The cancel runs inside executarAcao, so a failing
// cancel is reported and the dialog still closes.
void TfrmCadastroParte::done(int r)
{
    // An edit left unsaved is dropped with the window.
    executarAcao(m_shell.prompts(), [this] {
        if (m_visao.state() != State::Browsing)
            m_visao.cancel();
    });
    QDialog::done(r);
}

} // namespace vestra
