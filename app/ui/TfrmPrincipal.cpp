/*
 * Builds the program's main window: a menu bar, a toolbar with an exit button, two images and a
 * status bar, shown maximized. montarMenu creates the submenus and entries. It records each one by
 * object name in m_itens and, when given, its access flag in m_acessos. An entry is enabled only
 * if m_acoes holds an action under its name, so this window's own actions are added to m_acoes
 * before the entries are made. On the first show, aplicarAcessos disables or hides what the logged
 * user may not use and reveals the entries of sibling programs found in the program folder. done
 * writes a closing log line once.
 */
#include "app/ui/TfrmPrincipal.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/AbrirJanela.h"
#include "app/ui/Acao.h"
#include "app/ui/Aparencia.h"
#include "app/ui/TfrmSobre.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vestra {

namespace {

// Window variable of the about box.
TfrmSobre *frmSobre = nullptr;

} // namespace

TfrmPrincipal::TfrmPrincipal(Shell &shell, TDM &dm, AcoesMenu acoes, QWidget *parent)
    : QDialog(parent), m_shell(shell), m_dm(dm), m_acoes(std::move(acoes))
{
    setObjectName(QStringLiteral("frmPrincipal"));
    definirFormatos();
    // Adds minimize and maximize buttons to the dialog's title bar; the window is maximized at the
    // end of the constructor.
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_menu = new QMenuBar(this);
    m_menu->setObjectName(QStringLiteral("MainMenu1"));
    // Keeps the menu bar inside the window's layout even on platforms that have a global menu bar.
    m_menu->setNativeMenuBar(false);
    layout->setMenuBar(m_menu);

    auto *barra = new QToolBar(this);
    barra->setObjectName(QStringLiteral("ToolBar1"));
    barra->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QAction *sair = barra->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Sair"));
    sair->setObjectName(QStringLiteral("tbSair"));
    // The tool button gets the same object name as its action, so a lookup by name finds either
    // one.
    barra->widgetForAction(sair)->setObjectName(QStringLiteral("tbSair"));
    connect(sair, &QAction::triggered, this, &QDialog::close);
    layout->addWidget(barra);

    auto *fundo = new QLabel(this);
    fundo->setObjectName(QStringLiteral("Image1"));
    fundo->setAlignment(Qt::AlignCenter);
    fundo->setPixmap(imagemVestra(QSize(446, 267), QStringLiteral("Declarações de exportação")));
    // With the Ignored policy the pixmap sets no minimum size, so the window can shrink below
    // 446x267.
    fundo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(fundo, 1);

    auto *site = new QLabel(this);
    site->setObjectName(QStringLiteral("imgSite"));
    site->setAlignment(Qt::AlignCenter);
    site->setPixmap(imagemVestra(QSize(728, 60)));
    site->setToolTip(enderecoHomepage(m_shell.vestraIni()));
    // eventFilter recognises this label by its object name and opens the homepage on a
    // double-click.
    site->installEventFilter(this);
    layout->addWidget(site);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->addWidget(new QLabel(QStringLiteral("Vestra - Declarações de exportação"), status));
    status->setSizeGripEnabled(false);
    layout->addWidget(status);

    montarMenu();
    setWindowState(windowState() | Qt::WindowMaximized);
}

// pai must be either the menu bar or a QMenu, since anything that is not a QMenuBar is cast to
// QMenu. Registering the submenu's own action lets aplicarAcessos disable or hide the whole branch
// through its flag.
QMenu *TfrmPrincipal::submenu(QWidget *pai, const QString &nome, const QString &titulo, const QString &acesso)
{
    QMenu *m = nullptr;
    if (auto *barra = qobject_cast<QMenuBar *>(pai))
        m = barra->addMenu(titulo);
    else
        m = static_cast<QMenu *>(pai)->addMenu(titulo);
    m->setObjectName(nome);
    m->menuAction()->setObjectName(nome);
    m_itens.insert(nome, m->menuAction());
    if (!acesso.isEmpty())
        m_acessos.insert(nome, acesso);
    return m;
}

QAction *TfrmPrincipal::entrada(QMenu *menu, const QString &nome, const QString &titulo, const QString &acesso)
{
    QAction *a = menu->addAction(titulo);
    a->setObjectName(nome);
    m_itens.insert(nome, a);
    if (!acesso.isEmpty())
        m_acessos.insert(nome, acesso);
    // A name with no action in m_acoes gives an empty action, so the entry is created disabled and
    // left unconnected.
    const auto acao = m_acoes.value(nome);
    a->setEnabled(bool(acao));
    if (acao)
        conectar(a, m_shell.prompts(), [this, acao] { acao(*this); });
    return a;
}

