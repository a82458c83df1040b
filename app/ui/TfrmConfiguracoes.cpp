/*
 * Edits the program's configuration in a six-page dialog. It uses fields bound to the data
 * module's cdsConfiguracao, two lists (Siscomex logins and certificates) filled through their own
 * edits and a grid context menu, and proxy and webservice settings kept in the talvor ini file
 * plus the secret store. Bound fields put the configuration row into edit through
 * editarConfiguracao, and &Salvar, enabled only while that row is being edited or inserted, posts
 * it through salvarConfiguracao. Stored passwords are never loaded back into an edit: an empty
 * password edit means keep the stored one. Double clicks on some labels and group boxes are caught
 * in eventFilter, and done cancels every unposted edit of the three views when the window closes.
 */
#include "app/ui/TfrmConfiguracoes.h"

#include "app/core/Certificado.h"
#include "app/core/Configuracao.h"
#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/core/Talvor.h"
#include "app/ui/Acao.h"
#include "app/ui/Campos.h"
#include "app/ui/Grade.h"
#include "platform/db/CachedView.h"
#include "platform/db/ViewModel.h"
#include "platform/io/Arquivo.h"
#include "platform/io/IniFile.h"
#include "platform/secrets/Cofre.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace vestra {

using State = db::CachedView::State;

namespace {

// With auto-default off, Enter in a line edit does not press the dialog's first button.
QPushButton *novoBotao(QWidget *pai, const QString &nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    return b;
}

// Password edits mask their echo; nothing else differs.
QLineEdit *novaEdicao(QWidget *pai, const QString &nome, bool senha = false)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    if (senha)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

} // namespace

TfrmConfiguracoes::TfrmConfiguracoes(Shell &shell, TDM &dm, QWidget *parent)
    : QDialog(parent), m_shell(shell), m_dm(dm)
{
    setObjectName(QStringLiteral("frmConfiguracoes"));
    resize(760, 520);
    auto *layout = new QVBoxLayout(this);
    m_paginas = new QTabWidget(this);
    m_paginas->setObjectName(QStringLiteral("pgcConfiguracoes"));
    m_paginas->addTab(paginaGeral(), QStringLiteral("Geral"));
    m_paginas->addTab(paginaCaminhos(), QStringLiteral("Caminhos"));
    m_paginas->addTab(paginaInterligacoes(), QStringLiteral("Interligações"));
    m_paginas->addTab(paginaSiscomex(), QStringLiteral("Siscomex"));
    m_paginas->addTab(paginaCertificados(), QStringLiteral("Certificados"));
    m_paginas->addTab(paginaConexao(), QStringLiteral("Conexão"));
    layout->addWidget(m_paginas, 1);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    m_salvar = novoBotao(this, QStringLiteral("btnSalvar"), QStringLiteral("&Salvar"));
    auto *sair = novoBotao(this, QStringLiteral("btnSair"), QStringLiteral("Sai&r"));
    botoes->addWidget(m_salvar);
    botoes->addWidget(sair);
    layout->addLayout(botoes);

    Prompts &p = m_shell.prompts();
    // The Salvar button posts the configuration row only. The Siscomex and certificate lists have
    // their own Salvar buttons, and the Conexão page has its Aplicar buttons.
    conectar(m_salvar, p, [this] { salvarConfiguracao(m_dm); });
    connect(sair, &QPushButton::clicked, this, &QDialog::close);
    // Follows the view's state so Salvar is live only when there is something to post. It is
    // called once right away because stateChanged reports only later changes.
    auto estado = [this] {
        const State s = m_dm.cdsConfiguracao->state();
        m_salvar->setEnabled(s == State::Editing || s == State::Inserting);
    };
    connect(m_dm.cdsConfiguracao, &db::CachedView::stateChanged, this, estado);
    estado();

    // carregarLogo and lerTalvor run last because they fill m_logo and the connection edits, which
    // exist only after the page builders above have run.
    m_paginas->setCurrentIndex(0);
    carregarLogo();
    lerTalvor();
}

QString TfrmConfiguracoes::talvor() const
{
    // The folder and the file name are joined with no separator added, as are the paths in
    // carregarLogo, alterarLogo and escolherPem.
    return m_shell.pastaPrograma() + kArquivoTalvor;
}

