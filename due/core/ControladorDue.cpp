/*
 * Controller behind the DU-E window: it loads a process by reference, creates DU-E, capa-item and
 * item rows (from templates where they exist), runs the table look-ups behind the window's
 * buttons, fills item fields from the NCM tables, edits the sub-record panels and builds the NF-e
 * query address. Every action works on the data module's cached views, and the window follows
 * through the signals emitted here (tabs on or off, focus, chosen reference, recintos changed).
 * Nearly every action first checks carregado(), so nothing happens until carregar has opened a
 * process with at least one row. The NF-e portal address is read once at construction and kept in
 * m_portalNFe.
 */
#include "due/core/ControladorDue.h"

#include "app/core/Ambiente.h"
#include "app/core/TDM.h"
#include "app/core/Texto.h"
#include "due/core/ListasDue.h"
#include "due/core/Ncm.h"
#include "platform/db/CachedView.h"
#include "platform/io/Numero.h"
#include "platform/prompts/Prompts.h"
#include "due/core/VisoesDue.h"

#include <QRegularExpression>
#include <QSettings>
#include <QUrlQuery>

namespace vestra::due {

using db::CachedView;
using State = CachedView::State;
using namespace Qt::StringLiterals;

namespace {

// True while the view holds a row not yet posted, either an edited one or a new one. Most actions
// below refuse to write fields unless this holds.
bool editando(const CachedView &v)
{
    return v.state() == State::Editing || v.state() == State::Inserting;
}

// Null, invalid, or a string that trims to nothing counts as empty. Only strings are trimmed, so a
// numeric 0 is not empty: lerPadroes(0) below passes a real value.
bool vazio(const QVariant &v)
{
    return v.isNull() || !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

// The view opened when it is not (the code tables open at start; this
// covers a window opened before them or after a close).
CachedView &aberta(CachedView &v)
{
    if (!v.isOpen())
        v.open();
    return v;
}

// The visible row of `v` whose `campo` holds `chave` (compared as trimmed
// text, ignoring case); -1 when none.
int linhaCom(CachedView &v, const QString &campo, const QString &chave)
{
    // Scans from row 0 and the first match wins, so duplicate keys always give the earliest row.
    // Example: chave " abc " matches a stored "ABC". A view without the column gives -1 without
    // scanning.
    aberta(v);
    const int f = v.fieldIndex(campo);
    if (f < 0)
        return -1;
    const QString procurado = chave.trimmed();
    for (int r = 0; r < v.recordCount(); ++r)
        if (v.value(r, f).toString().trimmed().compare(procurado, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

QVariant valorEm(const CachedView &v, int linha, const QString &campo)
{
    // Reads by column name at any row, without moving the view's current row.
    return v.value(linha, v.fieldIndex(campo));
}

void limpar(CachedView &v, const QString &campo)
{
    // Sets the column on the view's current row to null.
    v.setValue(campo, QVariant());
}

// The DU-E columns a template fills when it has a value.
const QStringList &colunasPadraoDue()
{
    // inserirDue copies only the template values that are not empty, so a blank template column
    // never overwrites what the new DU-E row already holds.
    static const QStringList c{
        u"DECLARANTE"_s,        u"IMPORTADOR"_s,          u"UNIDADE_DESPACHO"_s,     u"UNIDADE_DESPACHO_ALFANDEGADO"_s,
        u"UNIDADE_DESPACHO_RECINTO"_s, u"UNIDADE_EMBARQUE"_s, u"UNIDADE_EMBARQUE_ALFANDEGADO"_s,
        u"UNIDADE_EMBARQUE_RECINTO"_s, u"VIA_ESPECIAL_TRANSPORTE"_s, u"OBSERVACOES_GERAIS"_s, u"FORMA_EXPORTACAO"_s,
        u"MOEDA"_s,             u"SITUACAO_ESPECIAL"_s,   u"MOTIVO"_s,               u"REG_DUE"_s,
        u"REG_RUC"_s,           u"REG_CHAVE_ACESSO"_s,    u"REG_DATA"_s,             u"MOTIVO_DISPENSA_NF"_s,
        u"TOTAL_PESO"_s,        u"TOTAL_FRETE"_s,         u"TOTAL_SEGURO"_s,         u"TOTAL_LE"_s,
        u"TOTAL_CV"_s,          u"TOTAL_PESO_BRUTO"_s,    u"TOTAL_ACRESCIMO"_s,      u"TOTAL_DESCONTO"_s,
        u"TOTAL_REAL"_s,        u"TIPO_DOCUMENTO_FISCAL"_s};
    return c;
}

// The template's item defaults: any of the first set gives a capa-item row,
// which takes the second set (the declaration type stays behind).
const QStringList &gatilhosCapaItem()
{
    static const QStringList c{u"ENQUADRAMENTO_1"_s, u"COMISSAO_AGENTE_PERCENTUAL"_s, u"PAIS_DESTINO"_s,
                               u"PRIORIDADE_CARGA"_s, u"CONDICAO_VENDA"_s};
    return c;
}
const QStringList &colunasPadraoCapaItem()
{
    // The columns written into the new capa-item row when gatilhosCapaItem finds at least one
    // filled default.
    static const QStringList c{u"ENQUADRAMENTO_1"_s,  u"ENQUADRAMENTO_2"_s, u"ENQUADRAMENTO_3"_s,
                               u"ENQUADRAMENTO_4"_s,  u"COMISSAO_AGENTE_PERCENTUAL"_s, u"PAIS_DESTINO"_s,
                               u"PRIORIDADE_CARGA"_s, u"CONDICAO_VENDA"_s};
    return c;
}

// What a new item takes from the capa-item row.
const QStringList &colunasCapaParaItem()
{
    // Besides the template columns this also carries PRIORIDADE_CARGA_DATA, PRIORIDADE_CARGA_DESC
    // and TIPO_DECLARACAO, which only the user can have filled on the capa-item row.
    static const QStringList c{u"ENQUADRAMENTO_1"_s,       u"ENQUADRAMENTO_2"_s,       u"ENQUADRAMENTO_3"_s,
                               u"ENQUADRAMENTO_4"_s,       u"PRIORIDADE_CARGA"_s,      u"PRIORIDADE_CARGA_DATA"_s,
                               u"PRIORIDADE_CARGA_DESC"_s, u"CONDICAO_VENDA"_s,        u"COMISSAO_AGENTE_PERCENTUAL"_s,
                               u"TIPO_DECLARACAO"_s,       u"PAIS_DESTINO"_s};
    return c;
}

// The place of dispatch outside a bonded area: (column, input-box label).
const QList<QPair<QString, QString>> &localDespacho()
{
    // despachoAlfandegadoAlterado asks for these columns in this order, one input box each.
    static const QList<QPair<QString, QString>> c{{u"UNIDADE_DESPACHO_CNPJ"_s, u"CPF/CNPJ: "_s},
                                                  {u"UNIDADE_DESPACHO_LATITUDE"_s, u"Latitude: "_s},
                                                  {u"UNIDADE_DESPACHO_LONGITUDE"_s, u"Longitude: "_s},
                                                  {u"UNIDADE_DESPACHO_ENDERECO"_s, u"Endereço: "_s},
                                                  {u"UNIDADE_DESPACHO_DOMICILIAR"_s, u"Domiciliar: "_s}};
    return c;
}

// Fallback NF-e portal. It has no trailing slash, so enderecoConsultaNFe can append a path that
// starts with '/'.
const QString kPortalNFePadrao = u"https://www.nfe.fazenda.gov.br"_s;

} // namespace

// ------------------------------------------------------------ look-up rules

const QList<RegraBusca> &regrasBusca()
{
    // Built once, on first call, by an immediately invoked lambda. The list is a static local, so
    // the pointers handed out by regraBusca stay valid for the rest of the run.
    static const QList<RegraBusca> regras = [] {
        // Each column list ends with the key column: buscar takes the last entry, upper-cased, as
        // the value the search returns.
        const QString exportador = u"nome_resumido, cnpj, codigo_exportador"_s;
        const QString importador = u"nome_resumido, cnpj, codigo_importador"_s;
        const QString descCodigo = u"descricao, codigo"_s;
        const QString textoCompleto = u"referencia, descricao_resumida, descricao, cod_texto"_s;
        const QString texto = u"referencia, descricao_resumida, cod_texto"_s;
        const QString pais = u"descricao, sigla, codigo"_s;
        using A = AlvoBusca;
        // Each rule gives, in order: the button, the target row, the table searched, the columns
        // shown (key last), the view the chosen row is read from, the column read there and the
        // column written. The trailing true on the observations rule appends the chosen text to
        // what is there instead of replacing it.
        QList<RegraBusca> r{
            {u"btnDeclarante"_s, A::Due, u"exportador"_s, exportador, u"cdsExportador"_s, u"CODIGO_EXPORTADOR"_s,
             u"DECLARANTE"_s},
            {u"btnUnidadeDespacho"_s, A::Due, u"TB_UNIDADESRF"_s, descCodigo, u"cdsRF"_s, u"CODIGO"_s,
             u"UNIDADE_DESPACHO"_s},
            {u"btnUnidadeEmbarque"_s, A::Due, u"TB_UNIDADESRF"_s, descCodigo, u"cdsRF"_s, u"CODIGO"_s,
             u"UNIDADE_EMBARQUE"_s},
            {u"btnRecintoDespacho"_s, A::Due, u"tb_recinto"_s, descCodigo, u"cdsRecinto"_s, u"CODIGO"_s,
             u"UNIDADE_DESPACHO_RECINTO"_s},
            {u"btnRecintoEmbarque"_s, A::Due, u"tb_recinto"_s, descCodigo, u"cdsRecinto"_s, u"CODIGO"_s,
             u"UNIDADE_EMBARQUE_RECINTO"_s},
            {u"btnFormaExportacao"_s, A::Due, u"tb_forma_exportacao"_s, descCodigo, u"cdsFormaExportacao"_s,
             u"CODIGO"_s, u"FORMA_EXPORTACAO"_s},
            {u"btnImportador"_s, A::Due, u"importador"_s, importador, u"cdsImportador"_s, u"CODIGO_IMPORTADOR"_s,
             u"IMPORTADOR"_s},
            {u"btnMoeda"_s, A::Due, u"tb_moeda"_s, u"descricao, simbolo, codigo"_s, u"cdsMoeda"_s, u"CODIGO"_s,
             u"MOEDA"_s},
            {u"btnMotivo"_s, A::Due, u"tb_texto"_s, textoCompleto, u"cdsTexto"_s, u"DESCRICAO"_s, u"MOTIVO"_s},
            {u"btnMotivoDispensaNF"_s, A::Due, u"tb_motivo_dispensa_nf"_s, descCodigo, u"cdsMotivoDispensaNF"_s,
             u"CODIGO"_s, u"MOTIVO_DISPENSA_NF"_s},
            {u"btnObservacoesGerais"_s, A::Due, u"tb_texto"_s, texto, u"cdsTexto"_s, u"DESCRICAO"_s,
             u"OBSERVACOES_GERAIS"_s, true},
            {u"btnSituacaoEspecial"_s, A::Due, u"tb_situacao_especial"_s, descCodigo, u"cdsSituacaoEspeciais"_s,
             u"CODIGO"_s, u"SITUACAO_ESPECIAL"_s},
            {u"btnTipoDocumentoFiscal"_s, A::Due, u"tb_tipo_documento_fiscal"_s, descCodigo,
             u"cdsTipoDocumentoFiscal"_s, u"CODIGO"_s, u"TIPO_DOCUMENTO_FISCAL"_s},
            {u"btnViaEspecialTransporte"_s, A::Due, u"tb_via_especial_transporte"_s, descCodigo,
             u"cdsViaEspecialTransporte"_s, u"CODIGO"_s, u"VIA_ESPECIAL_TRANSPORTE"_s},
        };
        // The capa-item's and the item's own buttons.
        const struct {
            A alvo;
            QString prefixo;
        } alvos[] = {{A::CapaItem, u"btnCapaItem"_s}, {A::Item, u"btnItem"_s}};
        // For each of the two targets this adds one sale-condition rule, four enquadramento rules
        // and one country rule. Example: "btnItemEnquadramento3" writes ENQUADRAMENTO_3 on the
        // item row, and "btnCapaItemEnquadramento3" writes the same column on the capa-item row.
        for (const auto &a : alvos) {
            r.append({a.prefixo + u"CondicaoVenda"_s, a.alvo, u"tb_incoterms"_s, descCodigo, u"cdsCondVenda"_s,
                      u"CODIGO"_s, u"CONDICAO_VENDA"_s});
            for (int n = 1; n <= 4; ++n)
                r.append({a.prefixo + u"Enquadramento"_s + QString::number(n), a.alvo, u"tb_enquadramento"_s,
                          descCodigo, u"cdsEnquadramento"_s, u"CODIGO"_s, u"ENQUADRAMENTO_"_s + QString::number(n)});
            // The country rule copies SIGLA from cdsPais, not the code column.
            r.append({a.prefixo + u"PaisDestino"_s, a.alvo, u"tb_paises"_s, pais, u"cdsPais"_s, u"SIGLA"_s,
                      u"PAIS_DESTINO"_s});
        }
        // Only the item has the justification button. It replaces the column's value rather than
        // appending to it.
        r.append({u"btnItemJustificativa"_s, A::Item, u"tb_texto"_s, texto, u"cdsTexto"_s, u"DESCRICAO"_s,
                  u"JUSTIFICATIVA"_s});
        return r;
    }();
    return regras;
}

const RegraBusca *regraBusca(const QString &nome)
{
    // Linear scan that returns the first rule whose name matches. An unknown button name gives
    // nullptr, which buscar(QString) turns into false.
    for (const RegraBusca &r : regrasBusca())
        if (r.nome == nome)
            return &r;
    return nullptr;
}

// ---------------------------------------------------------------- controller

ControladorDue::ControladorDue(TDM &dm, Prompts &prompts, Pesquisador pesquisar, QObject *parent)
    : QObject(parent), m_dm(dm), m_prompts(prompts), m_pesquisar(std::move(pesquisar))
{
    // A missing key reads as an empty string, which definirPortalNFe replaces with the national
    // portal.
    const QSettings ini(caminhoVestraIni(), QSettings::IniFormat);
    definirPortalNFe(ini.value(u"NFE/PORTAL_CONSULTA"_s).toString());
}

ControladorDue::~ControladorDue()
{
    // A destructor must not throw, so any failure is swallowed. Clearing both filters and
    // reopening the process view without parameters leaves the process table unfiltered for
    // whatever uses it next.
    try {
        visoesDue(m_dm).cdsProcesso_DUE->clearFilter();
        m_dm.cdsProcesso->clearFilter();
        if (!m_dm.cdsProcesso->isOpen()) {
            m_dm.cdsProcesso->clearParams();
            m_dm.cdsProcesso->open();
        }
    } catch (const std::exception &) {
        // Closing the window never fails; the next window reads again.
    }
}

CachedView &ControladorDue::due() const
{
    return *visoesDue(m_dm).cdsProcesso_DUE;
}

CachedView &ControladorDue::capaItem() const
{
    return *visoesDue(m_dm).cdsProcesso_DUE_Capa_Item;
}

CachedView &ControladorDue::item() const
{
    return *visoesDue(m_dm).cdsProcesso_DUE_Item;
}

CachedView &ControladorDue::visaoPainel(Painel painel) const
{
    // A null view means the panel has no rows of its own, so this throws invalid_argument instead
    // of returning a reference.
    CachedView *v = due::visaoSubRegistro(m_dm, painel);
    if (!v)
        throw std::invalid_argument("a justificativa é uma coluna do item, sem linhas próprias");
    return *v;
}

void ControladorDue::definirPortalNFe(const QString &endereco)
{
    // Only an https address is taken; anything else keeps the national portal.
    const QUrl url(endereco.trimmed());
    m_portalNFe = url.isValid() && url.scheme() == u"https"_s && !url.host().isEmpty()
                      ? endereco.trimmed()
                      : kPortalNFePadrao;
    // Removes every trailing slash, so joining the path keeps exactly one separator.
    while (m_portalNFe.endsWith(u'/'))
        m_portalNFe.chop(1);
}

// ---------------------------------------------------------------- the process

QString ControladorDue::expandirReferencia(const QString &digitado) const
{
    // The mask comes from the configuration row and is empty when that table has no row. Expansion
    // also receives today's date from the data module's clock.
    CachedView &config = aberta(*m_dm.cdsConfiguracao);
    const QString mascara = config.isEmpty() ? QString() : config.text(u"PROCESSO_MASCARA"_s);
    return vestra::expandirReferencia(mascara, digitado, m_dm.relogio().today());
}

bool ControladorDue::carregar(const QString &referencia)
{
    // A blank reference returns false before anything about the current process changes.
    const QString ref = referencia.trimmed();
    if (ref.isEmpty())
        return false;
    CachedView &processo = *m_dm.cdsProcesso;
    // Confirmation is asked only when a process is already loaded and a callback is set. A refusal
    // keeps the current process open.
    if (carregado() && m_confirmarTroca && !m_confirmarTroca())
        return false;
    if (processo.isOpen() && !processo.close())
        return false; // the user chose to stay with unsaved changes
    // Tabs are disabled and the XML cleared before the read, so a reference that is not found
    // leaves the window empty rather than showing the previous process.
    m_carregado = false;
    emit abasHabilitadas(false);
    emit xmlLimpo();
    // The filter is in place before the rows arrive, so the window's fields
    // and grids follow one change, not an open and then a filter.
    processo.clearParams();
    // The reference goes both into the query parameter and into the view filter.
    processo.setParam(u"NUM_REFERENCIA"_s, ref);
    processo.setFilter(db::Filter::equals(u"REFERENCIA"_s, ref));
    processo.open();
    // Not found: the user is warned, focus returns to the reference field and the tabs stay
    // disabled.
    if (processo.isEmpty()) {
        m_carregado = false;
        m_prompts.avisar(u"Processo não encontrado"_s, u"Atenção"_s);
        emit focarReferencia();
        return false;
    }
    m_carregado = true;
    emit abasHabilitadas(true);
    emit focarDeclarante();
    // The power-of-attorney check runs only after a successful load.
    avisarProcuracao();
    return true;
}

void ControladorDue::avisarProcuracao()
{
    // No client on the process, no matching client row, or no valid expiry date: nothing is shown.
    const QVariant cliente = m_dm.cdsProcesso->value(u"CLIENTE"_s);
    if (vazio(cliente))
        return;
    CachedView &clientes = *m_dm.cdsClientes;
    const int linha = linhaCom(clientes, u"CODIGO"_s, cliente.toString());
    if (linha < 0)
        return;
    const QDate vencimento = valorEm(clientes, linha, u"VENCTO_PROCURACAO"_s).toDate();
    if (!vencimento.isValid())
        return;
    const QDate hoje = m_dm.relogio().today();
    const QString data = vencimento.toString(u"dd/MM/yyyy"_s);
    // A past date gives the "vencida" warning, and fewer than 30 days ahead gives "irá vencer".
    // Example: an expiry 10 days ahead warns, 30 days ahead stays silent, and today itself (daysTo
    // 0) counts as about to expire.
    if (hoje > vencimento)
        m_prompts.avisar(u"Procuração vencida em %1. Verifique no cadastro do cliente."_s.arg(data), u"Atenção"_s);
    else if (hoje.daysTo(vencimento) < 30)
        m_prompts.avisar(u"Procuração irá vencer em %1. Verifique no cadastro do cliente."_s.arg(data),
                         u"Atenção"_s);
}

bool ControladorDue::pesquisarProcesso()
{
    // Searches the process table newest first and returns the chosen row's referencia.
    const QString ref = m_pesquisar(PedidoPesquisa{u"processo order by cod_processo desc"_s,
                                                   u"referencia, ref_cliente, cod_processo"_s, 2, u"referencia"_s, {}});
    // The choice is emitted even when empty, so the window's field always mirrors the dialog. Only
    // a non-empty choice moves to the Capa tab and loads.
    emit referenciaEscolhida(ref);
    if (ref.trimmed().isEmpty())
        return false;
    emit mostrarAba(Aba::Capa);
    return carregar(ref);
}

bool ControladorDue::carregado() const
{
    // The flag alone is not trusted: a process view that was closed or emptied since the load also
    // counts as not loaded.
    return m_carregado && m_dm.cdsProcesso->isOpen() && !m_dm.cdsProcesso->isEmpty();
}

// ---------------------------------------------------------------- new rows

void ControladorDue::inserirDue()
{
    // An existing DU-E row that is not being inserted is only switched to editing, so this method
    // never adds a second DU-E row to the view.
    if (!carregado())
        return;
    CachedView &d = due();
    if (!d.isEmpty() && d.state() != State::Inserting) {
        if (d.state() == State::Browsing)
            d.edit();
        emit abasHabilitadas(true);
        emit focarDeclarante();
        return;
    }
    // A row already in insertion is left alone, with no second append and no template prompt.
    if (d.state() == State::Inserting)
        return; // already being created
    d.append();

    // The templates of the process's client, else those of client 0.
    CachedView &padrao = *visoesDue(m_dm).cdsPadrao_DUE;
    // Reopens the template view for one client with a null reference.
    auto lerPadroes = [&](const QVariant &cliente) {
        padrao.close();
        padrao.clearParams();
        padrao.setParam(u"CLIENTE"_s, cliente);
        padrao.setParam(u"REFERENCIA"_s, QVariant());
        padrao.open();
    };
    // The process client's templates come first. Client 0 is read when the process has no client
    // or that client has no template. Example: a client with none of its own gets client 0's
    // template.
    const QVariant cliente = m_dm.cdsProcesso->value(u"CLIENTE"_s);
    if (!vazio(cliente))
        lerPadroes(cliente);
    if (vazio(cliente) || padrao.isEmpty())
        lerPadroes(0);

    if (!padrao.isEmpty()) {
        // Only the first template row is used.
        padrao.first();
        if (m_prompts.mensagem(Icone::Pergunta, u"Atenção"_s,
                               u"Existe um registro no \"Padrão DU-E\". Deseja importar os dados?"_s,
                               BotaoSim | BotaoNao, BotaoSim)
            == BotaoSim) {
            for (const QString &c : colunasPadraoDue())
                if (!vazio(padrao.value(c)))
                    d.setValue(c, padrao.value(c));
            // The DU-E row is posted with the template values and reopened for editing before any
            // capa-item row is appended.
            d.post();
            d.edit();
            // A capa-item row is created only when at least one trigger column of the template is
            // filled.
            const bool temDefaults = std::any_of(gatilhosCapaItem().cbegin(), gatilhosCapaItem().cend(),
                                                 [&](const QString &c) { return !vazio(padrao.value(c)); });
            if (temDefaults) {
                CachedView &ci = capaItem();
                ci.append();
                for (const QString &c : colunasPadraoCapaItem())
                    if (!vazio(padrao.value(c)))
                        ci.setValue(c, padrao.value(c));
                ci.post();
                // After the capa-item post, the DU-E row is posted again if it is still being
                // edited, then reopened for editing.
                if (editando(d))
                    d.post();
                d.edit();
            }
        }
    }
    emit abasHabilitadas(true);
    emit focarDeclarante();
}

void ControladorDue::inserirItem()
{
    // Items need a DU-E row.
    if (!carregado() || due().isEmpty())
        return;
    CachedView &ci = capaItem();
    CachedView &it = item();
    // With no capa-item row: Yes switches to the capa-items tab and creates nothing, while No
    // appends a blank item with no defaults.
    if (ci.isEmpty()) {
        if (m_prompts.mensagem(Icone::Pergunta, u"Atenção"_s,
                               u"Não existe uma capa padrão para os itens, deseja cadastrar agora?"_s,
                               BotaoSim | BotaoNao, BotaoSim)
            == BotaoSim) {
            emit mostrarAba(Aba::CapaItens);
            return;
        }
        it.append();
        return;
    }
    // The new item takes every non-empty capa-item value. It is left in insertion, not posted.
    it.append();
    for (const QString &c : colunasCapaParaItem())
        if (!vazio(ci.value(c)))
            it.setValue(c, ci.value(c));
}

// ---------------------------------------------------------------- bonded areas

// An input box showing the column's value; the answer replaces it (empty
// clears it), a cancel keeps it.
void ControladorDue::perguntarColuna(CachedView &v, const QString &coluna, const QString &titulo, const QString &rotulo)
{
    // The input box starts from the column's current text.
    const auto resposta = m_prompts.entrada(titulo, rotulo, v.text(coluna));
    if (resposta)
        v.setValue(coluna, resposta->isEmpty() ? QVariant() : QVariant(*resposta));
}

void ControladorDue::despachoAlfandegadoAlterado()
{
    // Emitted before any check, so the window refreshes its recinto list even when nothing else
    // changes.
    emit recintosAlterados();
    CachedView &d = due();
    if (!carregado() || d.isEmpty() || !editando(d))
        return;
    // "Não" clears the recinto and asks for the five location columns, while "Sim" clears those
    // five. Any other text, empty included, changes nothing.
    if (d.text(u"UNIDADE_DESPACHO_ALFANDEGADO"_s) == u"Não"_s) {
        limpar(d, u"UNIDADE_DESPACHO_RECINTO"_s);
        for (const auto &[coluna, rotulo] : localDespacho())
            perguntarColuna(d, coluna, u"Local de despacho"_s, rotulo);
    } else if (d.text(u"UNIDADE_DESPACHO_ALFANDEGADO"_s) == u"Sim"_s) {
        for (const auto &par : localDespacho())
            limpar(d, par.first);
    }
}

void ControladorDue::embarqueAlfandegadoAlterado()
{
    emit recintosAlterados();
    CachedView &d = due();
    if (!carregado() || d.isEmpty() || !editando(d))
        return;
    // Same rule as dispatch, but outside a bonded area only one address-reference column is asked
    // for.
    const QString coluna = u"UNIDADE_EMBARQUE_REF_ENDERECO"_s;
    if (d.text(u"UNIDADE_EMBARQUE_ALFANDEGADO"_s) == u"Não"_s) {
        limpar(d, u"UNIDADE_EMBARQUE_RECINTO"_s);
        perguntarColuna(d, coluna, u"Local de embarque"_s, u"Ref. Endereço: "_s);
    } else if (d.text(u"UNIDADE_EMBARQUE_ALFANDEGADO"_s) == u"Sim"_s) {
        limpar(d, coluna);
    }
}

bool ControladorDue::recintoDespachoHabilitado() const
{
    const CachedView &d = due();
    // Enabled unless the column is exactly "Não"; an empty value keeps the recinto enabled.
    return d.isOpen() && !d.isEmpty() && d.text(u"UNIDADE_DESPACHO_ALFANDEGADO"_s) != u"Não"_s;
}

bool ControladorDue::recintoEmbarqueHabilitado() const
{
    const CachedView &d = due();
    return d.isOpen() && !d.isEmpty() && d.text(u"UNIDADE_EMBARQUE_ALFANDEGADO"_s) != u"Não"_s;
}

QList<QPair<QString, QString>> ControladorDue::recintos(bool despacho) const
{
    QList<QPair<QString, QString>> lista;
    const CachedView &d = due();
    if (!d.isOpen() || d.isEmpty())
        return lista;
    // despacho chooses between the dispatch unit and the boarding unit.
    const QString unidade = d.text(despacho ? u"UNIDADE_DESPACHO"_s : u"UNIDADE_EMBARQUE"_s).trimmed();
    // The public recinto table links no recinto to a unit: the unit's own
    // recintos come first, then every other, so a new database offers them
    // all.
    CachedView &r = aberta(*m_dm.cdsRecinto);
    const int orgao = r.fieldIndex(u"ORGAO_RF"_s);
    const int codigo = r.fieldIndex(u"CODIGO"_s);
    const int descricao = r.fieldIndex(u"DESCRICAO"_s);
    QList<QPair<QString, QString>> outros;
    for (int i = 0; i < r.recordCount(); ++i) {
        const QPair<QString, QString> par{r.value(i, codigo).toString().trimmed(), r.value(i, descricao).toString()};
        // A recinto goes first when its ORGAO_RF equals the unit. Each group keeps table order,
        // and an empty unit puts every recinto in the second group.
        if (!unidade.isEmpty() && r.value(i, orgao).toString().trimmed() == unidade)
            lista.append(par);
        else
            outros.append(par);
    }
    lista += outros;
    return lista;
}

// ---------------------------------------------------------------- look-ups

CachedView &ControladorDue::alvo(AlvoBusca a) const
{
    // AlvoBusca::Item, and any value outside the listed cases, falls through to the item view.
    switch (a) {
    case AlvoBusca::Due:
        return due();
    case AlvoBusca::CapaItem:
        return capaItem();
    case AlvoBusca::Item:
        break;
    }
    return item();
}

bool ControladorDue::podeBuscar(const RegraBusca &regra) const
{
    // The target row must be in edit or insert, besides the process being loaded.
    const CachedView &v = alvo(regra.alvo);
    if (!carregado() || !v.isOpen() || !editando(v))
        return false;
    // The recinto buttons are off outside a bonded area.
    if (regra.destino == u"UNIDADE_DESPACHO_RECINTO"_s)
        return recintoDespachoHabilitado();
    if (regra.destino == u"UNIDADE_EMBARQUE_RECINTO"_s)
        return recintoEmbarqueHabilitado();
    return true;
}

bool ControladorDue::buscar(const RegraBusca &regra)
{
    if (!podeBuscar(regra))
        return false;
    // The source view is found by its name in the rule; an unknown name gives false.
    CachedView *origem = m_dm.visao(regra.visao);
    if (!origem)
        return false;
    // Example: "nome_resumido, cnpj, codigo_exportador" gives key "CODIGO_EXPORTADOR" and 2 as the
    // third argument, which is the column count minus one and never below 1.
    const QStringList colunas = regra.colunas.split(u',');
    const QString chave = colunas.last().trimmed().toUpper();
    const QString escolhido =
        m_pesquisar(PedidoPesquisa{regra.tabela, regra.colunas, int(std::max<qsizetype>(colunas.size() - 1, 1)), chave, {}});
    if (escolhido.trimmed().isEmpty())
        return false;
    // The chosen key must also exist in the source view's loaded rows, or nothing is written.
    const int linha = linhaCom(*origem, chave, escolhido);
    if (linha < 0)
        return false;
    QVariant valor = valorEm(*origem, linha, regra.origem);
    // String values are trimmed before being written.
    if (valor.typeId() == QMetaType::QString)
        valor = valor.toString().trimmed();
    CachedView &v = alvo(regra.alvo);
    // Appends with no separator. Example: existing "A" plus chosen "B" gives "AB".
    if (regra.acrescentar)
        valor = v.text(regra.destino) + valor.toString();
    v.setValue(regra.destino, valor);
    return true;
}

bool ControladorDue::buscar(const QString &nome)
{
    const RegraBusca *r = regraBusca(nome);
    return r && buscar(*r);
}

// ---------------------------------------------------------------- item fields

bool ControladorDue::itemEditado() const
{
    // Both the DU-E row and the item row must be in edit or insert.
    return carregado() && editando(due()) && editando(item());
}

void ControladorDue::copiarNcm(int linha)
{
    // Copies from the given NCM table row: the code, the NCM text trimmed and the unit of measure.
    CachedView &ncm = *m_dm.cdsNCM;
    CachedView &it = item();
    it.setValue(u"NFE_NCM_CODIGO"_s, valorEm(ncm, linha, u"CODIGO"_s));
    it.setValue(u"NFE_NCM"_s, valorEm(ncm, linha, u"NCM"_s).toString().trimmed());
    it.setValue(u"NCM_UNIDADE_MEDIDA"_s, valorEm(ncm, linha, u"UNIDADE_MEDIDA"_s));
}

void ControladorDue::ncmSaiu()
{
    // When the typed NCM is not found in the table, the item keeps what was typed.
    if (!itemEditado())
        return;
    const QString ncm = item().text(u"NFE_NCM"_s).trimmed();
    if (ncm.isEmpty())
        return;
    const int linha = linhaCom(*m_dm.cdsNCM, u"NCM"_s, ncm);
    if (linha >= 0)
        copiarNcm(linha);
}

bool ControladorDue::buscarNcm()
{
    if (!carregado() || !editando(item()))
        return false;
    // The search returns CODIGO, which is then located in cdsNCM.
    const QString codigo = m_pesquisar(PedidoPesquisa{u"TB_NCM"_s, u"NCM, DESCRICAO, CODIGO"_s, 2, u"CODIGO"_s, {}});
    if (codigo.trimmed().isEmpty())
        return false;
    const int linha = linhaCom(*m_dm.cdsNCM, u"CODIGO"_s, codigo);
    if (linha < 0)
        return false;
    copiarNcm(linha);
    return true;
}

void ControladorDue::cfopSaiu()
{
    if (!itemEditado())
        return;
    CachedView &it = item();
    // Looks up the typed ATRIBUTO in the NCM attribute table. With no match the item keeps the
    // typed text.
    const QString atributo = it.text(u"ATRIBUTO"_s).trimmed();
    if (atributo.isEmpty())
        return;
    CachedView &tabela = *m_dm.cdsNCM_Atributo;
    const int linha = linhaCom(tabela, u"ATRIBUTO"_s, atributo);
    if (linha < 0)
        return;
    // ATRIBUTO is rewritten with the table's own value. Example: typed "abc" matches "ABC" (case
    // ignored) and becomes "ABC".
    it.setValue(u"ATRIBUTO"_s, valorEm(tabela, linha, u"ATRIBUTO"_s));
    it.setValue(u"ATRIBUTO_DESC"_s, valorEm(tabela, linha, u"DESCRICAO"_s));
    it.setValue(u"ATRIBUTO_CODIGO"_s, valorEm(tabela, linha, u"CODIGO"_s));
}

void ControladorDue::incluirAtributo()
{
    CachedView &it = item();
    if (!carregado() || !it.isOpen() || it.isEmpty())
        return;
    // The item is put into editing before the attribute row changes.
    if (it.state() == State::Browsing)
        it.edit();
    const QString ncm = it.text(u"NFE_NCM"_s).trimmed();
    PedidoPesquisa pedido{u"TB_NCM_ATRIBUTO"_s, u"NCM, ATRIBUTO, COD_ATT, DESCRICAO, APRESENTACAO, OBRIGATORIO, CODIGO"_s,
                          6, u"CODIGO"_s, {}};
    // With an NCM on the item the search is limited to that NCM, otherwise the whole table is
    // offered.
    if (!ncm.isEmpty())
        pedido.igual = {{u"NCM"_s, ncm}};
    const QString codigo = m_pesquisar(pedido);
    if (codigo.trimmed().isEmpty())
        return;
    CachedView &tabela = *m_dm.cdsNCM_Atributo;
    const int linha = linhaCom(tabela, u"CODIGO"_s, codigo);
    if (linha < 0)
        return;

    // The first attribute is always appended. After that the user is asked with No as default, and
    // No overwrites the current attribute row instead of adding one.
    CachedView &atr = *visoesDue(m_dm).cdsProcesso_DUE_Item_Atributo;
    if (atr.isEmpty())
        atr.append();
    else if (m_prompts.mensagem(Icone::Pergunta, u"Atenção"_s, u"Deseja incluir um novo atributo no item?"_s,
                                BotaoSim | BotaoNao, BotaoNao)
             == BotaoSim)
        atr.append();
    else if (atr.state() == State::Browsing)
        atr.edit();

    atr.setValue(u"APRESENTACAO"_s, valorEm(tabela, linha, u"APRESENTACAO"_s));
    atr.setValue(u"DESCRICAO"_s, valorEm(tabela, linha, u"DESCRICAO"_s));
    atr.setValue(u"COD_ATRIBUTO"_s, valorEm(tabela, linha, u"CODIGO"_s));
    atr.setValue(u"COD_ATT"_s, valorEm(tabela, linha, u"COD_ATT"_s));
    atr.setValue(u"OBRIGATORIO"_s, valorEm(tabela, linha, u"OBRIGATORIO"_s));
    atr.setValue(u"QTDE_MAXIMA"_s, valorEm(tabela, linha, u"QTDE_MAXIMA"_s));
    // The table's attribute value is used when filled. Otherwise the user types it, with the
    // description as label, and a cancel stores an empty string.
    QString valor = valorEm(tabela, linha, u"ATRIBUTO"_s).toString().trimmed();
    if (valor.isEmpty())
        valor = m_prompts.entrada(u"Atributo NCM"_s, valorEm(tabela, linha, u"DESCRICAO"_s).toString()).value_or(QString());
    atr.setValue(u"ATRIBUTO"_s, valor);
    // Posted at once, so each inclusion is a finished row.
    atr.post();
}

void ControladorDue::alterarAtributo()
{
    CachedView &it = item();
    CachedView &atr = *visoesDue(m_dm).cdsProcesso_DUE_Item_Atributo;
    if (!carregado() || !it.isOpen() || it.isEmpty() || atr.isEmpty())
        return;
    if (it.state() == State::Browsing)
        it.edit();
    if (atr.state() == State::Browsing)
        atr.edit();
    const auto resposta = m_prompts.entrada(u"Atributo"_s, u"Digite a descrição do atributo:"_s, atr.text(u"ATRIBUTO"_s));
    // On cancel the attribute edit is undone, and so is the item edit when nothing in the item
    // changed, which reverses the edit() opened above.
    if (!resposta) {
        atr.cancel();
        if (it.state() == State::Editing && !it.isModified())
            it.cancel();
        return;
    }
    atr.setValue(u"ATRIBUTO"_s, *resposta);
    atr.post();
}

void ControladorDue::excluirAtributo()
{
    CachedView &atr = *visoesDue(m_dm).cdsProcesso_DUE_Item_Atributo;
    if (!carregado() || !atr.isOpen() || atr.isEmpty())
        return;
    // A row still being inserted is cancelled instead of removed. No confirmation is asked here.
    if (atr.state() == State::Inserting)
        atr.cancel();
    else
        atr.remove();
}

void ControladorDue::irParaItem()
{
    CachedView &it = item();
    // Only in browsing state, so no unposted item edit is left behind by the move.
    if (!carregado() || !it.isOpen() || it.isEmpty() || it.state() != State::Browsing)
        return;
    const auto resposta = m_prompts.entradaInteiro(u"Item"_s, u"Informe o item:"_s);
    // Cancel or 0 does nothing. Otherwise the number is matched as text against COD_DUE_ITEM, for
    // example 7 against "7"; with no match the current row stays.
    if (!resposta || !*resposta)
        return;
    const int linha = linhaCom(it, u"COD_DUE_ITEM"_s, QString::number(**resposta));
    if (linha >= 0)
        it.setCurrentIndex(linha);
}

void ControladorDue::limparPrioridadeCarga()
{
    CachedView &ci = capaItem();
    if (!carregado() || !ci.isOpen() || ci.isEmpty())
        return;
    if (ci.state() == State::Browsing)
        ci.edit();
    // Clears the three priority-of-cargo columns together, putting the capa-item row into editing
    // first.
    for (const char *c : {"PRIORIDADE_CARGA", "PRIORIDADE_CARGA_DATA", "PRIORIDADE_CARGA_DESC"})
        limpar(ci, QString::fromLatin1(c));
}

// ---------------------------------------------------------------- sub-record panels

bool ControladorDue::salvarPainel(Painel painel, const Entradas &entradas)
{
    CachedView &it = item();
    if (!carregado() || !it.isOpen() || it.isEmpty())
        return false;
    // Throws invalid_argument for a panel without its own view, before any row is touched.
    CachedView &v = visaoPainel(painel);
    try {
        // A row already opened by alterarPainel is written in place; otherwise a new row is
        // appended.
        if (!editando(v))
            v.append();
        for (const due::CampoSubRegistro &campo : due::subRegistroDue(painel).campos) {
            const QString &coluna = campo.coluna;
            QVariant valor = entradas.value(coluna);
            if (valor.typeId() == QMetaType::QString) {
                QString t = valor.toString().trimmed();
                if (painel == Painel::Drawback && coluna == u"TIPO"_s) {
                    // Text that codigoDrawback turns into a code is stored as that code, text that
                    // already has a legend is kept, and anything else is stored empty.
                    const QString codigo = codigoDrawback(t);
                    t = !codigo.isEmpty() ? codigo : (legendaDrawback(t).isEmpty() ? QString() : t);
                } else if (painel == Painel::Drawback && coluna == u"CNPJ"_s) {
                    // CNPJ is reduced to letters and digits.
                    t = SomenteAlfanumericos(t);
                } else if (painel == Painel::Drawback && coluna == u"NCM"_s) {
                    // Eight digits, the leading zero kept.
                    const std::optional<QString> ncm = due::ncmOitoDigitos(t);
                    // An invalid NCM throws DbError, caught below, so nothing is posted and the
                    // row stays open.
                    if (!ncm)
                        throw db::DbError(u"\"%1\" não é uma NCM válida: informe os oito dígitos."_s.arg(t));
                    t = *ncm;
                }
                // Empty text is stored as null rather than as an empty string.
                valor = t.isEmpty() ? QVariant() : QVariant(t);
            }
            v.setValue(coluna, valor);
        }
        v.post();
    } catch (const db::DbError &e) {
        // The row stays being edited: the next save writes into it.
        m_prompts.erro(e.message());
        return false;
    }
    return true;
}

std::optional<ControladorDue::Entradas> ControladorDue::alterarPainel(Painel painel)
{
    if (!carregado() || !due().isOpen() || due().isEmpty())
        return std::nullopt;
    // Throws invalid_argument for a panel without its own view.
    CachedView &v = visaoPainel(painel);
    if (!v.isOpen() || v.isEmpty())
        return std::nullopt;
    // The row is put into editing here, which is what makes salvarPainel write into it instead of
    // appending.
    if (v.state() == State::Browsing)
        v.edit();
    Entradas e;
    const bool documento = painel == Painel::DocExportacao || painel == Painel::DocImportacao;
    for (const due::CampoSubRegistro &campo : due::subRegistroDue(painel).campos) {
        const QString &coluna = campo.coluna;
        QVariant valor = v.value(coluna);
        // TIPO is shown as its legend, the reverse of salvarPainel. QUANTIDADE of the two document
        // panels is formatted with five decimals.
        if (painel == Painel::Drawback && coluna == u"TIPO"_s)
            valor = legendaDrawback(v.text(coluna).trimmed());
        else if (documento && coluna == u"QUANTIDADE"_s)
            valor = io::formatarNumero(v.value(coluna).toDouble(), 5, false);
        else if (valor.typeId() == QMetaType::QString)
            valor = valor.toString().trimmed();
        e.insert(coluna, valor);
    }
    return e;
}

bool ControladorDue::excluirPainel(Painel painel)
{
    CachedView &v = visaoPainel(painel);
    if (!carregado() || !v.isOpen() || v.isEmpty())
        return false;
    // Asks first, with No as default; anything but Yes leaves the row.
    if (m_prompts.mensagem(Icone::Pergunta, u"Atenção"_s, due::subRegistroDue(painel).perguntaExcluir, BotaoSim | BotaoNao,
                           BotaoNao)
        != BotaoSim)
        return false;
    // A row still being inserted is only cancelled. An edited row is cancelled first, then
    // removed.
    if (v.state() == State::Inserting) {
        v.cancel();
        return true;
    }
    if (v.state() == State::Editing)
        v.cancel();
    v.remove();
    return true;
}

void ControladorDue::procurarNoPainel(Painel painel, const QString &coluna)
{
    CachedView &v = visaoPainel(painel);
    if (!carregado() || !v.isOpen() || v.isEmpty())
        return;
    // Only ITEM, CHAVE and QTDE_MED_ESTATISTICA can be searched; any other column returns
    // silently.
    const QString c = coluna.trimmed().toUpper();
    QString rotulo;
    if (c == u"ITEM"_s)
        rotulo = u"Item: "_s;
    else if (c == u"CHAVE"_s)
        rotulo = u"Chave NFe: "_s;
    else if (c == u"QTDE_MED_ESTATISTICA"_s)
        rotulo = u"Qtde Med Estatistica: "_s;
    else
        return;
    const int f = v.fieldIndex(c);
    if (f < 0)
        return;
    const bool numero = v.field(c).type == db::FieldType::Double || v.field(c).type == db::FieldType::Integer;
    QString procurado;
    double n = 0;
    if (numero) {
        // Under the one decimal rule: "1.500" is refused, not read as 1.5.
        const auto r = m_prompts.entradaNumero(u"Procurar"_s, rotulo);
        if (!r || !r->valor)
            return;
        n = *r->valor;
    } else {
        const auto resposta = m_prompts.entrada(u"Procurar"_s, rotulo);
        if (!resposta || resposta->trimmed().isEmpty())
            return;
        procurado = resposta->trimmed();
    }
    // A pending edit is posted before the search can move the current row.
    if (editando(v))
        v.post();
    // The first matching row becomes current; with no match the row stays where it was.
    for (int r = 0; r < v.recordCount(); ++r) {
        const QVariant valor = v.value(r, f);
        const bool igual = numero ? !valor.isNull() && valor.toDouble() == n
                                  : valor.toString().trimmed().compare(procurado, Qt::CaseInsensitive) == 0;
        if (igual) {
            v.setCurrentIndex(r);
            return;
        }
    }
}

std::optional<QUrl> ControladorDue::enderecoConsultaNFe() const
{
    const CachedView &it = item();
    // Spaces are removed. A closed or empty item gives an empty key, which fails the check below.
    const QString chave = it.isOpen() && !it.isEmpty() ? RemoverEspacos(it.text(u"CHAVE_NFE"_s)) : QString();
    // Exactly 44 digits. Example: 43 digits, or a letter anywhere, gives the warning and nothing.
    static const QRegularExpression digitos(u"^\\d{44}$"_s);
    if (!digitos.match(chave).hasMatch()) {
        m_prompts.avisar(u"A chave de acesso da NF-e do item deve ter 44 dígitos."_s, u"Atenção"_s);
        return std::nullopt;
    }
    // Built on m_portalNFe, which has no trailing slash, with the query tipoConsulta=completa and
    // nfe set to the key.
    QUrl url(m_portalNFe + u"/portal/consultaRecaptcha.aspx"_s);
    QUrlQuery consulta;
    consulta.addQueryItem(u"tipoConsulta"_s, u"completa"_s);
    consulta.addQueryItem(u"nfe"_s, chave);
    url.setQuery(consulta);
    return url;
}

} // namespace vestra::due