void TfrmPrincipal::montarMenu()
{
    // Entries this window runs itself.
    m_acoes.insert(QStringLiteral("Sair2"), [](TfrmPrincipal &p) { p.close(); });
    m_acoes.insert(QStringLiteral("Sobre1"), [](TfrmPrincipal &) { AbrirJanela(frmSobre, QStringLiteral("About")); });
    m_acoes.insert(QStringLiteral("Homepage1"),
                   [](TfrmPrincipal &p) { p.abrirHomepage(); });
    // Maps menu items to sibling executables. comBanco makes iniciarIrmao pass this session's
    // database string to the program.
    const struct {
        const char *item;
        const char *programa;
        bool comBanco;
    } irmaos[] = {
        {"CertificadodeOrigem1", "modCO", false},     {"DraftBL1", "modDraftBL", false},
        {"miIntegracaoEIT", "modEIT", true},          {"ConsultarDUE1", "modConsultaDUE", false},
        {"ExtrairCSV1", "modExtrairQXB", false},      {"ModExterno1", "modExterno", false},
    };
    for (const auto &i : irmaos) {
        const QString programa = QString::fromLatin1(i.programa);
        const bool comBanco = i.comBanco;
        m_acoes.insert(QString::fromLatin1(i.item),
                       [programa, comBanco](TfrmPrincipal &p) { p.iniciarIrmao(programa, comBanco); });
    }
    // The follow-up entry starts the sibling program when it is there.
    if (!programaIrmao(QStringLiteral("modFollowUp")).isEmpty())
        m_acoes.insert(QStringLiteral("Cadastrar3"),
                       [](TfrmPrincipal &p) { p.iniciarIrmao(QStringLiteral("modFollowUp"), true); });

    using S = QString;
    QMenu *tabelas = submenu(m_menu, S("Tabelas1"), S("&Tabelas"));
    entrada(tabelas, S("Clientes1"), S("&Cliente"), S("ACESSO_TAB_CLIENTE"));
    entrada(tabelas, S("Exportadores1"), S("&Exportador"), S("ACESSO_TAB_EXPORTADOR"));
    entrada(tabelas, S("Importador1"), S("&Importador"), S("ACESSO_TAB_IMPORTADOR"));
    entrada(tabelas, S("CFOP1"), S("C&FOP"));
    entrada(tabelas, S("Despachante1"), S("&Despachante"), S("ACESSO_TAB_DESPACHANTE"));
    entrada(tabelas, S("Despesas1"), S("&Despesas"), S("ACESSO_TAB_DESPESAS"));
    entrada(tabelas, S("PadroDUE1"), S("&Padrão DU-E"));
    entrada(tabelas, S("PadroRE1"), S("Padrão &RE"));
    entrada(tabelas, S("Produtos1"), S("Pr&odutos"), S("ACESSO_TAB_PRODUTOS"));
    entrada(tabelas, S("Sindicato1"), S("Si&ndicato"), S("ACESSO_TAB_SINDICATO"));
    entrada(tabelas, S("Textos"), S("&Textos"), S("ACESSO_TAB_TEXTOS"));
    entrada(tabelas, S("Estados1"), S("Est&ados"), S("ACESSO_TAB_ESTADO"));
    QMenu *siscomex = submenu(tabelas, S("TabelasSiscomex1"), S("Tabelas - Siscome&x"));
    entrada(siscomex, S("Enquadramento"), S("Enquadramento"), S("ACESSO_TAB_ENQUADRAMENTO"));
    entrada(siscomex, S("Especie1"), S("&Especie"), S("ACESSO_TAB_ESPECIE"));
    entrada(siscomex, S("DocumentoInstrutivo1"), S("&Documento Instrutivo"), S("ACESSO_TAB_DOC_INSTRUTIVO"));
    entrada(siscomex, S("Incoterms"), S("Incoterms"), S("ACESSO_TAB_INCOTERMS"));
    entrada(siscomex, S("InstrumentodeNegociao"), S("Instrumento de Negociação"), S("ACESSO_TAB_INST_NEGOCIACAO"));
    entrada(siscomex, S("ModalidadedeTransacao"), S("Modalidade de Transação"), S("ACESSO_TAB_MODALIDADE_TRANS"));
    entrada(siscomex, S("Moeda"), S("Moeda"), S("ACESSO_TAB_MOEDA"));
    entrada(siscomex, S("NCM"), S("NCM"), S("ACESSO_TAB_NCM"));
    entrada(siscomex, S("NCMAtributo1"), S("NCM Atributo"));
    entrada(siscomex, S("NCMDestaque1"), S("NCM Destaque"));
    entrada(siscomex, S("NALADI"), S("Naladi"), S("ACESSO_TAB_NALADI"));
    entrada(siscomex, S("Paises1"), S("&Paises"), S("ACESSO_TAB_PAISES"));
    entrada(siscomex, S("Recinto1"), S("&Recinto"));
    entrada(siscomex, S("UnidMedida1"), S("Unid. Medida Estatistica"), S("ACESSO_TAB_UNID_ESTATISTICA"));
    entrada(siscomex, S("UnidReceitaFederalRecinto"), S("Unid. Receita Federal"), S("ACESSO_TAB_UNID_RFB"));
    entrada(siscomex, S("Via1"), S("Via de Transporte"), S("ACESSO_TAB_VIA_TRANSPORTE"));
    tabelas->addSeparator();
    entrada(tabelas, S("Sair2"), S("&Sair"));

    QMenu *mov = submenu(m_menu, S("Movimentacao1"), S("&Movimentação"));
    QMenu *processos = submenu(mov, S("Processos1"), S("Processos"), S("ACESSO_MOV_PROCESSOS"));
    entrada(processos, S("Abertura1"), S("Abertura"));
    entrada(processos, S("Excluso1"), S("Exclusão"));
    entrada(processos, S("DuplicarProcesso"), S("&Duplicar"));
    QMenu *due = submenu(mov, S("DUE1"), S("&DU-E"));
    entrada(due, S("Cadastrar2"), S("&Cadastrar"));
    QMenu *re = submenu(mov, S("RegistroExportacao1"), S("&Registro de Exportação (RE)"), S("ACESSO_MOV_RE"));
    entrada(re, S("Cadastrar1"), S("&Cadastrar"));
    entrada(re, S("DuplicarRE1"), S("&Duplicar"));
    QMenu *de = submenu(mov, S("DeclaracaoDespacho1"), S("D&eclaração de Despacho (DE)"), S("ACESSO_MOV_DDE"));
    entrada(de, S("Cadastrar4"), S("&Cadastrar"));
    QMenu *followUp = submenu(mov, S("FollowUp1"), S("&FollowUp"), S("ACESSO_MOV_FOLLOWUP"));
    entrada(followUp, S("Cadastrar3"), S("&Cadastrar"));
    QMenu *sda = submenu(mov, S("SDA1"), S("SDA"), S("ACESSO_REL_SDA"));
    entrada(sda, S("Painel1"), S("Visualizar painel"));
    entrada(sda, S("Gerar1"), S("Gerar guia"));
    // Forced off here; aplicarAcessos alone decides whether to enable it, from the Siscex file and
    // the user's right.
    entrada(mov, S("ImportarclientesSiscex1"), S("&Importar clientes - Siscex"))->setEnabled(false);

    QMenu *rel = submenu(m_menu, S("Relatorios1"), S("&Relatórios"));
    entrada(rel, S("Capa1"), S("&Capa"), S("ACESSO_REL_CAPA"));
    // Hidden at first; aplicarAcessos shows it when the sibling program is present.
    entrada(rel, S("CertificadodeOrigem1"), S("Certificado de &Origem"))->setVisible(false);
    entrada(rel, S("DraftBL1"), S("&Draft BL"))->setVisible(false);
    entrada(rel, S("Numerario1"), S("&Numerário"), S("ACESSO_REL_NUMERARIO"));
    QMenu *relRe = submenu(rel, S("RelatorioRE1"), S("&RE"), S("ACESSO_REL_RE"));
    entrada(relRe, S("Conferencia1"), S("&Conferência"));
    entrada(relRe, S("Porperodo1"), S("Por &período"));
    QMenu *relDe = submenu(rel, S("RelatorioDE1"), S("D&E"), S("ACESSO_REL_DE"));
    entrada(relDe, S("DE_Conferencia"), S("&Conferência"));
    entrada(relDe, S("Porperodo2"), S("Por &período"));
    QMenu *relDue = submenu(rel, S("RelatorioDUE1"), S("&DU-E"));
    entrada(relDue, S("Conferencia2"), S("Conferência"));
    entrada(relDue, S("Porperodo3"), S("Por período"));
    entrada(rel, S("REDE1"), S("RE / DE em CSV"));
    QMenu *csv = submenu(rel, S("ExportarCSV1"), S("&Exportar CSV"));
    entrada(csv, S("Cliente"), S("&Cliente"));
    entrada(csv, S("Importador"), S("&Importador"));
    entrada(csv, S("Exportador1"), S("&Exportador"));
    entrada(csv, S("Fabricante2"), S("&Fabricante"));

    QMenu *integracao = submenu(m_menu, S("miPrincipal_Integracao"), S("Integração"));
    entrada(integracao, S("miIntegracaoEIT"), S("E-IT"))->setVisible(false);
    entrada(integracao, S("ConsultarDUE1"), S("Consultar DU-E"))->setVisible(false);
    entrada(integracao, S("ExtrairCSV1"), S("Extrair CSV"))->setVisible(false);
    entrada(integracao, S("ModExterno1"), S("ModExterno"))->setVisible(false);
    // The whole integration menu stays hidden until aplicarAcessos finds one of its programs.
    integracao->menuAction()->setVisible(false);

    QMenu *ferramentas = submenu(m_menu, S("Ferramentas1"), S("&Ferramentas"));
    // Hidden at first; aplicarAcessos shows it to users holding ACESSO_FER_CONFIGURACAO.
    entrada(ferramentas, S("AnalisadorLOG1"), S("&Analisador de LOG"))->setVisible(false);
    entrada(ferramentas, S("Configuracoes1"), S("Configurações"), S("ACESSO_FER_CONFIGURACAO"));
    entrada(ferramentas, S("Usurios1"), S("Usuários"), S("ACESSO_FER_USUARIO"));

    QMenu *ajuda = submenu(m_menu, S("Ajuda1"), S("&Ajuda"));
    entrada(ajuda, S("Homepage1"), S("Homepage"));
    entrada(ajuda, S("Sobre1"), S("Sobre"));

    // This exit item is added directly to the bar rather than through entrada. It has no access
    // flag and no m_acoes lookup, so it is always enabled.
    QAction *sair = m_menu->addAction(S("&Sair"));
    sair->setObjectName(S("Sair1"));
    m_itens.insert(S("Sair1"), sair);
    connect(sair, &QAction::triggered, this, &QDialog::close);

    // Catches action names that match no entry, for example a misspelled item name, which would
    // otherwise be silently unused.
    for (const QString &solta : acoesSemEntrada())
        qWarning("Ação de menu sem entrada: %s", qPrintable(solta));
}

