#include "registers/ui/TfrmCadastroParte.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/core/Usuarios.h"
#include "app/ui/Acao.h"
#include "app/ui/BarraRegistro.h"
#include "app/ui/Campos.h"
#include "registers/ui/CamposParte.h"
#include "app/ui/Direitos.h"
#include "app/ui/Formulario.h"
#include "app/ui/ListaConsulta.h"
#include "app/ui/TfrmPesquisa.h"
#include "platform/db/CachedView.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vestra {

using State = db::CachedView::State;

namespace {

// Letters and digits in the first twelve places: the alphanumeric CNPJ.
const QString kMascaraCnpj = QStringLiteral(">aa\\.aaa\\.aaa\\/aaaa-99;0;_");

QPushButton *botao(QWidget *pai, const char *nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfrmCadastroParte::TfrmCadastroParte(Shell &shell, TDM &dm, Registro registro, QWidget *parent)
    : QDialog(parent), m_shell(shell), m_dm(dm), m_def(defRegistro(registro)), m_visao(visaoRegistro(dm, registro))
{
    setObjectName(QStringLiteral("frm") + m_def.tabela.left(1) + m_def.tabela.mid(1).toLower());
    montar();
    if (m_def.rodaComoSetas)
        new RodaComoSetas(this);
}

void TfrmCadastroParte::montar()
{
    Prompts &pr = m_shell.prompts();
    db::CachedView &v = m_visao;
    auto *layout = new QVBoxLayout(this);

    m_paginas = new QTabWidget(this);
    m_paginas->setObjectName(QStringLiteral("pgcCadastro"));
    auto *dados = new QWidget;
    dados->setObjectName(QStringLiteral("tabDados"));
    auto *observacao = new QWidget;
    observacao->setObjectName(QStringLiteral("tabObservacao"));
    m_paginas->addTab(dados, QStringLiteral("Dados"));
    m_paginas->addTab(observacao, QStringLiteral("Observação"));
    layout->addWidget(m_paginas, 1);
    auto edicao = [&](const char *nome, const QString &campo) {
        auto *e = new QLineEdit(dados);
        e->setObjectName(QString::fromLatin1(nome));
        const int tamanho = v.field(campo).size;
        if (tamanho > 0)
            e->setMaxLength(tamanho);
        ligarCampo(e, v, campo, pr);
        m_campos << e;
        return e;
    };
    auto numerica = [&](const char *nome, const QString &campo, int digitos) {
        QLineEdit *e = edicao(nome, campo);
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digitos)), e));
        return e;
    };
    auto mascarada = [&](const char *nome, const QString &campo, const QString &mascara) {
        auto *e = new QLineEdit(dados);
        e->setObjectName(QString::fromLatin1(nome));
        ligarCampoMascara(e, v, campo, pr, mascara);
        m_campos << e;
        return e;
    };
    auto maiusculas = [](QLineEdit *e) {
        e->setValidator(new Maiusculas(e));
        return e;
    };

    QLineEdit *codigo = numerica("dbCodigo", QStringLiteral("CODIGO"), 9);
    m_nomeResumido = edicao("dbNomeResumido", QStringLiteral("NOME_RESUMIDO"));
    m_nome = maiusculas(edicao("dbNome", QStringLiteral("NOME")));
    QLineEdit *endereco = edicao("dbEndereco", QStringLiteral("ENDERECO"));
    QLineEdit *bairro = edicao("dbBairro", QStringLiteral("BAIRRO"));
    const QString mascaraCep = v.field(QStringLiteral("CEP")).editMask;
    QLineEdit *cep = mascaraCep.isEmpty() ? edicao("dbCEP", QStringLiteral("CEP"))
                                          : mascarada("dbCEP", QStringLiteral("CEP"), mascaraCep);
    QLineEdit *cidade = edicao("dbCidade", QStringLiteral("CIDADE"));
    QLineEdit *uf = maiusculas(edicao("dbUF", QStringLiteral("UF")));
    auto *estado = new QComboBox(dados);
    estado->setObjectName(QStringLiteral("cbEstado"));
    ligarListaConsulta(estado, v, QStringLiteral("UF"), *m_dm.cdsUF, QStringLiteral("CODIGO"),
                       QStringLiteral("DESCRICAO"), pr);
    m_campos << estado;

    // The country list is bound to NOME_PAIS, which holds the country's
    // code in these registers; the code edit and the list keep both columns
    // on the same country.
    QLineEdit *codPais = maiusculas(edicao("dbCodPais", QStringLiteral("COD_PAIS")));
    codPais->setMaxLength(3);
    auto *nomePais = new QComboBox(dados);
    nomePais->setObjectName(QStringLiteral("cbNomePais"));
    ligarListaConsulta(nomePais, v, QStringLiteral("NOME_PAIS"), *m_dm.cdsPais, QStringLiteral("CODIGO"),
                       QStringLiteral("DESCRICAO"), pr);
    // Runs after the list stored the code in NOME_PAIS.
    connect(nomePais, &QComboBox::activated, this, [this, nomePais, &pr](int i) {
        executarAcao(pr, [&] {
            if (m_visao.state() != State::Browsing)
                m_visao.setValue(QStringLiteral("COD_PAIS"), nomePais->itemData(i).toString().trimmed());
        });
    });
    m_campos << nomePais;
    connect(codPais, &QLineEdit::textEdited, this, [this, codPais, &pr] {
        executarAcao(pr, [&] {
            if (m_visao.state() == State::Browsing)
                return;
            const QString pais = codPais->text().trimmed();
            m_visao.setValue(QStringLiteral("NOME_PAIS"), pais.isEmpty() ? QVariant() : QVariant(pais));
        });
    });

    QLineEdit *ddd = numerica("dbDDD", QStringLiteral("DDD1"), 2);
    // Nine digits: a mobile number copied from a client has them.
    QLineEdit *telefone = numerica("dbTelefone", QStringLiteral("TELEFONE1"), 9);
    QLineEdit *email = edicao("dbEmail", QStringLiteral("EMAIL"));
    QLineEdit *site = edicao("dbSite", QStringLiteral("SITE"));
    QLineEdit *contato = edicao("dbContato", QStringLiteral("CONTATO"));

    auto *identificador = new QHBoxLayout;
    m_cnpj = mascarada("dbCNPJ", QStringLiteral("CNPJ"), kMascaraCnpj);
    m_cnpj->setMinimumWidth(m_cnpj->fontMetrics().horizontalAdvance(QStringLiteral("WW.WWW.WWW/WWWW-00")) + 16);
    m_cpf = edicao("dbCPF", QStringLiteral("CPF"));
    m_cpf->setMaxLength(14);
    m_exterior = edicao("dbExterior", QStringLiteral("EXTERIOR"));
    m_exterior->setMaxLength(18);
    for (QLineEdit *e : {m_cnpj, m_cpf, m_exterior})
        identificador->addWidget(e);
    auto *tipoPessoa = new QGroupBox(QStringLiteral(" TIPO PESSOA "), dados);
    tipoPessoa->setObjectName(QStringLiteral("rgTipoPessoa"));
    ligarTipoPessoa(tipoPessoa, v, pr, [this](const QString &tipo) { mostrarIdentificador(tipo); });
    m_campos << tipoPessoa;

    using S = QString;
    QLabel *rotuloIdentificador = nullptr;
    Formulario(dados)
        .linha({{S("Código"), codigo}})
        .linha({{S("Nome resumido"), m_nomeResumido, 5}})
        .linha({{S("Nome"), m_nome, 5}})
        .linha({{S("Endereço"), endereco, 5}})
        .linha({{S("Bairro"), bairro}, {S("CEP"), cep}, {S("Cidade"), cidade}})
        .linha({{S("UF"), uf}, {S("Estado"), estado, 3}})
        .linha({{S("Cod Pais"), codPais}, {S("Nome do Pais"), nomePais, 3}})
        .linha({{S("DDD"), ddd}, {S("Telefone/Fax"), telefone}})
        .linha({{S("E-mail"), email}, {S("Site"), site, 3}})
        .linha({{S("Contato"), contato, 5}})
        .linha({{S(), tipoPessoa, 2}, {m_def.rotuloIdentificador, nullptr, 3, identificador, &rotuloIdentificador}})
        .fim();
    rotuloIdentificador->setObjectName(QStringLiteral("lblIdentificador"));

    auto *obsLayout = new QVBoxLayout(observacao);
    auto *memo = new QPlainTextEdit(observacao);
    memo->setObjectName(QStringLiteral("dbObservacao"));
    const int limite = v.field(QStringLiteral("OBSERVACAO")).size;
    // Typing stops at the column's size (connected before the binding, so
    // only the text that fits is stored).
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

    auto *botoes = new QHBoxLayout;
    m_barra = new BarraRegistro(v, pr, this);
    m_barra->protegerJanela(this);
    m_primeiro = m_barra->criar(AcaoRegistro::Primeiro, "btnPrimeiro", QStringLiteral("Primeiro"), this);
    m_anterior = m_barra->criar(AcaoRegistro::Anterior, "btnAnterior", QStringLiteral("Anterior"), this);
    m_proximo = m_barra->criar(AcaoRegistro::Proximo, "btnProximo", QStringLiteral("Proximo"), this);
    m_ultimo = m_barra->criar(AcaoRegistro::Ultimo, "btnUltimo", QStringLiteral("Último"), this);
    m_procurar = botao(this, "btnProcurar", QStringLiteral("Procurar"));
    m_importar = botao(this, "btnImportar", QStringLiteral("Importar"));
    m_inserir = m_barra->criar(AcaoRegistro::Inserir, "btnInserir", QStringLiteral("Inserir"), this);
    m_editar = m_barra->criar(AcaoRegistro::Editar, "btnEditar", QStringLiteral("Editar"), this);
    m_salvar = m_barra->criar(AcaoRegistro::Salvar, "btnSalvar", QStringLiteral("Salvar"), this);
    m_cancelar = m_barra->criar(AcaoRegistro::Cancelar, "btnCancelar", QStringLiteral("Cancelar"), this);
    m_excluir = m_barra->criar(AcaoRegistro::Excluir, "btnExcluir", QStringLiteral("Excluir"), this);
    auto *sair = botao(this, "btnSair", QStringLiteral("&Sair"));
    for (QAbstractButton *b : {m_primeiro, m_anterior, m_proximo, m_ultimo, m_procurar, m_importar, m_inserir,
                               m_editar, m_salvar, m_cancelar, m_excluir})
        botoes->addWidget(b);
    botoes->addStretch();
    botoes->addWidget(sair);
    layout->addLayout(botoes);

    conectar(m_procurar, pr, [this] { procurar(); });
    conectar(m_importar, pr, [this] { importar(); });
    m_barra->aoAcionar(AcaoRegistro::Inserir, [this] { inserir(); });
    m_barra->aoAcionar(AcaoRegistro::Editar, [this] { editar(); });
    m_barra->aoAcionar(AcaoRegistro::Salvar, [this] { salvar(); });
    m_barra->aoAcionar(AcaoRegistro::Cancelar, [this] { cancelar(); });
    m_barra->aoAcionar(AcaoRegistro::Excluir, [this] { excluir(); });
    connect(sair, &QPushButton::clicked, this, &QDialog::close);

    connect(&v, &db::CachedView::stateChanged, this, &TfrmCadastroParte::atualizar);
    connect(&v, &db::CachedView::reset, this, &TfrmCadastroParte::atualizar);
    connect(&v, &db::CachedView::currentChanged, this, &TfrmCadastroParte::atualizar);
    atualizar();
    resize(820, 440);
}

