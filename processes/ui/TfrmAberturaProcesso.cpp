/*
 * Dialog to open a new export process or edit the header of an existing one, over
 * `dm.cdsProcesso`. Between operations the view sits on the placeholder reference `kVazio`, so it
 * is empty; `atualizar` runs on every state change and reset to switch fields between typing and
 * read-only. With a counter mask, `incluir` reads the shared counter and proposes the next
 * reference, recording it in `m_auto`. `salvar` rechecks the counter, then posts with a hook that
 * advances it in the same write. If another workstation took the number, `proporNovaReferencia`
 * offers the next one. `duplicarProcesso` clones an existing process under a new reference.
 */
#include "processes/ui/TfrmAberturaProcesso.h"

#include "processes/core/Processos.h"
#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/Acao.h"
#include "app/ui/BarraRegistro.h"
#include "app/ui/Campos.h"
#include "app/ui/TfrmPesquisa.h"
#include "platform/db/CachedView.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vestra {

namespace {

// A field that takes no typing shows the window's colour, not the white of
// a field to type into.
void somenteLeitura(QLineEdit *e, bool soLeitura)
{
    e->setReadOnly(soLeitura);
    // The palette is rebuilt from the application palette each time, so switching back to editable
    // restores the normal base colour.
    QPalette p = QApplication::palette(e);
    if (soLeitura)
        p.setColor(QPalette::Base, p.color(QPalette::Window));
    e->setPalette(p);
}

} // namespace

using State = db::CachedView::State;