QWidget *TfrmConfiguracoes::paginaGeral()
{
    auto *pagina = new QWidget(this);
    auto *layout = new QVBoxLayout(pagina);
    auto *form = new QFormLayout;
    db::CachedView &c = *m_dm.cdsConfiguracao;
    Prompts &p = m_shell.prompts();
    // This label gets the event filter: a double click on it opens editarEmpresa, which is how the
    // three read-only fields below change.
    auto *rotulo = new QLabel(QStringLiteral("Despachante"), pagina);
    rotulo->setObjectName(QStringLiteral("lblDespachante"));
    rotulo->setToolTip(QStringLiteral("Duplo clique para alterar"));
    rotulo->installEventFilter(this);
    // Each entry gives the edit's name, its bound field, and either a ready label or the text for
    // one; only the first uses the filtered label.
    const struct {
        const char *nome, *campo;
        QLabel *rotulo;
        const char *texto;
    } campos[] = {{"edtDespachante", "DESPACHANTE", rotulo, ""},
                  {"edtSequencia", "PROCESSO_SEQUENCIA", nullptr, "Sequência"},
                  {"edtMascara", "PROCESSO_MASCARA", nullptr, "Mascara"}};
    for (const auto &k : campos) {
        QLineEdit *e = novaEdicao(pagina, QString::fromLatin1(k.nome));
        // Read-only, since these values are changed through editarEmpresa's prompts, which
        // validate the sequence.
        e->setReadOnly(true);
        ligarCampo(e, c, QString::fromLatin1(k.campo), p);
        if (k.rotulo)
            form->addRow(k.rotulo, e);
        else
            form->addRow(QString::fromUtf8(k.texto), e);
    }
    layout->addLayout(form);
    auto *caixa = new QGroupBox(QStringLiteral(" LOGOTIPO "), pagina);
    auto *caixaLayout = new QVBoxLayout(caixa);
    m_logo = new QLabel(caixa);
    m_logo->setObjectName(QStringLiteral("imgLogo"));
    m_logo->setMinimumSize(200, 100);
    m_logo->setAlignment(Qt::AlignCenter);
    auto *alterar = novoBotao(caixa, QStringLiteral("btnAlterarLogo"), QStringLiteral("&Alterar"));
    caixaLayout->addWidget(m_logo, 1);
    caixaLayout->addWidget(alterar, 0, Qt::AlignLeft);
    layout->addWidget(caixa, 1);
    conectar(alterar, p, [this] { alterarLogo(); });
    return pagina;
}

// Builds one read-only folder edit with a "..." button. The dialog starts at the current text, and
// a cancelled choice (an empty result) leaves the row untouched. Names come from nome:
// "PathXmlSave" gives edtPathXmlSave and btnPathXmlSave.
QWidget *TfrmConfiguracoes::campoPasta(QWidget *pai, const QString &titulo, const QString &campo, const QString &nome)
{
    db::CachedView &c = *m_dm.cdsConfiguracao;
    Prompts &p = m_shell.prompts();
    auto *linha = new QWidget(pai);
    auto *layout = new QHBoxLayout(linha);
    layout->setContentsMargins(0, 0, 0, 0);
    QLineEdit *e = novaEdicao(linha, QStringLiteral("edt") + nome);
    e->setReadOnly(true);
    ligarCampo(e, c, campo, p);
    auto *botao = novoBotao(linha, QStringLiteral("btn") + nome, QStringLiteral("..."));
    botao->setToolTip(titulo);
    layout->addWidget(e, 1);
    layout->addWidget(botao);
    conectar(botao, p, [this, campo, e] {
        const QString pasta = m_shell.prompts().escolherPasta(QStringLiteral("Selecione a pasta"), e->text());
        if (pasta.isEmpty())
            return;
        // The row is put into edit first, so setValue acts on a row being edited and Salvar
        // becomes enabled.
        editarConfiguracao(m_dm);
        m_dm.cdsConfiguracao->setValue(campo, pasta);
    });
    return linha;
}

QWidget *TfrmConfiguracoes::paginaCaminhos()
{
    auto *pagina = new QWidget(this);
    auto *layout = new QVBoxLayout(pagina);
    const struct {
        const char *titulo, *campo, *nome;
    } pastas[] = {{" SALVAR XML ", "PATH_XML_SAVE", "PathXmlSave"}, {" LEITURA XML ", "PATH_XML_LER", "PathXmlLer"}};
    for (const auto &k : pastas) {
        auto *caixa = new QGroupBox(QString::fromLatin1(k.titulo), pagina);
        caixa->setObjectName(QStringLiteral("gb") + QString::fromLatin1(k.nome));
        // eventFilter reads this property to know which field a double click on the box clears; a
        // box without it is ignored there.
        caixa->setProperty("campo", QString::fromLatin1(k.campo));
        caixa->setToolTip(QStringLiteral("Duplo clique limpa a pasta"));
        caixa->installEventFilter(this);
        auto *l = new QVBoxLayout(caixa);
        l->addWidget(campoPasta(caixa, QString::fromLatin1(k.titulo).trimmed(), QString::fromLatin1(k.campo),
                                QString::fromLatin1(k.nome)));
        layout->addWidget(caixa);
    }
    auto *lote = new QGroupBox(QStringLiteral(" LOTE ID "), pagina);
    auto *l = new QVBoxLayout(lote);
    QLineEdit *e = novaEdicao(lote, QStringLiteral("edtLoteId"));
    // LOTE_ID is typed directly instead of chosen with a folder dialog.
    ligarCampo(e, *m_dm.cdsConfiguracao, QStringLiteral("LOTE_ID"), m_shell.prompts());
    l->addWidget(e);
    layout->addWidget(lote);
    layout->addStretch();
    return pagina;
}