QAction *TfrmPrincipal::item(const QString &objectName) const
{
    return m_itens.value(objectName);
}

// Returns, sorted, every key of m_acoes that has no item in m_itens.
QStringList TfrmPrincipal::acoesSemEntrada() const
{
    QStringList soltas;
    for (auto it = m_acoes.cbegin(); it != m_acoes.cend(); ++it)
        if (!m_itens.contains(it.key()))
            soltas << it.key();
    soltas.sort();
    return soltas;
}

QString TfrmPrincipal::programaIrmao(const QString &nome) const
{
    // The folder and name are joined as they are, with no separator added. A path that is not an
    // existing regular file yields empty text.
    const QFileInfo f(m_shell.pastaPrograma() + nome);
    return f.isFile() ? f.absoluteFilePath() : QString();
}

bool TfrmPrincipal::concedido(const QString &flag) const
{
    // Only exactly "S" grants; "s", empty and null do not.
    return m_dm.cdsUsuario && m_dm.cdsUsuario->recordCount() > 0
           && m_dm.cdsUsuario->text(flag) == QLatin1String("S");
}

void TfrmPrincipal::aplicarAcessos()
{
    // For each flag the user lacks, the user-management entry is hidden and any other entry or
    // submenu is disabled.
    for (auto it = m_acessos.cbegin(); it != m_acessos.cend(); ++it) {
        if (concedido(it.value()))
            continue;
        QAction *a = m_itens.value(it.key());
        if (it.value() == QLatin1String("ACESSO_FER_USUARIO"))
            a->setVisible(false);
        else
            a->setEnabled(false);
    }

    // The change log is for those who may change the configuration.
    if (concedido(QStringLiteral("ACESSO_FER_CONFIGURACAO")))
        item(QStringLiteral("AnalisadorLOG1"))->setVisible(true);

    // Clients from the Siscex tables: only when their file is there, and
    // only for users holding the right.
    QAction *siscex = item(QStringLiteral("ImportarclientesSiscex1"));
    // When the configuration is absent, closed or empty, the path is empty and the Siscex entry
    // stays off.
    const QString pastaSiscex = m_dm.cdsConfiguracao && m_dm.cdsConfiguracao->isOpen()
                                        && m_dm.cdsConfiguracao->recordCount() > 0
                                    ? m_dm.cdsConfiguracao->text(QStringLiteral("PATH_SISCEX"))
                                    : QString();
    // The file counts only when the folder exists and holds a file named RIIMPO.DBF.
    const bool temArquivo = !pastaSiscex.isEmpty() && QDir(pastaSiscex).exists()
                            && !QDir(pastaSiscex)
                                    .entryList({QStringLiteral("RIIMPO.DBF")}, QDir::Files)
                                    .isEmpty();
    // The entry is enabled only when the file exists and an action is registered under its name.
    // The right check that follows can still turn it off.
    siscex->setEnabled(temArquivo && m_acoes.contains(siscex->objectName()));
    if (!concedido(QStringLiteral("ACESSO_MOV_IMP_SISCEX")))
        siscex->setEnabled(false);

    const struct {
        const char *programa;
        const char *item;
        bool integracao;
    } irmaos[] = {
        {"modDraftBL", "DraftBL1", false},      {"modCO", "CertificadodeOrigem1", false},
        {"modEIT", "miIntegracaoEIT", true},    {"modExtrairQXB", "ExtrairCSV1", true},
        {"modConsultaDUE", "ConsultarDUE1", true}, {"modExterno", "ModExterno1", true},
    };
    // Each sibling program that is found reveals its entry. For those marked integracao, the
    // integration submenu hidden in montarMenu is revealed too.
    for (const auto &i : irmaos) {
        if (programaIrmao(QString::fromLatin1(i.programa)).isEmpty())
            continue;
        item(QString::fromLatin1(i.item))->setVisible(true);
        if (i.integracao)
            item(QStringLiteral("miPrincipal_Integracao"))->setVisible(true);
    }
}