void TfrmCadastroParte::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    if (m_direitosAplicados)
        return;
    m_direitosAplicados = true;
    m_paginas->setCurrentIndex(0);
    executarAcao(m_shell.prompts(), [this] {
        m_barra->aplicarDireitos(m_shell, m_def.direitos, m_procurar);
        // Copying a client in adds rows, as "Inserir" does.
        if (!direitosDoUsuario(m_shell, m_def.direitos).inserir)
            m_importar->setVisible(false);
    });
}

void TfrmCadastroParte::atualizar()
{
    const db::CachedView &v = m_visao;
    const bool navegando = v.state() == State::Browsing;
    const bool editando = v.state() == State::Editing || v.state() == State::Inserting;
    const int n = v.recordCount();
    const int i = v.currentIndex();
    m_procurar->setEnabled(navegando);
    m_importar->setEnabled(navegando);
    // Typing changes a row only after "Inserir" or "Editar".
    for (QWidget *w : std::as_const(m_campos)) {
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
    const QString campo = tipo.isEmpty() ? QStringLiteral("CNPJ") : campoIdentificador(tipo);
    m_cnpj->setVisible(campo == QLatin1String("CNPJ"));
    m_cpf->setVisible(campo == QLatin1String("CPF"));
    m_exterior->setVisible(campo == QLatin1String("EXTERIOR"));
}

void TfrmCadastroParte::concluirDigitacao()
{
    m_nomeResumido->setFocus();
    m_nome->setFocus();
    m_nomeResumido->setFocus();
}

void TfrmCadastroParte::inserir()
{
    m_paginas->setCurrentIndex(0);
    novoRegistro(m_dm, m_def.registro);
    m_nomeResumido->setFocus();
}

void TfrmCadastroParte::editar()
{
    if (m_visao.recordCount() > 0)
        m_visao.edit();
}

void TfrmCadastroParte::salvar()
{
    m_paginas->setCurrentIndex(0);
    concluirDigitacao();
    gravarRegistro(m_dm, m_def.registro, m_shell.prompts());
}

void TfrmCadastroParte::cancelar()
{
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
    if (m_shell.prompts().mensagem(Icone::Aviso, QStringLiteral("Atenção"), m_def.perguntaExcluir,
                                   BotaoSim | BotaoNao, BotaoNao)
        == BotaoSim)
        m_visao.remove();
}

void TfrmCadastroParte::procurar()
{
    const QString chave = Pesquisar(m_shell, m_def.pesquisa);
    if (!chave.isEmpty())
        m_visao.locate(m_def.chave, chave);
}

void TfrmCadastroParte::importar()
{
    const QString codigo = Pesquisar(m_shell, {QStringLiteral("clientes"), QStringLiteral("nome_res, cnpj, cpf, codigo"),
                                                2, QStringLiteral("codigo")});
    if (!codigo.isEmpty())
        importarClienteNoRegistro(m_dm, m_def.registro, codigo);
}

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