QWidget *TfrmConfiguracoes::paginaInterligacoes()
{
    auto *pagina = new QWidget(this);
    auto *layout = new QVBoxLayout(pagina);
    db::CachedView &c = *m_dm.cdsConfiguracao;
    Prompts &p = m_shell.prompts();

    auto *siscex = new QGroupBox(QStringLiteral(" SISCEX "), pagina);
    auto *sl = new QVBoxLayout(siscex);
    sl->addWidget(campoPasta(siscex, QStringLiteral("SISCEX"), QStringLiteral("PATH_SISCEX"), QStringLiteral("PathSiscex")));
    auto *somente = new QCheckBox(QStringLiteral("Utilizar somente o cadastro do siscex (Clientes)"), siscex);
    somente->setObjectName(QStringLiteral("chkSiscexClientes"));
    ligarCampo(somente, c, QStringLiteral("SISCEX_CLIENTES"), p);
    sl->addWidget(somente);
    auto *fup = new QHBoxLayout;
    auto *lblFup = new QLabel(QStringLiteral("FollowUp"), siscex);
    lblFup->setObjectName(QStringLiteral("lblFollowUp"));
    // lblFollowUp and lblDias also open editarEmpresa on a double click (see eventFilter), though
    // they sit in the SISCEX box.
    lblFup->installEventFilter(this);
    QLineEdit *dias = novaEdicao(siscex, QStringLiteral("edtFupDias"));
    ligarCampo(dias, c, QStringLiteral("SISCEX_FUP_DIAS"), p);
    auto *lblDias = new QLabel(QStringLiteral("dia(s)"), siscex);
    lblDias->setObjectName(QStringLiteral("lblDias"));
    lblDias->installEventFilter(this);
    auto *situacao = new QComboBox(siscex);
    situacao->setObjectName(QStringLiteral("cbSituacao"));
    situacao->addItems({QStringLiteral("Averbado"), QStringLiteral("Averbado + Data Faturamento"),
                        QStringLiteral("Data Faturamento"), QStringLiteral("Data do BL")});
    ligarCampo(situacao, c, QStringLiteral("SISCEX_FUP_SITUACAO"), p);
    fup->addWidget(lblFup);
    fup->addWidget(dias);
    fup->addWidget(lblDias);
    fup->addWidget(situacao, 1);
    sl->addLayout(fup);
    layout->addWidget(siscex);

    auto *iww = new QGroupBox(QStringLiteral(" IRMA - IWW "), pagina);
    auto *il = new QVBoxLayout(iww);
    il->addWidget(campoPasta(iww, QStringLiteral("IRMA - IWW"), QStringLiteral("PATH_IWW"), QStringLiteral("PathIww")));
    auto *auto_ = new QCheckBox(QStringLiteral("Abrir automaticamente"), iww);
    auto_->setObjectName(QStringLiteral("chkIwwAutomatico"));
    ligarCampo(auto_, c, QStringLiteral("IWW_AUTOMATICO"), p);
    il->addWidget(auto_);
    layout->addWidget(iww);
    layout->addStretch();
    return pagina;
}