void TfrmPrincipal::iniciarIrmao(const QString &programa, bool comBanco)
{
    // When the program is not in the folder, nothing runs and the user is not told.
    const QString caminho = programaIrmao(programa);
    if (caminho.isEmpty())
        return;
    // The program's own result is not looked at; a failed start is ignored.
    ExecutarEAguardar(caminho, comBanco ? m_dm.conexao().databaseString() : QString());
}

void TfrmPrincipal::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Access rules are applied only on the first show; later shows keep whatever states the items
    // already have.
    if (!m_acessosAplicados) {
        m_acessosAplicados = true;
        aplicarAcessos();
    }
}

void TfrmPrincipal::keyPressEvent(QKeyEvent *e)
{
    // Escape does not close the main window; only the exit entries do.
    if (e->key() == Qt::Key_Escape) {
        // Ignoring the key keeps QDialog from rejecting, and so closing, on Escape.
        e->ignore();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TfrmPrincipal::eventFilter(QObject *o, QEvent *e)
{
    // The label is matched by object name, so any watched object named "imgSite" reacts in the
    // same way.
    if (o->objectName() == QLatin1String("imgSite") && e->type() == QEvent::MouseButtonDblClick) {
        executarAcao(m_shell.prompts(), [this] { abrirHomepage(); });
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TfrmPrincipal::done(int r)
{
    // done can be reached more than once while closing; the flag keeps the closing log line to a
    // single write. Closing still goes ahead through QDialog::done, whatever the logging does.
    if (!m_fechando) {
        m_fechando = true;
        executarAcao(m_shell.prompts(), [this] {
            m_shell.GravarLog(kArquivoLog, QStringLiteral("Tela - Principal"), QStringLiteral("Fechando o sistema"));
        });
    }
    QDialog::done(r);
}

void TfrmPrincipal::abrirHomepage()
{
    // The same address is shown in the site image's tooltip.
    const QString endereco = enderecoHomepage(m_shell.vestraIni());
    // With no browser the click would otherwise do nothing at all.
    if (!abrirEndereco(endereco))
        m_shell.prompts().avisar(
            QStringLiteral("Não foi possível abrir o navegador. Acesse o endereço %1 num navegador.").arg(endereco));
}

} // namespace vestra