namespace {

const QString kRotina = QStringLiteral("Tela - Abertura de Processo");
// This is the reference the view is opened on whenever no process is in hand: at start, after
// saving and after cancelling.
const QString kVazio = QStringLiteral("!?!?");

QPushButton *novoBotao(QWidget *pai, const QString &nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    return b;
}

QList<QPair<QString, QVariant>> viasDeTransporte(db::Connection &c)
{
    QList<QPair<QString, QVariant>> vias;
    // The VIA table may not exist, so the system catalogue is checked first. Without the table,
    // the list is empty and the combo offers no choices.
    if (c.queryValue(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'VIA'")).toInt() == 0)
        return vias;
    db::Transaction tx(c, db::Transaction::Mode::ReadOnly);
    db::Statement st(tx, QStringLiteral("select CODIGO, DESCRICAO from VIA order by DESCRICAO"));
    st.execute();
    while (st.fetch())
        vias.append({st.value(1).toString(), st.value(0)});
    tx.commit();
    return vias;
}

} // namespace

void abrirProcessoPorReferencia(TDM &dm, const QString &referencia)
{
    db::CachedView &p = *dm.cdsProcesso;
    if (!p.close())
        return; // the user stays with the pending changes
    // The reference is sent both as the `NUM_REFERENCIA` parameter and as a local equality filter
    // on REFERENCIA.
    p.clearParams();
    p.setParam(QStringLiteral("NUM_REFERENCIA"), referencia);
    p.open();
    p.setFilter(db::Filter::equals(QStringLiteral("REFERENCIA"), referencia));
}

TfrmAberturaProcesso::TfrmAberturaProcesso(Shell &shell, TDM &dm, QWidget *parent)
    : QDialog(parent), m_shell(shell), m_dm(dm)
{
    setObjectName(QStringLiteral("frmAberturaProcesso"));
    resize(620, 360);
    Prompts &pr = m_shell.prompts();
    db::CachedView &p = *m_dm.cdsProcesso;
    // The dialog starts on the empty placeholder, so the fields show nothing until Incluir or
    // Procurar.
    abrirProcessoPorReferencia(m_dm, kVazio);

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_referencia = new QLineEdit(this);
    m_referencia->setObjectName(QStringLiteral("dbReferencia"));
    m_referencia->setMaxLength(20);
    ligarCampo(m_referencia, p, QStringLiteral("REFERENCIA"), pr);
    form->addRow(QStringLiteral("Referencia"), m_referencia);

    auto *operacao = new QComboBox(this);
    operacao->setObjectName(QStringLiteral("dbOperacao"));
    ligarLista(operacao, p, QStringLiteral("OPERACAO"), pr,
               {{QStringLiteral("Registro de Exportação"), QStringLiteral("0")},
                {QStringLiteral("Declaração de Exportação"), QStringLiteral("1")},
                {QStringLiteral("Declaração Única de Exportação"), QStringLiteral("2")},
                {QStringLiteral("Todas Operações"), QStringLiteral("3")}});
    form->addRow(QStringLiteral("Operação"), operacao);

    auto *linhaCliente = new QHBoxLayout;
    m_cliente = new QLineEdit(this);
    m_cliente->setObjectName(QStringLiteral("dbClienteCodigo"));
    m_cliente->setMaximumWidth(90);
    ligarCampo(m_cliente, p, QStringLiteral("CLIENTE"), pr);
    auto *pesquisarCliente = novoBotao(this, QStringLiteral("BtnPesquisarCliente"), QStringLiteral("..."));
    auto *nomeCliente = new QLineEdit(this);
    nomeCliente->setObjectName(QStringLiteral("dbCliente_Desc"));
    nomeCliente->setReadOnly(true);
    // The name is only ever filled by `escolherCliente`, so it takes neither typing nor focus.
    nomeCliente->setFocusPolicy(Qt::NoFocus);
    ligarCampo(nomeCliente, p, QStringLiteral("CLIENTE_DESC"), pr);
    linhaCliente->addWidget(m_cliente);
    linhaCliente->addWidget(pesquisarCliente);
    linhaCliente->addWidget(nomeCliente, 1);
    form->addRow(QStringLiteral("Cliente"), linhaCliente);

    m_refCliente = new QLineEdit(this);
    m_refCliente->setObjectName(QStringLiteral("dbRefCliente"));
    ligarCampo(m_refCliente, p, QStringLiteral("REF_CLIENTE"), pr);
    form->addRow(QStringLiteral("Ref. Cliente"), m_refCliente);

    auto *via = new QComboBox(this);
    via->setObjectName(QStringLiteral("dbViaTransporte"));
    ligarLista(via, p, QStringLiteral("VIA_TRANSPORTE"), pr, viasDeTransporte(m_dm.conexao()));
    form->addRow(QStringLiteral("Via Transporte"), via);

    auto *sindicato = new QComboBox(this);
    sindicato->setObjectName(QStringLiteral("dbSindicato"));
    ligarLista(sindicato, p, QStringLiteral("SINDICATO"), pr,
               {{QStringLiteral("São Paulo"), 0}, {QStringLiteral("Santos"), 1}, {QStringLiteral("Porto Alegre"), 2}});
    form->addRow(QStringLiteral("Sindicato"), sindicato);

    auto *linhaDesp = new QHBoxLayout;
    m_despachante = new QLineEdit(this);
    m_despachante->setObjectName(QStringLiteral("dbDespachante"));
    m_despachante->setMaximumWidth(90);
    ligarCampo(m_despachante, p, QStringLiteral("DESPACHANTE"), pr);
    auto *pesquisarDesp = novoBotao(this, QStringLiteral("BtnPesquisarDespachante"), QStringLiteral("..."));
    auto *nomeDesp = new QLineEdit(this);
    nomeDesp->setObjectName(QStringLiteral("dbDespachante_desc"));
    nomeDesp->setReadOnly(true);
    nomeDesp->setFocusPolicy(Qt::NoFocus);
    ligarCampo(nomeDesp, p, QStringLiteral("DESPACHANTE_DESC"), pr);
    linhaDesp->addWidget(m_despachante);
    linhaDesp->addWidget(pesquisarDesp);
    linhaDesp->addWidget(nomeDesp, 1);
    form->addRow(QStringLiteral("Despachante"), linhaDesp);
    layout->addLayout(form);

    auto *botoes = new QHBoxLayout;
    m_barra = new BarraRegistro(p, pr, this);
    m_barra->protegerJanela(this);
    m_incluir = m_barra->criar(AcaoRegistro::Inserir, "btnIncluir", QStringLiteral("Incluir"), this);
    m_salvar = m_barra->criar(AcaoRegistro::Salvar, "btnSalvar", QStringLiteral("Salvar"), this);
    m_cancelar = m_barra->criar(AcaoRegistro::Cancelar, "btnCancelar", QStringLiteral("Cancelar"), this);
    m_editar = m_barra->criar(AcaoRegistro::Editar, "btnEditar", QStringLiteral("Editar"), this);
    m_procurar = novoBotao(this, QStringLiteral("BtnProcurar"), QStringLiteral("&Procurar"));
    auto *sair = novoBotao(this, QStringLiteral("btnSair"), QStringLiteral("&Sair"));
    for (QAbstractButton *b : {m_incluir, m_salvar, m_cancelar, m_editar, static_cast<QAbstractButton *>(m_procurar)})
        botoes->addWidget(b);
    botoes->addStretch();
    botoes->addWidget(sair);
    layout->addLayout(botoes);

    // These are the widgets `atualizar` toggles. The two name fields are left out because they are
    // always read-only.
    m_campos = {m_referencia, operacao, m_cliente, pesquisarCliente, m_refCliente, via, sindicato, m_despachante,
                pesquisarDesp};

    m_barra->aoAcionar(AcaoRegistro::Inserir, [this] { incluir(); });
    m_barra->aoAcionar(AcaoRegistro::Salvar, [this] { salvar(); });
    m_barra->aoAcionar(AcaoRegistro::Cancelar, [this] { cancelar(); });
    m_barra->aoAcionar(AcaoRegistro::Editar, [this] { editar(); });
    conectar(m_procurar, pr, [this] { procurar(); });
    connect(sair, &QPushButton::clicked, this, &QDialog::close);
    conectar(pesquisarCliente, pr, [this] {
        const QString codigo = Pesquisar(m_shell, {QStringLiteral("clientes"), QStringLiteral("nome_res, cnpj, cpf, codigo"),
                                                    3, QStringLiteral("codigo")});
        if (!codigo.isEmpty())
            escolherCliente(codigo);
    });
    // Leaving the code field looks the code up like the search button does; errors go through
    // `executarAcao`.
    connect(m_cliente, &QLineEdit::editingFinished, this, [this, &pr] {
        executarAcao(pr, [this] {
            if (!m_cliente->text().trimmed().isEmpty())
                escolherCliente(m_cliente->text().trimmed());
        });
    });
    conectar(pesquisarDesp, pr, [this] {
        const QString codigo = Pesquisar(m_shell, {QStringLiteral("despachante"),
                                                    QStringLiteral("nome_res, cpf, registro_despachante, codigo"), 2,
                                                    QStringLiteral("codigo")});
        if (!codigo.isEmpty())
            escolherDespachante(codigo);
    });
    connect(m_despachante, &QLineEdit::editingFinished, this, [this, &pr] {
        executarAcao(pr, [this] {
            if (!m_despachante->text().trimmed().isEmpty())
                escolherDespachante(m_despachante->text().trimmed());
        });
    });
    // References are kept in upper case.
    connect(m_referencia, &QLineEdit::textEdited, this, [this] {
        // The cursor is saved because `setText` moves it to the end.
        const int cursor = m_referencia->cursorPosition();
        if (m_referencia->text() != m_referencia->text().toUpper()) {
            m_referencia->setText(m_referencia->text().toUpper());
            m_referencia->setCursorPosition(cursor);
            // Re-emitting `textEdited` passes the upper-case text to other listeners. The nested
            // call finds the text already upper case and stops.
            emit m_referencia->textEdited(m_referencia->text());
        }
    });
    // A reset reopens the view without necessarily changing state, so it refreshes the window too.
    connect(&p, &db::CachedView::stateChanged, this, &TfrmAberturaProcesso::atualizar);
    connect(&p, &db::CachedView::reset, this, &TfrmAberturaProcesso::atualizar);
    atualizar();
}

void TfrmAberturaProcesso::atualizar()
{
    const db::CachedView &p = *m_dm.cdsProcesso;
    // Both editing an existing row and inserting a new one count as editing.
    const bool editando = p.state() == State::Editing || p.state() == State::Inserting;
    m_procurar->setEnabled(!editando);
    // Typing edits only after "Incluir" or "Editar", and the fields look it.
    for (QWidget *w : m_campos) {
        if (auto *e = qobject_cast<QLineEdit *>(w))
            somenteLeitura(e, !editando);
        else
            w->setEnabled(editando);
    }
    // This runs after the loop so it overrides it: an automatic reference cannot be retyped during
    // its insert.
    if (m_auto.ativa && p.state() == State::Inserting)
        somenteLeitura(m_referencia, true);
    m_referencia->setToolTip(!editando ? QStringLiteral("Clique em \"Incluir\" ou \"Editar\" para digitar a referência.")
                                       : QString());
}

void TfrmAberturaProcesso::escolherCliente(const QString &codigo)
{
    db::CachedView &c = *m_dm.cdsClientes;
    db::CachedView &p = *m_dm.cdsProcesso;
    // Nothing is set while browsing or when the code is not found among the clients.
    if (p.state() == State::Browsing || !c.locate(QStringLiteral("CODIGO"), codigo))
        return;
    p.setValue(QStringLiteral("CLIENTE"), c.value(QStringLiteral("CODIGO")));
    // The name is cut to 50 characters and upper-cased; a 60-character name keeps its first 50.
    p.setValue(QStringLiteral("CLIENTE_DESC"), c.text(QStringLiteral("NOME")).left(50).toUpper());
}

void TfrmAberturaProcesso::escolherDespachante(const QString &codigo)
{
    db::CachedView &d = *m_dm.cdsDespachante;
    db::CachedView &p = *m_dm.cdsProcesso;
    if (p.state() == State::Browsing || !d.locate(QStringLiteral("CODIGO"), codigo))
        return;
    p.setValue(QStringLiteral("DESPACHANTE"), d.value(QStringLiteral("CODIGO")));
}

void TfrmAberturaProcesso::incluir()
{
    db::CachedView &p = *m_dm.cdsProcesso;
    // Incluir does nothing while a row is already being edited or inserted.
    if (p.state() != State::Browsing)
        return;
    // The counter as the database holds it now: other workstations share it.
    const ContadorProcesso c = lerContador(m_dm.conexao());
    std::optional<QString> proxima;
    // An empty mask means no automatic reference; the user types it.
    if (!c.mascara.isEmpty()) {
        proxima = proximaSequencia(c.sequencia);
        // If no next sequence is available, the warning is shown and no row is appended.
        if (!proxima) {
            m_shell.prompts().avisar(QStringLiteral("A sequência das referências automáticas chegou a 9999. "
                                                    "Ajuste a sequência ou a máscara nas configurações."));
            return;
        }
    }
    p.append();
    // Clearing after `append` drops any earlier proposal, so a manual insert never advances the
    // counter.
    m_auto = {};
    if (proxima) {
        const QString referencia = aplicarMascara(c.mascara, *proxima, m_shell.relogio().today()).toUpper();
        p.setValue(QStringLiteral("REFERENCIA"), referencia);
        // The sequence read (`lida`) is kept so `salvar` can tell whether another workstation
        // moved the counter since.
        m_auto = {true, c.nrSerie, c.sequencia, *proxima};
        m_shell.GravarLog(kArquivoLog, kRotina, QStringLiteral("Processo Automatico: Referencia: ") + referencia);
    }
    atualizar();
    m_referencia->setFocus();
}

void TfrmAberturaProcesso::salvar()
{
    db::CachedView &p = *m_dm.cdsProcesso;
    if (p.state() == State::Browsing)
        return;
    Prompts &pr = m_shell.prompts();
    // A row not yet in the database is an insert; this decides both the automatic path and whether
    // the duplicate check excludes the row's own code.
    const bool inserindo = !p.currentInDatabase();
    const QString referencia = p.text(QStringLiteral("REFERENCIA")).trimmed().toUpper();
    if (referencia.isEmpty()) {
        pr.avisar(QStringLiteral("Informe a referência do processo."));
        m_referencia->setFocus();
        return;
    }
    // The cleaned reference is written back, so " ab12 " is stored as "AB12".
    p.setValue(QStringLiteral("REFERENCIA"), referencia);
    const bool automatica = inserindo && m_auto.ativa;
    // If the counter no longer matches the value read in `incluir`, the number was taken
    // elsewhere, and a new one is proposed instead of saving.
    if (automatica && lerContador(m_dm.conexao()).sequencia != m_auto.lida) {
        proporNovaReferencia(referencia);
        return;
    }
    // When editing, the row's own COD_PROCESSO is passed, so its unchanged reference is not
    // reported as in use.
    if (referenciaEmUso(m_dm.conexao(), referencia, inserindo ? QVariant() : p.value(QStringLiteral("COD_PROCESSO")))) {
        m_shell.GravarLog(kArquivoLog, kRotina, QStringLiteral("Processo já cadastrado no sistema: ") + referencia);
        pr.mensagem(Icone::Informacao, QStringLiteral("Atenção"),
                    QStringLiteral("Processo já cadastrado no sistema, escolha outra referencia!!"));
        return;
    }
    if (automatica) {
        const Automatica a = m_auto;
        // The hook captures a copy of `m_auto`, so it advances the counter from `lida` to `nova`
        // inside the write whatever happens to the member later.
        p.duranteGravacao = [a](db::Transaction &tx) { avancarContador(tx, a.nrSerie, a.lida, a.nova); };
    }
    struct Limpar {
        db::CachedView &p;
        // The guard clears the hook on every exit, including exceptions, so a later post of
        // another row does not touch the counter.
        ~Limpar() { p.duranteGravacao = {}; }
    } limpar{p};

    try {
        p.post(); // written back at once, with the counter when automatic
    } catch (const ContadorAlterado &) {
        // After a counter conflict, the row is put back into edit if the post left it browsing, so
        // `proporNovaReferencia` can set a new value.
        if (p.state() == State::Browsing)
            p.edit();
        proporNovaReferencia(referencia);
        return;
    } catch (const std::exception &e) {
        // The row stays for correction; nothing was written.
        if (p.state() == State::Browsing && p.recordCount() > 0 && p.hasPendingChanges())
            p.edit();
        atualizar();
        pr.erro(textoRelatorioErro(e));
        return;
    }
    if (automatica) {
        m_shell.GravarLog(kArquivoLog, QStringLiteral("Tela - Abertura de Processo/Configurações"),
                          QStringLiteral("Processo Automatico: Sequencia: ") + m_auto.nova);
        // The configuration view is refreshed to show the new sequence only if it is browsing with
        // no pending changes, so unsaved configuration edits are kept.
        if (m_dm.cdsConfiguracao->state() == State::Browsing && !m_dm.cdsConfiguracao->hasPendingChanges())
            m_dm.cdsConfiguracao->refresh();
    }
    // `m_auto` is cleared only after the log above, which uses its `nova`.
    m_auto = {};
    m_shell.GravarLog(kArquivoLog, kRotina, QStringLiteral("Processo salvo: ") + referencia);
    pr.mensagem(Icone::Informacao, QStringLiteral("Atenção"), QStringLiteral("Processo salvo com sucesso!!"));
    // The view is reopened empty, ready for the next process.
    abrirProcessoPorReferencia(m_dm, kVazio);
}

void TfrmAberturaProcesso::proporNovaReferencia(const QString &anterior)
{
    // Another workstation took the proposed number: the next free one, shown
    // to the user before anything is saved.
    db::CachedView &p = *m_dm.cdsProcesso;
    Prompts &pr = m_shell.prompts();
    const ContadorProcesso c = lerContador(m_dm.conexao());
    // The counter is read again here, so the proposal follows whatever the other workstation
    // saved.
    const auto proxima = proximaSequencia(c.sequencia);
    if (!proxima) {
        pr.avisar(QStringLiteral("A sequência das referências automáticas chegou a 9999. "
                                 "Ajuste a sequência ou a máscara nas configurações."));
        return;
    }
    const QString nova = aplicarMascara(c.mascara, *proxima, m_shell.relogio().today()).toUpper();
    p.setValue(QStringLiteral("REFERENCIA"), nova);
    // `m_auto` is replaced with the freshly read counter, so the next `salvar` compares against
    // it.
    m_auto = {true, c.nrSerie, c.sequencia, *proxima};
    m_shell.GravarLog(kArquivoLog, kRotina, QStringLiteral("Processo Automatico: Referencia: ") + nova);
    pr.avisar(QStringLiteral("A referência %1 foi usada por outra estação de trabalho. Nova referência: %2. "
                             "Confira e salve novamente.")
                  .arg(anterior, nova));
    atualizar();
}

void TfrmAberturaProcesso::cancelar()
{
    db::CachedView &p = *m_dm.cdsProcesso;
    // Pending edits are cancelled before any unsaved row is removed.
    if (p.state() != State::Browsing)
        p.cancel();
    // A new row whose write-back was refused is dropped too.
    if (p.recordCount() > 0 && !p.currentInDatabase())
        p.remove();
    m_auto = {};
    abrirProcessoPorReferencia(m_dm, kVazio);
}

void TfrmAberturaProcesso::editar()
{
    db::CachedView &p = *m_dm.cdsProcesso;
    if (p.state() == State::Browsing && p.recordCount() > 0) {
        // Editing an existing row never uses the automatic counter, so any proposal is dropped.
        m_auto = {};
        p.edit();
    }
}

void TfrmAberturaProcesso::procurar()
{
    const QString referencia = Pesquisar(m_shell, pesquisaProcesso());
    if (referencia.isEmpty())
        return;
    abrirProcessoPorReferencia(m_dm, referencia);
    // A process found by the search opens straight into edit.
    editar();
}

void TfrmAberturaProcesso::done(int r)
{
    // Any way of closing the dialog cancels pending edits and drops a new row that was never
    // written. Errors are shown, and the dialog still closes.
    executarAcao(m_shell.prompts(), [this] {
        db::CachedView &p = *m_dm.cdsProcesso;
        if (p.state() != State::Browsing)
            p.cancel();
        if (p.recordCount() > 0 && !p.currentInDatabase())
            p.remove();
    });
    QDialog::done(r);
}

void duplicarProcesso(Shell &shell, TDM &dm)
{
    Prompts &pr = shell.prompts();
    // The search runs first. Even when it is cancelled, the view is opened on the empty result and
    // the new reference is asked for before the checks below reject it.
    const QString origem = Pesquisar(shell, pesquisaProcesso());
    db::CachedView &p = *dm.cdsProcesso;
    abrirProcessoPorReferencia(dm, origem);
    const QString nova = pr.entrada(QStringLiteral("Novo registro"), QStringLiteral("Duplicar")).value_or(QString())
                             .trimmed()
                             .toUpper();
    // The copy is refused with no origin, an empty or identical new reference, or an origin
    // reference with no rows.
    if (origem.isEmpty() || nova.isEmpty() || origem == nova || p.recordCount() == 0) {
        pr.mensagem(Icone::Erro, QStringLiteral("Duplicação de RE"), QStringLiteral("Registro não duplicado, tente novamente !"));
        return;
    }
    // Twenty characters is the same limit the reference field sets with `setMaxLength`.
    if (nova.size() > 20) {
        pr.mensagem(Icone::Erro, QStringLiteral("Duplicação de RE"),
                    QStringLiteral("A referência deve ter no máximo 20 caracteres."));
        return;
    }
    if (referenciaEmUso(dm.conexao(), nova)) {
        pr.mensagem(Icone::Informacao, QStringLiteral("Atenção"),
                    QStringLiteral("Processo já cadastrado no sistema, escolha outra referencia!!"));
        return;
    }
    auto progresso = pr.progresso(QStringLiteral("Duplicando o processo"), p.recordCount());
    dm.ClonarRegistro(origem, nova, p, 1, 4);
    // The clone then gets its new reference, overwriting the copied one.
    p.setValue(QStringLiteral("REFERENCIA"), nova);
    p.setValue(QStringLiteral("SDA_EMITIDO"), QVariant()); // no guide was issued for the copy
    try {
        p.post();
    } catch (...) {
        // On failure, an unsaved clone is removed and the progress window closed before the
        // exception is rethrown to the caller.
        if (p.state() == State::Browsing && p.recordCount() > 0 && !p.currentInDatabase())
            p.remove();
        progresso->fechar();
        throw;
    }
    progresso->avancar();
    progresso->fechar();
    pr.mensagem(Icone::Informacao, QStringLiteral("Duplicação de RE"), QStringLiteral("Registro duplicado !"));
}

} // namespace vestra