QWidget *TfrmConfiguracoes::paginaSiscomex()
{
    auto *pagina = new QWidget(this);
    auto *layout = new QVBoxLayout(pagina);
    auto *form = new QFormLayout;
    // These three edits are not bound to the view. salvarSiscomex copies them into cdsSiscomex,
    // and the Alterar action copies the current row back.
    m_siscomexNome = novaEdicao(pagina, QStringLiteral("edtNomeSiscomex"));
    m_siscomexUsuario = novaEdicao(pagina, QStringLiteral("edtUsuarioSiscomex"));
    m_siscomexSenha = novaEdicao(pagina, QStringLiteral("edtSenhaSiscomex"), true);
    form->addRow(QStringLiteral("Nome"), m_siscomexNome);
    form->addRow(QStringLiteral("Usuário no IWW"), m_siscomexUsuario);
    form->addRow(QStringLiteral("Senha"), m_siscomexSenha);
    layout->addLayout(form);
    auto *salvar = novoBotao(pagina, QStringLiteral("btnSalvarSiscomex"), QStringLiteral("Salvar"));
    layout->addWidget(salvar, 0, Qt::AlignLeft);
    auto *grade = new QTableView(pagina);
    grade->setObjectName(QStringLiteral("dbgSiscomex"));
    ligarGrade(grade, *m_dm.cdsSiscomex);
    mostrarColunas(grade, {{QStringLiteral("NOME"), QStringLiteral("Nome")},
                           {QStringLiteral("USUARIO"), QStringLiteral("Usuário")}});
    grade->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *alterar = new QAction(QStringLiteral("&Alterar"), grade);
    alterar->setObjectName(QStringLiteral("AlterarSiscomex1"));
    auto *excluir = new QAction(QStringLiteral("&Excluir"), grade);
    excluir->setObjectName(QStringLiteral("ExcluirSiscomex1"));
    grade->addAction(alterar);
    grade->addAction(excluir);
    layout->addWidget(grade, 1);

    Prompts &p = m_shell.prompts();
    conectar(salvar, p, [this] { salvarSiscomex(); });
    // Alterar puts the current row into edit and fills the edits, so the next Salvar overwrites
    // that row instead of appending. Nothing happens on an empty list.
    conectar(alterar, p, [this] {
        db::CachedView &s = *m_dm.cdsSiscomex;
        if (s.recordCount() == 0)
            return;
        s.edit();
        m_siscomexNome->setText(s.text(QStringLiteral("NOME")));
        m_siscomexUsuario->setText(s.text(QStringLiteral("USUARIO")));
        m_siscomexSenha->clear(); // a stored password is never shown; empty keeps it
        m_siscomexSenha->setPlaceholderText(QStringLiteral("(manter a senha guardada)"));
    });
    // Excluir acts only while browsing, so a row opened by Alterar cannot be removed mid-edit. The
    // code is read before remove, because the row is gone afterwards, and it is used to drop the
    // matching password from the secret store.
    conectar(excluir, p, [this] {
        db::CachedView &s = *m_dm.cdsSiscomex;
        if (s.recordCount() == 0 || s.state() != State::Browsing)
            return;
        const int cod = s.value(QStringLiteral("COD_SISCOMEX")).toInt();
        s.remove();
        m_shell.cofre().apagar(segredoSiscomex(cod));
    });
    return pagina;
}

QWidget *TfrmConfiguracoes::paginaCertificados()
{
    auto *pagina = new QWidget(this);
    auto *layout = new QVBoxLayout(pagina);
    auto *form = new QFormLayout;
    m_certNome = novaEdicao(pagina, QStringLiteral("edtNomeCertificado"));
    // Holds a file name inside the program folder, as escolherPem and novoCertificado set it.
    m_certArquivo = novaEdicao(pagina, QStringLiteral("edtArquivoCertificado"));
    auto *linha = new QHBoxLayout;
    auto *escolher = novoBotao(pagina, QStringLiteral("btnArquivoCertificado"), QStringLiteral("..."));
    linha->addWidget(m_certArquivo, 1);
    linha->addWidget(escolher);
    form->addRow(QStringLiteral("Nome"), m_certNome);
    form->addRow(QStringLiteral("Arquivo"), linha);
    layout->addLayout(form);
    auto *salvar = novoBotao(pagina, QStringLiteral("btnSalvarCertificado"), QStringLiteral("Salvar"));
    layout->addWidget(salvar, 0, Qt::AlignLeft);
    auto *grade = new QTableView(pagina);
    grade->setObjectName(QStringLiteral("dbgCertificados"));
    ligarGrade(grade, *m_dm.cdsConfiguracoesCertificado);
    mostrarColunas(grade, {{QStringLiteral("NOME"), QStringLiteral("Nome")},
                           {QStringLiteral("ARQUIVO"), QStringLiteral("Arquivo")}});
    grade->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *alterar = new QAction(QStringLiteral("&Alterar"), grade);
    alterar->setObjectName(QStringLiteral("AlterarCertificado1"));
    auto *excluir = new QAction(QStringLiteral("&Excluir"), grade);
    excluir->setObjectName(QStringLiteral("ExcluirCertificado1"));
    auto *novo = new QAction(QStringLiteral("Novo certificado"), grade);
    novo->setObjectName(QStringLiteral("NovoCertificado1"));
    grade->addAction(alterar);
    grade->addAction(excluir);
    grade->addAction(novo);
    layout->addWidget(grade, 1);

    Prompts &p = m_shell.prompts();
    conectar(escolher, p, [this] { escolherPem(); });
    conectar(salvar, p, [this] { salvarCertificado(); });
    // Same pattern as the Siscomex Alterar: the next Salvar overwrites the row put into edit here.
    conectar(alterar, p, [this] {
        db::CachedView &c = *m_dm.cdsConfiguracoesCertificado;
        if (c.recordCount() == 0)
            return;
        c.edit();
        m_certNome->setText(c.text(QStringLiteral("NOME")));
        m_certArquivo->setText(c.text(QStringLiteral("ARQUIVO")));
    });
    conectar(excluir, p, [this] {
        db::CachedView &c = *m_dm.cdsConfiguracoesCertificado;
        if (c.recordCount() > 0 && c.state() == State::Browsing)
            c.remove();
    });
    // Novo certificado converts a PFX/P12 file and adds its row at once, unlike the "..." button,
    // which only picks a PEM for Salvar.
    conectar(novo, p, [this] { novoCertificado(); });
    return pagina;
}

