#include "registers/ui/TfrmClientes.h"

#include "registers/core/ConsultaCnpj.h"
#include "registers/core/Partes.h"
#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/core/Talvor.h"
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

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vestra {

using State = db::CachedView::State;

namespace {

const QString kFalhaConsulta = QStringLiteral("Consulta não realizada. Tente novamente!");

QPushButton *botao(QWidget *pai, const char *nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfrmClientes::TfrmClientes(Shell &shell, TDM &dm, QWidget *parent) : QDialog(parent), m_shell(shell), m_dm(dm)
{
    setObjectName(QStringLiteral("frmClientes"));
    montar();
}

void TfrmClientes::montar()
{
    Prompts &pr = m_shell.prompts();
    db::CachedView &c = *m_dm.cdsClientes;
    auto *layout = new QVBoxLayout(this);

    auto *topo = new QHBoxLayout;
    m_barra = new BarraRegistro(c, pr, this);
    m_barra->protegerJanela(this);
    m_inserir = m_barra->criar(AcaoRegistro::Inserir, "btnInserir", QStringLiteral("&Inserir"), this);
    m_editar = m_barra->criar(AcaoRegistro::Editar, "btnEditar", QStringLiteral("E&ditar"), this);
    m_gravar = m_barra->criar(AcaoRegistro::Salvar, "btnGravar", QStringLiteral("&Gravar"), this);
    m_cancelar = m_barra->criar(AcaoRegistro::Cancelar, "btnCancelar", QStringLiteral("&Cancelar"), this);
    m_excluir = m_barra->criar(AcaoRegistro::Excluir, "btnExcluir", QStringLiteral("E&xcluir"), this);
    for (QAbstractButton *b : {m_inserir, m_editar, m_gravar, m_cancelar, m_excluir})
        topo->addWidget(b);
    topo->addStretch();
    layout->addLayout(topo);

    m_paginas = new QTabWidget(this);
    m_paginas->setObjectName(QStringLiteral("pgcClientes"));
    auto *dados = new QWidget;
    dados->setObjectName(QStringLiteral("tabDados"));
    m_paginas->addTab(dados, QStringLiteral("Dados"));
    layout->addWidget(m_paginas, 1);
    auto edicao = [&](const char *nome, const QString &campo, bool somenteLeitura = false) {
        auto *e = new QLineEdit(dados);
        e->setObjectName(QString::fromLatin1(nome));
        const int tamanho = c.field(campo).size;
        if (tamanho > 0)
            e->setMaxLength(tamanho);
        ligarCampo(e, c, campo, pr);
        if (somenteLeitura) {
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::ClickFocus);
        } else {
            m_campos << e;
        }
        return e;
    };
    auto mascarada = [&](const char *nome, const QString &campo) {
        auto *e = new QLineEdit(dados);
        e->setObjectName(QString::fromLatin1(nome));
        ligarCampoMascara(e, c, campo, pr);
        m_campos << e;
        return e;
    };
    auto maiusculas = [](QLineEdit *e) {
        e->setValidator(new Maiusculas(e));
        return e;
    };

    QLineEdit *codigo = edicao("dbCodigo", QStringLiteral("CODIGO"), true);
    QLineEdit *referencia = edicao("dbReferencia", QStringLiteral("REFERENCIA"), true);
    m_nomeRes = edicao("dbNomeRes", QStringLiteral("NOME_RES"));
    m_nome = maiusculas(edicao("dbNome", QStringLiteral("NOME")));
    QLineEdit *endereco = edicao("dbEndereco", QStringLiteral("ENDERECO"));
    QLineEdit *numero = maiusculas(edicao("dbNumero", QStringLiteral("NUMERO")));
    QLineEdit *complemento = edicao("dbComplemento", QStringLiteral("COMPLEMENTO"));
    QLineEdit *bairro = edicao("dbBairro", QStringLiteral("BAIRRO"));
    QLineEdit *cidade = edicao("dbCidade", QStringLiteral("CIDADE"));
    QLineEdit *uf = edicao("dbUF", QStringLiteral("UF"));
    QLineEdit *cep = mascarada("dbCEP", QStringLiteral("CEP"));
    m_contato = edicao("dbContato", QStringLiteral("CONTATO"));
    QLineEdit *telefone = mascarada("dbTelefone", QStringLiteral("TELEFONE"));
    QWidget *procuracao = criarCampoData(dados, QStringLiteral("dbProcuracao"), c,
                                         QStringLiteral("VENCTO_PROCURACAO"), pr);
    m_campos << procuracao;

    // One identifier edit at a time, chosen by the person type.
    auto *identificador = new QHBoxLayout;
    m_cnpj = mascarada("dbCNPJ", QStringLiteral("CNPJ"));
    m_cnpj->setMinimumWidth(m_cnpj->fontMetrics().horizontalAdvance(QStringLiteral("WW.WWW.WWW/WWWW-00")) + 16);
    m_cpf = edicao("dbCPF", QStringLiteral("CPF"));
    m_cpf->setMaxLength(14);
    m_exterior = edicao("dbExterior", QStringLiteral("EXTERIOR"));
    m_exterior->setMaxLength(18);
    auto *consultar = new QToolButton(dados);
    consultar->setObjectName(QStringLiteral("spdConsultarWS"));
    consultar->setText(QStringLiteral("..."));
    consultar->setToolTip(QStringLiteral("Consultar CNPJ"));
    m_consultarWS = consultar;
    for (QWidget *w : {static_cast<QWidget *>(m_cnpj), static_cast<QWidget *>(m_cpf),
                       static_cast<QWidget *>(m_exterior), static_cast<QWidget *>(consultar)})
        identificador->addWidget(w);
    QLineEdit *estadual = edicao("dbInscricaoEstadual", QStringLiteral("INSCRICAO_ESTADUAL"));
    QLineEdit *municipal = edicao("dbInscricaoMunicipal", QStringLiteral("INSCRICAO_MUNICIPAL_RG"));

    QLineEdit *codPais = maiusculas(edicao("dbCodPais", QStringLiteral("COD_PAIS")));
    codPais->setMaxLength(3);
    auto *nomePais = new QComboBox(dados);
    nomePais->setObjectName(QStringLiteral("cbNomePais"));
    ligarListaConsulta(nomePais, c, QStringLiteral("COD_PAIS"), *m_dm.cdsPais, QStringLiteral("CODIGO"),
                       QStringLiteral("DESCRICAO"), pr);
    m_campos << nomePais;
    QLineEdit *email = edicao("dbEmail", QStringLiteral("EMAIL"));
    QLineEdit *site = edicao("dbSite", QStringLiteral("SITE"));

    auto *tipoPessoa = new QGroupBox(QStringLiteral(" TIPO PESSOA "), dados);
    tipoPessoa->setObjectName(QStringLiteral("rgTipoPessoa"));
    ligarTipoPessoa(tipoPessoa, c, pr, [this](const QString &tipo) { mostrarIdentificador(tipo); });
    m_campos << tipoPessoa;
    auto *tipos = new QGroupBox(QStringLiteral(" Tipo "), dados);
    tipos->setObjectName(QStringLiteral("gbTipo"));
    auto *tiposLayout = new QHBoxLayout(tipos);
    const struct {
        const char *nome;
        const char *texto;
        const char *campo;
    } marcas[] = {{"dbTipoImp", "Imp", "TIPO_IMP"}, {"dbTipoExp", "Exp", "TIPO_EXP"}, {"dbTipoFab", "Fab", "TIPO_FAB"}};
    for (const auto &m : marcas) {
        auto *caixa = new QCheckBox(QString::fromLatin1(m.texto), tipos);
        caixa->setObjectName(QString::fromLatin1(m.nome));
        ligarCampo(caixa, c, QString::fromLatin1(m.campo), pr);
        tiposLayout->addWidget(caixa);
        m_campos << caixa;
    }

    using S = QString;
    Formulario(dados)
        .linha({{S("Cod."), codigo}, {S("Referencia"), referencia, 3}})
        .linha({{S("Nome Resumido"), m_nomeRes, 5}})
        .linha({{S("Nome"), m_nome, 5}})
        .linha({{S("Endereço"), endereco}, {S("Número"), numero}, {S("Complemento"), complemento}})
        .linha({{S("Bairro"), bairro}, {S("Cidade"), cidade, 3}})
        .linha({{S("UF"), uf}, {S("CEP"), cep}})
        .linha({{S("Contato"), m_contato}, {S("Telefone"), telefone}, {S("Procuração"), procuracao}})
        .linha({{S("CNPJ / CPF"), nullptr, 1, identificador},
                {S("Inscrição Estadual"), estadual},
                {S("Inscrição Municipal / RG"), municipal}})
        .linha({{S("Cod Pais"), codPais}, {S("Nome do Pais"), nomePais, 3}})
        .linha({{S("E-mail"), email}, {S("Site"), site, 3}})
        .linha({{S(), tipoPessoa, 3}, {S(), tipos, 3}})
        .fim();

    auto *baixo = new QHBoxLayout;
    m_primeiro = m_barra->criar(AcaoRegistro::Primeiro, "btnPrimeiro", QStringLiteral("&Primeiro"), this);
    m_anterior = m_barra->criar(AcaoRegistro::Anterior, "btnAnterior", QStringLiteral("&Anterior"), this);
    m_proximo = m_barra->criar(AcaoRegistro::Proximo, "btnProximo", QStringLiteral("P&roximo"), this);
    m_ultimo = m_barra->criar(AcaoRegistro::Ultimo, "btnUltimo", QStringLiteral("&Ultimo"), this);
    m_pesquisar = botao(this, "btnPesquisar", QStringLiteral("P&esquisar"));
    m_importarCsv = botao(this, "btnImportarCSV", QStringLiteral("I&mportar CSV"));
    auto *sair = botao(this, "btnSair", QStringLiteral("Sai&r"));
    for (QAbstractButton *b : {m_primeiro, m_anterior, m_proximo, m_ultimo, m_pesquisar, m_importarCsv})
        baixo->addWidget(b);
    baixo->addStretch();
    baixo->addWidget(sair);
    layout->addLayout(baixo);
    m_consulta = new QLabel(this);
    m_consulta->setObjectName(QStringLiteral("lblConsulta"));
    layout->addWidget(m_consulta);

    m_barra->aoAcionar(AcaoRegistro::Inserir, [this] { inserir(); });
    m_barra->aoAcionar(AcaoRegistro::Editar, [this] { editar(); });
    m_barra->aoAcionar(AcaoRegistro::Salvar, [this] { gravar(); });
    m_barra->aoAcionar(AcaoRegistro::Cancelar, [this] { cancelar(); });
    m_barra->aoAcionar(AcaoRegistro::Excluir, [this] { excluir(); });
    conectar(m_pesquisar, pr, [this] { pesquisar(); });
    conectar(m_importarCsv, pr, [this] { importarCsv(); });
    conectar(m_consultarWS, pr, [this] { consultarWS(); });
    connect(sair, &QPushButton::clicked, this, &QDialog::close);

    connect(&c, &db::CachedView::stateChanged, this, &TfrmClientes::atualizar);
    connect(&c, &db::CachedView::reset, this, &TfrmClientes::atualizar);
    connect(&c, &db::CachedView::currentChanged, this, &TfrmClientes::atualizar);
    atualizar();
    resize(760, 460);
}

void TfrmClientes::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    if (m_direitosAplicados)
        return;
    m_direitosAplicados = true;
    m_paginas->setCurrentIndex(0);
    const QString registro = QStringLiteral("CLIENTE");
    executarAcao(m_shell.prompts(), [&] {
        m_barra->aplicarDireitos(m_shell, registro, m_pesquisar);
        const Direitos d = direitosDoUsuario(m_shell, registro);
        if (!d.inserir)
            m_importarCsv->setVisible(false);
        if (!d.editar)
            m_consultarWS->setVisible(false);
    });
}

void TfrmClientes::atualizar()
{
    const db::CachedView &c = *m_dm.cdsClientes;
    const bool navegando = c.state() == State::Browsing;
    const bool editando = c.state() == State::Editing || c.state() == State::Inserting;
    const int n = c.recordCount();
    const int i = c.currentIndex();
    m_pesquisar->setEnabled(navegando);
    m_importarCsv->setEnabled(navegando);
    m_consultarWS->setEnabled(c.isOpen() && (n > 0 || editando));
    // Typing changes a row only after "Inserir" or "Editar".
    for (QWidget *w : std::as_const(m_campos)) {
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setReadOnly(!editando);
        else
            w->setEnabled(editando);
    }
}

void TfrmClientes::mostrarIdentificador(const QString &tipo)
{
    const QString campo = tipo.isEmpty() ? QStringLiteral("CNPJ") : campoIdentificador(tipo);
    m_cnpj->setVisible(campo == QLatin1String("CNPJ"));
    m_cpf->setVisible(campo == QLatin1String("CPF"));
    m_exterior->setVisible(campo == QLatin1String("EXTERIOR"));
}

void TfrmClientes::concluirDigitacao()
{
    // Leaving the edit in progress stores (or reports) what was typed.
    m_nomeRes->setFocus();
    m_nome->setFocus();
    m_nomeRes->setFocus();
}

void TfrmClientes::inserir()
{
    m_paginas->setCurrentIndex(0);
    novoCliente(m_dm);
    m_nomeRes->setFocus();
}

void TfrmClientes::editar()
{
    db::CachedView &c = *m_dm.cdsClientes;
    if (c.recordCount() == 0)
        return;
    c.edit();
    m_nomeRes->setFocus();
}

void TfrmClientes::gravar()
{
    concluirDigitacao();
    gravarCliente(m_dm, m_shell.prompts());
}

void TfrmClientes::cancelar()
{
    db::CachedView &c = *m_dm.cdsClientes;
    if (m_shell.prompts().mensagem(Icone::Aviso, QStringLiteral("Atenção"), QStringLiteral("Deseja cancelar?"),
                                   BotaoSim | BotaoNao, BotaoNao)
        != BotaoSim)
        return;
    if (c.state() != State::Browsing)
        c.cancel();
    // A new client the database refused is dropped as well.
    if (c.recordCount() > 0 && !c.currentInDatabase())
        c.remove();
}

void TfrmClientes::excluir()
{
    db::CachedView &c = *m_dm.cdsClientes;
    if (c.recordCount() == 0)
        return;
    if (m_shell.prompts().mensagem(Icone::Aviso, QStringLiteral("Atenção"),
                                   QStringLiteral("Deseja excluir esse cliente?"), BotaoSim | BotaoNao, BotaoNao)
        == BotaoSim)
        c.remove();
}

void TfrmClientes::pesquisar()
{
    const QString codigo = Pesquisar(m_shell, {QStringLiteral("clientes"),
                                                QStringLiteral("nome_res, cnpj, cpf, codigo, referencia"), 4,
                                                QStringLiteral("codigo")});
    if (!codigo.isEmpty())
        m_dm.cdsClientes->locate(QStringLiteral("CODIGO"), codigo);
}

void TfrmClientes::importarCsv()
{
    Prompts &pr = m_shell.prompts();
    const QString aviso = QStringLiteral(
        "ATENÇÃO!!! O arquivo obrigatoriamente terá que ser na extensão .CSV\n\n"
        "Os informações terão que estar nesta ordem: \n"
        "Referencia, Nome Resumido, Tipo IMP, Tipo EXP, Tipo FAB,\n"
        "Nome, Endereço, Número, Complemento, Bairro, CEP,\n"
        "Cidade, UF, Código Pais, Nome Pais, Contato, Telefone,\n"
        "Procuração, Tipo Pessoa, CNPJ, CPF, Exterior,\n"
        "Inscrição Estadual, Inscrição Municipal/RG.\n\n"
        "Confirma a importação do arquivo?");
    if (pr.mensagem(Icone::Aviso, QStringLiteral("Atenção"), aviso, BotaoSim | BotaoNao, BotaoSim) != BotaoSim)
        return;
    const QString arquivo = pr.abrirArquivo(QStringLiteral("Importar CSV de clientes"), QString(),
                                            QStringLiteral("Arquivos CSV (*.csv);;Todos os arquivos (*)"));
    if (arquivo.isEmpty())
        return;
    m_paginas->setCurrentIndex(0);
    importarClientesCsv(m_dm, pr, arquivo);
}

void TfrmClientes::consultarWS()
{
    db::CachedView &c = *m_dm.cdsClientes;
    if (!c.isOpen() || (c.recordCount() == 0 && c.state() != State::Inserting))
        return;
    m_nomeRes->setFocus();
    m_consulta->setText(QStringLiteral("Consultando"));
    m_consulta->repaint();
    try {
        ConsultaCnpj consulta = configurarConsultaCnpj(m_shell.pastaPrograma() + kArquivoTalvor, m_shell.cofre());
        if (!m_autoridades.isEmpty())
            consulta.opcoes.autoridades = m_autoridades;
        QApplication::setOverrideCursor(Qt::WaitCursor);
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
        throw;
    }
    m_contato->setFocus();
    m_consulta->setText(QStringLiteral("Consulta finalizada"));
}

void TfrmClientes::done(int r)
{
    // An edit left unsaved is dropped with the window.
    executarAcao(m_shell.prompts(), [this] {
        db::CachedView &c = *m_dm.cdsClientes;
        if (c.state() != State::Browsing)
            c.cancel();
    });
    QDialog::done(r);
}

} // namespace vestra