QWidget *TfrmConfiguracoes::paginaConexao()
{
    auto *pagina = new QWidget(this);
    auto *layout = new QVBoxLayout(pagina);
    Prompts &p = m_shell.prompts();

    auto *proxy = new QGroupBox(QStringLiteral(" PROXY "), pagina);
    auto *pf = new QFormLayout(proxy);
    m_proxyHost = novaEdicao(proxy, QStringLiteral("edtProxyHost"));
    m_proxyPorta = novaEdicao(proxy, QStringLiteral("edtProxyPorta"));
    m_proxyUsuario = novaEdicao(proxy, QStringLiteral("edtProxyUsuario"));
    m_proxySenha = novaEdicao(proxy, QStringLiteral("edtProxySenha"), true);
    pf->addRow(QStringLiteral("Host"), m_proxyHost);
    pf->addRow(QStringLiteral("Porta"), m_proxyPorta);
    pf->addRow(QStringLiteral("Usuário"), m_proxyUsuario);
    pf->addRow(QStringLiteral("Senha"), m_proxySenha);
    auto *aplicarProxy_ = novoBotao(proxy, QStringLiteral("btnAplicarProxy"), QStringLiteral("Aplicar"));
    pf->addRow(aplicarProxy_);
    layout->addWidget(proxy);

    auto *ws = new QGroupBox(QStringLiteral(" WEBSERVICE "), pagina);
    auto *wf = new QFormLayout(ws);
    m_cTimeout = novaEdicao(ws, QStringLiteral("edtCTimeout"));
    m_rTimeout = novaEdicao(ws, QStringLiteral("edtRTimeout"));
    m_sTimeout = novaEdicao(ws, QStringLiteral("edtSTimeout"));
    m_ambiente = novaEdicao(ws, QStringLiteral("edtAmbiente"));
    m_ambiente->setPlaceholderText(QStringLiteral("Homologação ou vazio para produção"));
    wf->addRow(QStringLiteral("Conexão (ms)"), m_cTimeout);
    wf->addRow(QStringLiteral("Resposta (ms)"), m_rTimeout);
    wf->addRow(QStringLiteral("Envio (ms)"), m_sTimeout);
    wf->addRow(QStringLiteral("Ambiente"), m_ambiente);
    auto *aplicarWs = novoBotao(ws, QStringLiteral("btnAplicarWebservice"), QStringLiteral("Aplicar"));
    wf->addRow(aplicarWs);
    layout->addWidget(ws);
    layout->addStretch();

    // Numbers only: typing anything else is refused at once.
    m_proxyPorta->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), m_proxyPorta));
    for (QLineEdit *e : {m_cTimeout, m_rTimeout, m_sTimeout})
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), e));

    conectar(aplicarProxy_, p, [this] { aplicarProxy(); });
    conectar(aplicarWs, p, [this] { aplicarWebservice(); });
    return pagina;
}

// Fills the Conexão page from the ini each time the window is built. The proxy password comes from
// the secret store only to decide whether the hint is shown.
void TfrmConfiguracoes::lerTalvor()
{
    const QString ini = talvor();
    m_proxyHost->setText(io::lerIni(ini, QStringLiteral("PROXY"), QStringLiteral("SERVER")));
    m_proxyPorta->setText(io::lerIni(ini, QStringLiteral("PROXY"), QStringLiteral("PORT")));
    m_proxyUsuario->setText(io::lerIni(ini, QStringLiteral("PROXY"), QStringLiteral("USERNAME")));
    // The password is never shown back; an empty edit keeps it.
    m_proxySenha->clear();
    try {
        // ler yields an optional value; a present value shows the hint.
        if (m_shell.cofre().ler(kSegredoProxy))
            m_proxySenha->setPlaceholderText(QStringLiteral("(senha guardada)"));
    } catch (const std::exception &) {
        // an unreadable store just shows no hint
    }
    m_cTimeout->setText(io::lerIni(ini, QStringLiteral("CONEXAO"), QStringLiteral("C-TIMEOUT")));
    m_rTimeout->setText(io::lerIni(ini, QStringLiteral("CONEXAO"), QStringLiteral("R-TIMEOUT")));
    m_sTimeout->setText(io::lerIni(ini, QStringLiteral("CONEXAO"), QStringLiteral("S-TIMEOUT")));
    m_ambiente->setText(io::lerIni(ini, QStringLiteral("CONEXAO"), QStringLiteral("AMBIENTE")));
}

namespace {

// An empty text or a whole number from `minimo` to `maximo`.
bool numeroValido(const QString &texto, qint64 minimo, qint64 maximo)
{
    // Example: " 8080 " trims to "8080", matches, and falls within 1 to 65535. "0" fails the range
    // check, "-1" and "12a" fail the pattern, and "" is accepted as leaving the value empty.
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return true;
    // At most 10 digits keeps toLongLong well inside qint64, so the range test sees the true
    // value.
    static const QRegularExpression digitos(QStringLiteral("^\\d{1,10}$"));
    if (!digitos.match(t).hasMatch())
        return false;
    const qint64 n = t.toLongLong();
    return n >= minimo && n <= maximo;
}

} // namespace

void TfrmConfiguracoes::aplicarProxy()
{
    // Nothing is written until every value is one the program can use.
    if (!numeroValido(m_proxyPorta->text(), 1, 65535)) {
        m_shell.prompts().avisar(QStringLiteral("Porta inválida: \"%1\". Informe um número de 1 a 65535.")
                                     .arg(m_proxyPorta->text()));
        m_proxyPorta->setFocus();
        return;
    }
    // An empty edit keeps the stored password: it is read back and passed along, so gravarProxy
    // writes every value together.
    QString senha = m_proxySenha->text();
    if (senha.isEmpty())
        senha = m_shell.cofre().ler(kSegredoProxy).value_or(QString());
    gravarProxy(talvor(), m_shell.cofre(), m_proxyHost->text(), m_proxyPorta->text(), m_proxyUsuario->text(), senha);
    m_proxySenha->clear();
    // After writing, the hint appears only if a password is now stored.
    m_proxySenha->setPlaceholderText(senha.isEmpty() ? QString() : QStringLiteral("(senha guardada)"));
    m_shell.prompts().mensagem(Icone::Informacao, QStringLiteral("Config. Proxy"),
                               QStringLiteral("Configurações de proxy aplicada com sucesso!!"));
}

void TfrmConfiguracoes::aplicarWebservice()
{
    // Checks run in edit order, and the first invalid value gets the warning and the focus.
    // Nothing is written unless all three pass; empty values pass.
    for (QLineEdit *e : {m_cTimeout, m_rTimeout, m_sTimeout})
        if (!numeroValido(e->text(), 1, 999999999)) {
            m_shell.prompts().avisar(
                QStringLiteral("Tempo limite inválido: \"%1\". Informe um número de milissegundos.").arg(e->text()));
            e->setFocus();
            return;
        }
    gravarWebservice(talvor(), m_cTimeout->text(), m_rTimeout->text(), m_sTimeout->text(), m_ambiente->text());
    m_shell.prompts().mensagem(Icone::Informacao, QStringLiteral("Config. Proxy"),
                               QStringLiteral("Configurações de Webservice aplicada com sucesso!!"));
}

void TfrmConfiguracoes::carregarLogo()
{
    // A fixed path. A missing or unloadable file clears the label, so no stale picture stays
    // shown.
    const QString arquivo = m_shell.pastaPrograma() + QStringLiteral("imagens/logo.bmp");
    QPixmap imagem;
    // Scaled to fit at least 200×100, keeping the aspect ratio.
    if (QFileInfo::exists(arquivo) && imagem.load(arquivo))
        m_logo->setPixmap(imagem.scaled(m_logo->minimumSize().expandedTo(QSize(200, 100)), Qt::KeepAspectRatio,
                                        Qt::SmoothTransformation));
    else
        m_logo->clear();
}

void TfrmConfiguracoes::alterarLogo()
{
    QStringList formatos;
    // Builds one "*.ext" pattern per format Qt can read, so any readable image can be chosen and
    // then converted.
    for (const QByteArray &f : QImageReader::supportedImageFormats())
        formatos << QStringLiteral("*.") + QString::fromLatin1(f);
    const QString escolhido = m_shell.prompts().abrirArquivo(
        QStringLiteral("Selecione o logotipo"), m_shell.pastaPrograma(),
        QStringLiteral("Imagens (%1)").arg(formatos.join(QLatin1Char(' '))));
    if (escolhido.isEmpty() || !QFileInfo::exists(escolhido))
        return;
    const QString pasta = m_shell.pastaPrograma() + QStringLiteral("imagens");
    // mkpath creates the folder if it is missing and does nothing if it exists.
    QDir().mkpath(pasta);
    // Kept as a BMP file, the name the reports read.
    QImage imagem(escolhido);
    if (imagem.isNull())
        throw std::runtime_error(QStringLiteral("O arquivo %1 não é uma imagem.").arg(escolhido).toStdString());
    const QString destino = pasta + QStringLiteral("/logo.bmp");
    // The image is encoded in memory first, so a failed encode throws before the old logo file is
    // touched.
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    if (!imagem.save(&buffer, "BMP"))
        throw std::runtime_error(QStringLiteral("Não foi possível gravar %1.").arg(destino).toStdString());
    io::gravarArquivoOuFalhar(destino, bmp);
    // Reloads from disk, so the label shows what was written.
    carregarLogo();
}

// Asks for three values in turn, each prompt starting at the current value; a cancelled prompt
// keeps that value (value_or). The sequence prompt repeats until sequenciaValida accepts or the
// user cancels. Unlike the rest of the window, this posts at once instead of waiting for Salvar.
void TfrmConfiguracoes::editarEmpresa()
{
    db::CachedView &c = *m_dm.cdsConfiguracao;
    // The row is put into edit before any prompt, so it is already editable when the values are
    // set below.
    editarConfiguracao(m_dm);
    Prompts &p = m_shell.prompts();
    const QString titulo = QStringLiteral("Configurações");
    const QString nome = p.entrada(titulo, QStringLiteral("Digite o nome da empresa:"), c.text(QStringLiteral("DESPACHANTE")))
                             .value_or(c.text(QStringLiteral("DESPACHANTE")));
    const QString mascara = p.entrada(titulo, QStringLiteral("Digite a mascara:"), c.text(QStringLiteral("PROCESSO_MASCARA")))
                                .value_or(c.text(QStringLiteral("PROCESSO_MASCARA")));
    QString sequencia = c.text(QStringLiteral("PROCESSO_SEQUENCIA"));
    for (;;) {
        const auto digitada = p.entrada(titulo, QStringLiteral("Digite a sequência:"), sequencia);
        if (!digitada)
            break;
        // The text stored is the one sequenciaValida returns, not the typed one.
        if (const auto valida = sequenciaValida(*digitada)) {
            sequencia = *valida;
            break;
        }
        p.avisar(QStringLiteral("A sequência deve ser um número de 0 a 9999."));
    }
    // All three values are set even when unchanged, so each post rewrites them and each log line
    // records them.
    c.setValue(QStringLiteral("DESPACHANTE"), nome);
    c.setValue(QStringLiteral("PROCESSO_MASCARA"), mascara);
    c.setValue(QStringLiteral("PROCESSO_SEQUENCIA"), sequencia);
    // The records are written whether the post succeeds or not. A log that
    // cannot be written is reported like any other failure; only when the
    // post failed too does the post's own error go first.
    const auto registrar = [&] {
        const QString rotina = QStringLiteral("Tela - Configurações");
        m_shell.GravarLog(kArquivoLog, rotina, QStringLiteral("Despachante: ") + nome);
        m_shell.GravarLog(kArquivoLog, rotina, QStringLiteral("Mascara: ") + mascara);
        m_shell.GravarLog(kArquivoLog, rotina, QStringLiteral("Sequência: ") + sequencia);
    };
    try {
        c.post();
    } catch (...) {
        try {
            registrar();
        } catch (const std::exception &) {
            // the post's error is the one the user must see
        }
        throw;
    }
    registrar();
}

// Browsing means a new login, so a row is appended; after Alterar the edited row is overwritten
// instead. The row's SENHA is always cleared.
void TfrmConfiguracoes::salvarSiscomex()
{
    db::CachedView &s = *m_dm.cdsSiscomex;
    if (s.state() == State::Browsing)
        s.append();
    s.setValue(QStringLiteral("NOME"), m_siscomexNome->text());
    s.setValue(QStringLiteral("USUARIO"), m_siscomexUsuario->text());
    s.setValue(QStringLiteral("SENHA"), QVariant()); // the password lives in the secret store
    // The code is read before and after post because an appended row may receive its key only when
    // posted. The password is stored under the posted code, and an entry under the earlier code is
    // removed. Example: 0 before post and 7 after means the secret goes to code 7 and the entry
    // for 0 is dropped.
    const int cod = s.value(QStringLiteral("COD_SISCOMEX")).toInt();
    s.post();
    const int gravado = s.value(QStringLiteral("COD_SISCOMEX")).toInt();
    // An empty password edit leaves the stored secret as it is, which is how Alterar keeps a
    // password.
    if (!m_siscomexSenha->text().isEmpty()) {
        m_shell.cofre().gravar(segredoSiscomex(gravado), m_siscomexSenha->text());
        if (cod != gravado)
            m_shell.cofre().apagar(segredoSiscomex(cod));
    }
    // The edits and hint are cleared so the next Salvar starts a new entry.
    m_siscomexNome->clear();
    m_siscomexUsuario->clear();
    m_siscomexSenha->clear();
    m_siscomexSenha->setPlaceholderText(QString());
}

// Copies the chosen PEM into the program folder and fills in only its file name; the row is
// written later by Salvar.
void TfrmConfiguracoes::escolherPem()
{
    const QString escolhido = m_shell.prompts().abrirArquivo(QStringLiteral("Salvar arquivo PEM"), QString(),
                                                             QStringLiteral("Arquivo PEM (*.pem);;Todos os Arquivos (*)"));
    if (escolhido.isEmpty() || !QFileInfo::exists(escolhido))
        return;
    const QString nome = QFileInfo(escolhido).fileName();
    const QString destino = m_shell.pastaPrograma() + nome;
    // canonicalFilePath is empty for a file that does not exist, so a missing destination counts
    // as different. Choosing the file already in the program folder skips the copy.
    if (QFileInfo(escolhido).canonicalFilePath() != QFileInfo(destino).canonicalFilePath()) {
        if (QFileInfo::exists(destino)
            && !m_shell.prompts().perguntar(QStringLiteral("O arquivo %1 já existe na pasta do programa. Substituir?").arg(nome),
                                            QStringLiteral("Certificado"), false))
            return;
        // QFile::copy does not overwrite an existing file, so the old one is removed first, after
        // the user has agreed.
        QFile::remove(destino);
        if (!QFile::copy(escolhido, destino))
            throw std::runtime_error(QStringLiteral("Não foi possível copiar %1.").arg(escolhido).toStdString());
        // The copy is restricted to owner read and write.
        QFile::setPermissions(destino, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    m_certArquivo->setText(nome);
}

// Browsing appends a row; after Alterar the edited row is overwritten. Empty edits are written as
// empty text.
void TfrmConfiguracoes::salvarCertificado()
{
    db::CachedView &c = *m_dm.cdsConfiguracoesCertificado;
    if (c.state() == State::Browsing)
        c.append();
    c.setValue(QStringLiteral("NOME"), m_certNome->text());
    c.setValue(QStringLiteral("ARQUIVO"), m_certArquivo->text());
    c.post();
    m_certNome->clear();
    m_certArquivo->clear();
}

// Each step can be cancelled with no change: choosing the file, naming it, confirming an
// overwrite, and typing the passphrase. importarPkcs12 runs before the table is touched, so if it
// throws, no row is added.
void TfrmConfiguracoes::novoCertificado()
{
    Prompts &p = m_shell.prompts();
    const QString origem = p.abrirArquivo(QStringLiteral("Abrir arquivo PFX/P12"), QString(),
                                          QStringLiteral("Arquivo PFX (*.pfx);;Arquivo P12 (*.p12);;Todos os Arquivos (*)"));
    if (origem.isEmpty() || !QFileInfo::exists(origem))
        return;
    const auto nome = p.entrada(QStringLiteral("Certificado"), QStringLiteral("Informe o nome: "));
    if (!nome)
        return;
    const QString arquivo = arquivoPemPara(*nome);
    // An empty result from arquivoPemPara means the name gave no usable file name.
    if (arquivo.isEmpty()) {
        p.avisar(QStringLiteral("Informe um nome com letras ou números."));
        return;
    }
    if (QFileInfo::exists(m_shell.pastaPrograma() + arquivo)
        && !p.perguntar(QStringLiteral("O arquivo %1 já existe. Substituir?").arg(arquivo), QStringLiteral("Certificado"),
                        false))
        return;
    const auto frase = p.entrada(QStringLiteral("Certificado"), QStringLiteral("Senha do certificado:"), QString(), true);
    if (!frase)
        return;
    importarPkcs12(origem, *frase, m_shell.pastaPrograma(), arquivo, m_shell.cofre());
    db::CachedView &c = *m_dm.cdsConfiguracoesCertificado;
    // Any edit left by Alterar is cancelled so the append starts a clean row; the typed edits are
    // left as they are.
    if (c.state() != State::Browsing)
        c.cancel();
    c.append();
    // The trimmed name is stored, while the file name came from the untrimmed name through
    // arquivoPemPara.
    c.setValue(QStringLiteral("NOME"), nome->trimmed());
    c.setValue(QStringLiteral("ARQUIVO"), arquivo);
    c.post();
}

// On a double click, the three labels open editarEmpresa, and a group box carrying "campo" clears
// that field after putting the row into edit. Returning true consumes the double click; every
// other event goes to the base filter.
bool TfrmConfiguracoes::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonDblClick) {
        const QString nome = o->objectName();
        if (nome == QLatin1String("lblDespachante") || nome == QLatin1String("lblFollowUp")
            || nome == QLatin1String("lblDias")) {
            executarAcao(m_shell.prompts(), [this] { editarEmpresa(); });
            return true;
        }
        const QString campo = o->property("campo").toString();
        if (!campo.isEmpty()) {
            executarAcao(m_shell.prompts(), [this, campo] {
                editarConfiguracao(m_dm);
                m_dm.cdsConfiguracao->setValue(campo, QVariant());
            });
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TfrmConfiguracoes::done(int r)
{
    // Leaving without "&Salvar" drops the unsaved edits, so no later post
    // elsewhere writes what the user abandoned.
    executarAcao(m_shell.prompts(), [this] {
        // All three views are covered, so rows put into edit by the Alterar actions are dropped
        // too. Escape and Sair end here as well, since QDialog's reject and close pass through
        // done.
        for (db::CachedView *v : {m_dm.cdsConfiguracao, m_dm.cdsSiscomex, m_dm.cdsConfiguracoesCertificado})
            if (v->state() != State::Browsing)
                v->cancel();
    });
    QDialog::done(r);
}

} // namespace vestra
