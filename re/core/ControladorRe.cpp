/*
 * Controls the RE window without widgets: it loads a process by its reference into the process
 * view, picks one of its covers, and edits the cover, its items and additions, and the addition's
 * manufacturer and drawback lines through the RE views that visoesRe(m_dm) returns. Look-up rules
 * link a search button's name to a searched table, the view where the chosen row is found, and the
 * columns copied into the cover, addition or item. Most actions first need carregado() or
 * temCapa(), and often need the target view in editing; they report changes through signals such
 * as statusAlterado and enquadramentoAlterado. Changes that walk all items or additions run inside
 * the root view's beginBatch/endBatch, and the batch is ended even when a step throws. The
 * destructor drops the filters and reads the process view again, whole.
 */
#include "re/core/ControladorRe.h"

#include "app/core/TDM.h"
#include "app/core/Texto.h"
#include "platform/db/CachedView.h"
#include "platform/io/Numero.h"
#include "platform/prompts/Prompts.h"
#include "re/core/CopiaPadraoRe.h"
#include "re/core/RegrasRe.h"
#include "re/core/VisoesRe.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace vestra::re {

using db::CachedView;
using State = CachedView::State;
using namespace Qt::StringLiterals;

namespace {

// True while the view holds a row that is not yet posted, whether it is a row being changed or a
// new one; most actions that write a column require this.
bool editando(const CachedView &v)
{
    return v.state() == State::Editing || v.state() == State::Inserting;
}

// Null, invalid, or a string that is blank once trimmed counts as empty; a non-text value such as
// 0 is not empty.
bool vazio(const QVariant &v)
{
    return v.isNull() || !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

// A row to work on exists when the view is open and has rows, or is inserting one; so a new cover
// counts before its first post.
bool temLinha(const CachedView &v)
{
    return v.isOpen() && (!v.isEmpty() || v.state() == State::Inserting);
}

// Opens the view only when it is closed and returns the same view, so the call can sit inside an
// expression, as in aberta(*m_dm.cdsConfiguracao).
CachedView &aberta(CachedView &v)
{
    if (!v.isOpen())
        v.open();
    return v;
}

// Off only when on: removing a filter reads the view's rows and its
// children's again, which a large RE feels.
void semFiltro(CachedView &v)
{
    if (!v.filter().isEmpty())
        v.clearFilter();
}

// The visible row of `v` whose `campo` holds `chave` (trimmed text, any
// case); -1 when none.
int linhaCom(CachedView &v, const QString &campo, const QString &chave)
{
    // The view is opened first so that fieldIndex and recordCount see its rows; an unknown column
    // gives -1 before any value is read.
    aberta(v);
    const int f = v.fieldIndex(campo);
    if (f < 0)
        return -1;
    // Example: chave " abc " matches a row holding "ABC". Rows are scanned from the top, so when
    // several rows match, the first one is returned.
    const QString procurado = chave.trimmed();
    for (int r = 0; r < v.recordCount(); ++r)
        if (v.value(r, f).toString().trimmed().compare(procurado, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

// Reads row `linha` by column name. The column's index is looked up on every call.
QVariant valorEm(const CachedView &v, int linha, const QString &campo)
{
    return v.value(linha, v.fieldIndex(campo));
}

// A value for `campo` of `v`: a text column takes an integer code as its
// decimal text, and texts trimmed.
QVariant paraColuna(const CachedView &v, const QString &campo, QVariant valor)
{
    // A null value stays null, whatever the column's type.
    if (valor.isNull())
        return valor;
    const db::FieldType tipo = v.field(campo).type;
    // For text columns an integer becomes its decimal text, for example 42 gives "42". A double
    // with no fraction is handled the same way, so 42.0 also gives "42". A value such as 42.5
    // falls through to its trimmed text.
    if (tipo == db::FieldType::Text || tipo == db::FieldType::FixedText || tipo == db::FieldType::Memo) {
        if (valor.typeId() == QMetaType::Int || valor.typeId() == QMetaType::LongLong)
            return QString::number(valor.toLongLong());
        if (valor.typeId() == QMetaType::Double) {
            const double d = valor.toDouble();
            if (d == std::floor(d))
                return QString::number(qlonglong(d));
        }
        const QString t = valor.toString().trimmed();
        // Text that is blank after trimming becomes null, so a blank entry empties the column
        // instead of storing spaces.
        return t.isEmpty() ? QVariant() : QVariant(t);
    }
    // For columns that are not text, only a blank string is turned into null; any other value
    // passes unchanged.
    if (valor.typeId() == QMetaType::QString && valor.toString().trimmed().isEmpty())
        return QVariant();
    return valor;
}

double numero(const CachedView &v, const QString &campo)
{
    return v.value(campo).toDouble();
}

// The four enquadramento code columns, named the same in the cover, addition and item views;
// enquadramentoHabilitado reads them in this order.
const QStringList &colunasEnquadramento()
{
    static const QStringList c{u"ENQ_ENQUADRAMENTO_1"_s, u"ENQ_ENQUADRAMENTO_2"_s, u"ENQ_ENQUADRAMENTO_3"_s,
                               u"ENQ_ENQUADRAMENTO_4"_s};
    return c;
}

// A cover code entry and where its description comes from.
struct CodigoCapa {
    // Column holding the code; the code is looked up in the CODIGO column of `visao`.
    QString coluna;
    QString visao;
    // Column that receives the DESCRICAO of the matching row.
    QString descricao;
};
// Built once on first use: seven cover codes with fixed description views, plus the four
// enquadramento codes added by the loop, eleven entries in all. codigoDigitado and visaoDaLista
// only search this list.
const QList<CodigoCapa> &codigosCapa()
{
    static const QList<CodigoCapa> c = [] {
        QList<CodigoCapa> r{
            {u"DESPACHO_COD"_s, u"cdsRF"_s, u"DESPACHO_DESC"_s},
            {u"EMBARQUE_COD"_s, u"cdsRF"_s, u"EMBARQUE_DESC"_s},
            {u"PAIS_COD"_s, u"cdsPais"_s, u"PAIS_DESC"_s},
            {u"INSTR_NEGOCIACAO_COD"_s, u"cdsInstrumento"_s, u"INSTR_NEGOCIACAO_DESC"_s},
            {u"CONDICAO_VENDA_COD"_s, u"cdsCondVenda"_s, u"CONDICAO_VENDA_DESC"_s},
            {u"PAGTOTAL_MODALIDADE_COD"_s, u"cdsModalidade"_s, u"PAGTOTAL_MODALIDADE_DESC"_s},
            {u"PAGTOTAL_MOEDA_COD"_s, u"cdsMoeda"_s, u"PAGTOTAL_MOEDA_DESC"_s},
        };
        // Example: n = 2 gives code column ENQ_ENQUADRAMENTO_2, with its description in
        // ENQ_ENQUADRAMENTO_2D, both looked up in cdsEnquadramento.
        for (int n = 1; n <= 4; ++n)
            r.append({u"ENQ_ENQUADRAMENTO_%1"_s.arg(n), u"cdsEnquadramento"_s, u"ENQ_ENQUADRAMENTO_%1D"_s.arg(n)});
        return r;
    }();
    return c;
}

// Title of every warning and question this controller shows through Prompts.
const QString kAtencao = u"Atenção"_s;
const QString kSemCapa = u"Dados da capa não informado. Informe primeiramente os dados na capa."_s;
const QString kNcmInvalida = u"NCM Inválida !! Digite novamente."_s;

} // namespace

// ------------------------------------------------------------ look-up rules

const QList<RegraBuscaRe> &regrasBuscaRe()
{
    // Built once on first call. Each of cover and addition gets an exporter rule, an importer
    // rule, seven code-table rules and four enquadramento rules (13 each); eight item rules
    // follow, 34 rules in all. The prefixes btnCapa, btnAdicao and btnItem keep the names
    // distinct, which regraBuscaRe needs because it returns the first rule with a given name.
    static const QList<RegraBuscaRe> regras = [] {
        using A = AlvoRe;
        const QString codDesc = u"codigo, descricao"_s;
        const QString codigo = u"codigo"_s;
        QList<RegraBuscaRe> r;
        const struct {
            A alvo;
            QString prefixo;
        } alvos[] = {{A::Capa, u"btnCapa"_s}, {A::Adicao, u"btnAdicao"_s}};
        for (const auto &a : alvos) {
            const bool capa = a.alvo == A::Capa;
            QList<QPair<QString, QString>> exportador{
                {u"NOME"_s, u"EXP_EXPORTADOR"_s}, {u"CNPJ"_s, u"EXP_CNPJ"_s}, {u"CPF"_s, u"EXP_CPF"_s}};
            // Only the cover also takes the exporter's code, phone, site and manager; an addition
            // gets only name, CNPJ and CPF.
            if (capa)
                exportador << qMakePair(u"CODIGO_EXPORTADOR"_s, u"EXP_CODIGO_EXPORTADOR"_s)
                           << qMakePair(u"DDD1"_s, u"EXP_DDD"_s) << qMakePair(u"TELEFONE1"_s, u"EXP_TELEFONE"_s)
                           << qMakePair(u"SITE"_s, u"EXP_SITE"_s) << qMakePair(u"GERENTE"_s, u"EXP_GERENTE"_s);
            r.append({a.prefixo + u"Exportador"_s, a.alvo, u"exportador"_s, u"nome_resumido, cnpj, codigo_exportador"_s,
                      u"codigo_exportador"_s, u"cdsExportador"_s, u"CODIGO_EXPORTADOR"_s, exportador});
            // The country's name follows its code on the cover too.
            QList<QPair<QString, QString>> importador{{u"NOME"_s, u"IMP_NOME"_s},
                                                      {u"ENDERECO"_s, u"IMP_ENDERECO"_s},
                                                      {u"COD_PAIS"_s, u"IMP_PAIS_COD"_s},
                                                      {u"NOME_PAIS"_s, u"IMP_PAIS_NOME"_s}};
            // The importer's code is put in front of the list for the cover only; an addition gets
            // only the name, address and country.
            if (capa)
                importador.prepend(qMakePair(u"CODIGO_IMPORTADOR"_s, u"IMP_CODIGO_IMPORTADOR"_s));
            r.append({a.prefixo + u"Importador"_s, a.alvo, u"importador"_s,
                      u"nome_resumido, endereco, nome_pais, codigo_importador"_s, u"codigo_importador"_s,
                      u"cdsImportador"_s, u"CODIGO_IMPORTADOR"_s, importador});
            const struct {
                const char *nome, *tabela, *visao, *cod, *desc;
            } tabelas[] = {
                {"Despacho", "TB_UNIDADESRF", "cdsRF", "DESPACHO_COD", "DESPACHO_DESC"},
                {"Embarque", "TB_UNIDADESRF", "cdsRF", "EMBARQUE_COD", "EMBARQUE_DESC"},
                {"Pais", "TB_PAISES", "cdsPais", "PAIS_COD", "PAIS_DESC"},
                {"Instrumento", "TB_INSTRUMENTONEGOCIACAO", "cdsInstrumento", "INSTR_NEGOCIACAO_COD",
                 "INSTR_NEGOCIACAO_DESC"},
                {"CondicaoVenda", "TB_INCOTERMS", "cdsCondVenda", "CONDICAO_VENDA_COD", "CONDICAO_VENDA_DESC"},
                {"Modalidade", "TB_MODALIDADE", "cdsModalidade", "PAGTOTAL_MODALIDADE_COD", "PAGTOTAL_MODALIDADE_DESC"},
                {"Moeda", "TB_MOEDA", "cdsMoeda", "PAGTOTAL_MOEDA_COD", "PAGTOTAL_MOEDA_DESC"},
            };
            // Example: Despacho on the cover gives rule btnCapaDespacho, which searches
            // TB_UNIDADESRF, finds the chosen code in cdsRF's CODIGO column, and copies CODIGO and
            // DESCRICAO into DESPACHO_COD and DESPACHO_DESC. Despacho and Embarque share both
            // table and view.
            for (const auto &t : tabelas)
                r.append({a.prefixo + QString::fromLatin1(t.nome), a.alvo, QString::fromLatin1(t.tabela), codDesc,
                          codigo, QString::fromLatin1(t.visao), u"CODIGO"_s,
                          {{u"CODIGO"_s, QString::fromLatin1(t.cod)}, {u"DESCRICAO"_s, QString::fromLatin1(t.desc)}}});
            for (int n = 1; n <= 4; ++n)
                r.append({a.prefixo + u"Enquadramento%1"_s.arg(n), a.alvo, u"TB_ENQUADRAMENTO"_s, codDesc, codigo,
                          u"cdsEnquadramento"_s, u"CODIGO"_s,
                          {{u"CODIGO"_s, u"ENQ_ENQUADRAMENTO_%1"_s.arg(n)},
                           {u"DESCRICAO"_s, u"ENQ_ENQUADRAMENTO_%1D"_s.arg(n)}}});
        }
        // The manufacturer rule copies only the code, into the item's FABRICANTE column.
        r.append({u"btnItemFabricante"_s, A::Item, u"FABRICANTE"_s, u"NOME_RESUMIDO, CNPJ, CODIGO, CODIGO_FABRICANTE"_s,
                  u"CODIGO"_s, u"cdsFabricante"_s, u"CODIGO"_s, {{u"CODIGO"_s, u"FABRICANTE"_s}}});
        // The NCM rule fills five item columns from one chosen row, including the destaque and the
        // unit of measure.
        r.append({u"btnItemNcm"_s, A::Item, u"TB_NCM"_s, u"NCM, NCM_DESTAQUE, DESCRICAO, CODIGO"_s, u"CODIGO"_s,
                  u"cdsNCM"_s, u"CODIGO"_s,
                  {{u"NCM"_s, u"NCM"_s},
                   {u"NCM_DESTAQUE"_s, u"NCM_DESTAQUE"_s},
                   {u"DESCRICAO"_s, u"NCM_DESCRICAO"_s},
                   {u"UNIDADE_MEDIDA"_s, u"NCM_UNIDADE_MEDIDA"_s},
                   {u"CODIGO"_s, u"NCM_CODIGO"_s}}});
        r.append({u"btnItemDestaque"_s, A::Item, u"TB_NCM_DESTAQUE"_s, u"NCM, DESTAQUE, DESCRICAO, CODIGO"_s,
                  u"CODIGO"_s, u"cdsNCM_Destaque"_s, u"CODIGO"_s,
                  {{u"DESTAQUE"_s, u"NCM_DESTAQUE"_s}, {u"CODIGO"_s, u"NCM_DESTAQUE_CODIGO"_s}}});
        r.append({u"btnItemNaladi"_s, A::Item, u"TB_NALADI"_s, u"NALADI, DESCRICAO, CODIGO"_s, u"CODIGO"_s,
                  u"cdsNaladi"_s, u"CODIGO"_s,
                  {{u"NALADI"_s, u"NALADI"_s}, {u"DESCRICAO"_s, u"NALADI_DESCRICAO"_s}, {u"CODIGO"_s, u"NALADI_CODIGO"_s}}});
        for (int n = 1; n <= 4; ++n)
            r.append({u"btnItemEnquadramento%1"_s.arg(n), A::Item, u"TB_ENQUADRAMENTO"_s, codDesc, codigo,
                      u"cdsEnquadramento"_s, u"CODIGO"_s,
                      {{u"CODIGO"_s, u"ENQ_ENQUADRAMENTO_%1"_s.arg(n)}, {u"DESCRICAO"_s, u"ENQ_ENQUADRAMENTO_%1D"_s.arg(n)}}});
        return r;
    }();
    return regras;
}

// A linear search by button name. The pointer points into a function-static list, so it stays
// valid after the call; an unknown name gives nullptr.
const RegraBuscaRe *regraBuscaRe(const QString &nome)
{
    for (const RegraBuscaRe &r : regrasBuscaRe())
        if (r.nome == nome)
            return &r;
    return nullptr;
}

// ---------------------------------------------------------------- controller

ControladorRe::ControladorRe(TDM &dm, Prompts &prompts, Pesquisador pesquisar, QString pastaPrograma, QObject *parent)
    : QObject(parent), m_dm(dm), m_prompts(prompts), m_pesquisar(std::move(pesquisar)), m_pasta(std::move(pastaPrograma))
{
    // The default starter runs the program detached from this process; it returns false when the
    // program cannot be started, which abrirBrowserAutomatico reports to the user.
    m_iniciar = [](const QString &programa, const QStringList &argumentos) {
        return QProcess::startDetached(programa, argumentos);
    };
}

ControladorRe::~ControladorRe()
{
    // Any std::exception from the views is caught here, so destroying the controller never lets
    // one out.
    try {
        semFiltro(capa());
        semFiltro(item());
        // The process view is read again whole for the other windows.
        CachedView &processo = *m_dm.cdsProcesso;
        processo.clearFilter();
        // close() returning false means the view kept pending changes (descarregar treats it the
        // same way). Only a view that is closed, or that closes now, has its parameters cleared
        // and is reopened.
        if (!processo.isOpen() || processo.close()) {
            processo.clearParams();
            processo.open();
        }
    } catch (const std::exception &) {
        // Closing the window never fails; the next window reads again.
    }
}

// The RE views that belong to the data module; each accessor below dereferences one of them.
VisoesRe &ControladorRe::visoes() const
{
    return visoesRe(m_dm);
}
CachedView &ControladorRe::capa() const
{
    return *visoes().cdsProcesso_Capa;
}
CachedView &ControladorRe::item() const
{
    return *visoes().cdsProcesso_Capa_Item;
}
CachedView &ControladorRe::adicao() const
{
    return *visoes().cdsProcesso_Capa_Adicao;
}
CachedView &ControladorRe::fabricante() const
{
    return *visoes().cdsProcesso_Fabricante;
}
CachedView &ControladorRe::drawback() const
{
    return *visoes().cdsProcesso_Capa_Adicao_DB;
}

// Always returns false, so a bool method can end with `return aviso(...)` after telling the user.
bool ControladorRe::aviso(const QString &texto)
{
    m_prompts.mensagem(Icone::Aviso, kAtencao, texto);
    return false;
}

// True only when the user answers Yes; padraoSim chooses the default button, and the delete
// questions pass false so Enter means No.
bool ControladorRe::pergunta(const QString &texto, bool padraoSim)
{
    return m_prompts.mensagem(Icone::Aviso, kAtencao, texto, BotaoSim | BotaoNao, padraoSim ? BotaoSim : BotaoNao)
           == BotaoSim;
}

// Item breaks out of the switch and, like any value the switch does not handle, gets the item
// view.
CachedView &ControladorRe::alvo(AlvoRe a) const
{
    switch (a) {
    case AlvoRe::Capa: return capa();
    case AlvoRe::Adicao: return adicao();
    case AlvoRe::Item: break;
    }
    return item();
}

// Needs a loaded process and a cover row, which may be a new cover that is not yet posted.
bool ControladorRe::temCapa() const
{
    return carregado() && temLinha(capa());
}

// ---------------------------------------------------------------- the process

QString ControladorRe::expandirReferencia(const QString &digitado) const
{
    // The mask comes from PROCESSO_MASCARA of the configuration view's current row; an empty
    // configuration gives an empty mask. Today's date comes from the data module's clock.
    CachedView &config = aberta(*m_dm.cdsConfiguracao);
    const QString mascara = config.isEmpty() ? QString() : config.text(u"PROCESSO_MASCARA"_s);
    return vestra::expandirReferencia(mascara, digitado, m_dm.relogio().today());
}

// When the process view refuses to close, nothing changes and m_carregado keeps its value.
// Otherwise the window returns to the cover tab with the tabs disabled.
bool ControladorRe::descarregar()
{
    CachedView &processo = *m_dm.cdsProcesso;
    if (processo.isOpen() && !processo.close())
        return false; // the user stays with the pending changes
    m_carregado = false;
    emit mostrarAba(Aba::Capa);
    emit abasHabilitadas(false);
    emit statusAlterado();
    return true;
}

// A reference that is blank after trimming changes nothing, not even the process already loaded.
bool ControladorRe::carregar(const QString &referencia)
{
    const QString ref = referencia.trimmed();
    if (ref.isEmpty())
        return false;
    // The current process must close first; if it cannot, the new reference is not loaded.
    if (!descarregar())
        return false;
    CachedView &processo = *m_dm.cdsProcesso;
    // The reference is sent both as a query parameter and as a filter on REFERENCIA, and the view
    // is opened only after both are set.
    processo.clearParams();
    processo.setParam(u"NUM_REFERENCIA"_s, ref);
    processo.setFilter(db::Filter::equals(u"REFERENCIA"_s, ref));
    processo.open();
    // m_carregado stays false here, since descarregar already cleared it, so carregado() stays
    // false.
    if (processo.isEmpty()) {
        aviso(u"Processo não encontrado"_s);
        emit focarReferencia();
        emit statusAlterado();
        return false;
    }
    m_carregado = true;
    semFiltro(capa());
    semFiltro(item());
    // With more than one cover, the user is asked to pick one; a cancelled search leaves every
    // cover visible.
    if (capa().recordCount() > 1)
        pesquisarCapa();
    emit abasHabilitadas(true);
    // The exporter counts as a person (m_cpf) when the cover's EXP_CPF is filled.
    m_cpf = temLinha(capa()) && !capa().text(u"EXP_CPF"_s).trimmed().isEmpty();
    emit tipoExportadorAlterado();
    aplicarEnquadramento(AlvoRe::Capa);
    emit statusAlterado();
    return true;
}

bool ControladorRe::pesquisarProcesso()
{
    const QString ref = m_pesquisar(PedidoPesquisa{u"processo order by cod_processo desc"_s,
                                                   u"referencia, ref_cliente, cod_processo"_s, 2, u"referencia"_s, {}});
    // A blank answer means the search was cancelled, and nothing is loaded.
    if (ref.trimmed().isEmpty())
        return false;
    // Emitted before loading, so the screen shows the chosen reference even when loading then
    // fails.
    emit referenciaEscolhida(ref);
    return carregar(ref);
}

bool ControladorRe::carregado() const
{
    // Needs the flag and an open, non-empty process view, so a process view closed elsewhere makes
    // this false.
    return m_carregado && m_dm.cdsProcesso->isOpen() && !m_dm.cdsProcesso->isEmpty();
}

QString ControladorRe::textoStatus() const
{
    // Counts the rows returned by allRows() whose deleted and dropped flags are both clear.
    if (!carregado())
        return {};
    const CachedView &c = capa();
    int n = 0;
    for (const db::RowPtr &r : c.allRows())
        if (!r->deleted && !r->dropped)
            ++n;
    return textoResCadastradas(n);
}

QString ControladorRe::textoAdicoes() const
{
    // Example: three rows in the addition view give " / 3"; with no process or a closed view the
    // text is empty.
    if (!carregado() || !adicao().isOpen())
        return {};
    return u" / "_s + QString::number(adicao().recordCount());
}

// ---------------------------------------------------------------- covers

bool ControladorRe::pesquisarCapa()
{
    // The filter is dropped first so that locate can reach any cover of the process.
    if (!carregado())
        return false;
    CachedView &c = capa();
    semFiltro(c);
    const QVariant processo = m_dm.cdsProcesso->value(u"COD_PROCESSO"_s);
    const QString escolhido = m_pesquisar(PedidoPesquisa{u"processo_capa order by cod_capa"_s,
                                                         u"referencia, num_re, exp_exportador, cod_capa"_s, 3,
                                                         u"cod_capa"_s, {{u"COD_PROCESSO"_s, processo}}});
    bool ok = false;
    // Only an answer that reads as an integer key goes on; a cancelled search gives an empty
    // string, and toInt fails on it.
    const int chave = escolhido.trimmed().toInt(&ok);
    if (!ok)
        return false;
    if (!c.locate(u"COD_CAPA"_s, chave))
        return false;
    // The chosen cover is isolated by filtering on its key as text, for example 17 gives "17".
    c.setFilter(db::Filter::equals(u"COD_CAPA"_s, QString::number(chave)));
    m_cpf = !c.text(u"EXP_CPF"_s).trimmed().isEmpty();
    emit tipoExportadorAlterado();
    aplicarEnquadramento(AlvoRe::Capa);
    return true;
}

void ControladorRe::usarPadrao()
{
    const QVariant cliente = m_dm.cdsProcesso->value(u"CLIENTE"_s);
    // Without a client on the process there is no standard to copy.
    if (vazio(cliente))
        return;
    CachedView &padrao = *visoes().cdsPadrao_RE_Capa;
    // The view is closed and reopened so the new parameters take effect; only NUM_CLIENTE gets a
    // value.
    if (padrao.isOpen())
        padrao.close();
    padrao.clearParams();
    padrao.setParam(u"NUM_CLIENTE"_s, cliente);
    padrao.setParam(u"NUM_REFERENCIA"_s, QVariant());
    padrao.setParam(u"NUM_EXPORTADOR"_s, QVariant());
    padrao.open();
    // The filter is set after the view opens, so only this client's standards remain for the count
    // below.
    padrao.setFilter(db::Filter::equals(u"CLIENTE"_s, cliente.toString()));
    if (padrao.isEmpty())
        return;
    // With several standards the user picks one; a cancelled or unknown choice leaves the new
    // cover as it was appended.
    if (padrao.recordCount() > 1) {
        aviso(u"Existe mais de um padrão para esse cliente. Escolha o padrão desejado!"_s);
        const QString escolhido = m_pesquisar(PedidoPesquisa{u"padrao_re_capa"_s, u"referencia, cod_padrao_re_capa"_s, 1,
                                                             u"cod_padrao_re_capa"_s, {{u"CLIENTE"_s, cliente}}});
        bool ok = false;
        const int chave = escolhido.trimmed().toInt(&ok);
        if (!ok || !padrao.locate(u"COD_PADRAO_RE_CAPA"_s, chave))
            return;
    } else {
        padrao.first();
    }
    // copiarPadrao copies from the standard's current row, which is either the chosen one or the
    // only one.
    copiarPadrao(padrao, capa());
}

void ControladorRe::exportadorDoCliente()
{
    CachedView &c = capa();
    const QVariant cliente = m_dm.cdsProcesso->value(u"CLIENTE"_s);
    // Works only on a cover with no exporter name and a process with a client.
    if (!c.text(u"EXP_EXPORTADOR"_s).trimmed().isEmpty() || vazio(cliente))
        return;
    CachedView &clientes = *m_dm.cdsClientes;
    const int linha = linhaCom(clientes, u"CODIGO"_s, cliente.toString());
    if (linha < 0)
        return;
    CachedView &exportadores = aberta(*m_dm.cdsExportador);
    // Looks up the client's document in the same-named column of the exporters. CNPJ is tried
    // before CPF, so when both match, the CPF match is written last and its values stay on the
    // cover.
    const auto tentar = [&](const QString &coluna) {
        const QString documento = valorEm(clientes, linha, coluna).toString().trimmed();
        if (documento.isEmpty())
            return;
        const int e = linhaCom(exportadores, coluna, documento);
        if (e < 0)
            return;
        c.setValue(u"EXP_CODIGO_EXPORTADOR"_s, valorEm(exportadores, e, u"CODIGO_EXPORTADOR"_s));
        c.setValue(u"EXP_EXPORTADOR"_s, paraColuna(c, u"EXP_EXPORTADOR"_s, valorEm(exportadores, e, u"NOME"_s)));
        c.setValue(u"EXP_CNPJ"_s, paraColuna(c, u"EXP_CNPJ"_s, valorEm(exportadores, e, u"CNPJ"_s)));
        c.setValue(u"EXP_CPF"_s, paraColuna(c, u"EXP_CPF"_s, valorEm(exportadores, e, u"CPF"_s)));
        // TIPO_PESSOA "F" marks the exporter as a person.
        m_cpf = valorEm(exportadores, e, u"TIPO_PESSOA"_s).toString().trimmed() == u"F"_s;
    };
    tentar(u"CNPJ"_s);
    tentar(u"CPF"_s);
    // Emitted even when nothing matched, so the screen always redraws the exporter type.
    emit tipoExportadorAlterado();
}

void ControladorRe::inserirCapa()
{
    if (!carregado())
        return;
    CachedView &c = capa();
    // A second insert while one is pending does nothing; a cover being changed is saved before the
    // new one starts.
    if (c.state() == State::Inserting)
        return;
    if (c.state() == State::Editing)
        salvarCapa();
    semFiltro(c);
    // Counting the covers that are still live decides between a copy and a fresh cover, and gives
    // the new cover's number.
    int existentes = 0;
    for (const db::RowPtr &r : c.allRows())
        if (!r->deleted && !r->dropped)
            ++existentes;
    if (existentes > 0) {
        // A new RE starts as a copy of the one on screen.
        m_dm.ClonarRegistro(c.text(u"REFERENCIA"_s), QString(), c, 2, 1);
    } else {
        // The first cover of a process is a fresh row filled from the client's standard, if there
        // is one.
        c.append();
        usarPadrao();
    }
    // The new RE never inherits the previous one's RE number, lots or registration date.
    for (const char *coluna : {"NUM_RE", "NUM_LOTE", "NUM_LOTE_INTERNO", "DATA_REGISTRO"})
        c.setValue(QString::fromLatin1(coluna), QVariant());
    // Example: with two covers, the new cover's reference is built from the process reference and
    // the number 3.
    c.setValue(u"REFERENCIA"_s, referenciaCapa(m_dm.cdsProcesso->text(u"REFERENCIA"_s), existentes + 1));
    c.setValue(u"DATA"_s, m_dm.relogio().today());
    emit statusAlterado();
    // The key is read before the post, in case the row has no key until then; isolar prefers the
    // key read after the post when one exists.
    const QVariant chave = c.value(u"COD_CAPA"_s);
    const auto isolar = [&] {
        // Only the new cover shows, and it stays in editing.
        const QVariant k = c.value(u"COD_CAPA"_s).isNull() ? chave : c.value(u"COD_CAPA"_s);
        // Filtering and returning to editing happen only once the row has left insertion, that is,
        // once the post went through.
        if (c.state() == State::Browsing) {
            c.setFilter(db::Filter::equals(u"COD_CAPA"_s, k.toString()));
            if (!c.isEmpty())
                c.edit();
        }
    };
    try {
        // When the post throws, the cover is isolated as far as possible, the status is refreshed,
        // and the same exception goes on to the caller.
        c.post();
    } catch (...) {
        isolar();
        emit statusAlterado();
        throw;
    }
    isolar();
    // Only after the post: the exporter from the client, then the enquadramento rule on the posted
    // cover.
    exportadorDoCliente();
    aplicarEnquadramento(AlvoRe::Capa);
    emit statusAlterado();
}

void ControladorRe::salvarCapa()
{
    CachedView &c = capa();
    // Works only on a cover being edited; when the cover is only being browsed, nothing is posted.
    if (!carregado() || !editando(c))
        return;
    // The five payment columns read as 0 when they are empty; totaisCapa derives the total and FOB
    // values, which are stored before the post.
    const TotaisCapa t =
        totaisCapa(numero(c, u"PAGTOTAL_COM_COB_CAMBIAL"_s), numero(c, u"PAGTOTAL_SEM_COB_CAMBIAL"_s),
                   numero(c, u"PAGTOTAL_FRETE_TOTAL"_s), numero(c, u"PAGTOTAL_SEGURO_TOTAL"_s),
                   numero(c, u"PAGTOTAL_ACRESCIMO_TOTAL"_s));
    c.setValue(u"PAGTOTAL_VALOR_TOTAL"_s, t.total);
    c.setValue(u"PAGTOTAL_VALOR_FOB"_s, t.fob);
    c.post();
}

bool ControladorRe::excluirCapa()
{
    CachedView &c = capa();
    if (!temCapa())
        return false;
    const QVariant chave = c.value(u"COD_CAPA"_s);
    // A new cover that is not yet posted is simply cancelled, without a question.
    if (c.state() == State::Inserting) {
        c.cancel();
        semFiltro(c);
        emit statusAlterado();
        return true;
    }
    // The key was read before cancel and semFiltro, since either can move the current row; locate
    // then brings back the cover to remove.
    if (c.state() == State::Editing)
        c.cancel();
    semFiltro(c);
    if (!c.locate(u"COD_CAPA"_s, chave))
        return false;
    // Asked with No as default; the question names the cover's reference.
    if (!pergunta(u"ATENÇÃO!!! deseja remover todo o cadastro dessa RE ('%1')?"_s.arg(c.text(u"REFERENCIA"_s)), false))
        return false;
    c.remove();
    emit statusAlterado();
    // Run again after the remove, because the current cover may now be a different one.
    aplicarEnquadramento(AlvoRe::Capa);
    return true;
}

QSet<QString> ControladorRe::enquadramentoHabilitado(AlvoRe a) const
{
    // The four enquadramento codes of the target's current row, in column order; without a process
    // or a row, no column is enabled.
    const CachedView &v = alvo(a);
    if (!carregado() || !temLinha(v))
        return {};
    QStringList codigos;
    for (const QString &c : colunasEnquadramento())
        codigos << v.text(c);
    return re::enquadramentoHabilitado(codigos);
}

QSet<QString> ControladorRe::aplicarEnquadramento(AlvoRe a)
{
    const QSet<QString> habilitadas = enquadramentoHabilitado(a);
    CachedView &v = alvo(a);
    // Clears each rule column that is not enabled and still holds a value, but only while the
    // target is being edited; the signal is sent in every case so the screen can enable or disable
    // its fields.
    if (carregado() && editando(v))
        for (const RegraEnquadramento &r : regrasEnquadramento())
            if (!habilitadas.contains(r.coluna) && !v.value(r.coluna).isNull())
                v.setValue(r.coluna, QVariant());
    emit enquadramentoAlterado(a);
    return habilitadas;
}

QString ControladorRe::totalDaOpcao(const QString &colunaOpcao)
{
    // Example: PAGTOTAL_FRETE_OPCAO gives PAGTOTAL_FRETE_TOTAL. Every "_OPCAO" in the name is
    // replaced.
    QString t = colunaOpcao;
    t.replace(u"_OPCAO"_s, u"_TOTAL"_s);
    return t;
}

void ControladorRe::opcaoRateioAlterada(const QString &coluna, bool marcado)
{
    CachedView &c = capa();
    if (!carregado() || !editando(c))
        return;
    // The check box is stored as the word "Sim" or "Não", and only written when it differs from
    // what the row holds.
    const QString palavra = marcado ? u"Sim"_s : u"Não"_s;
    if (c.text(coluna) != palavra)
        c.setValue(coluna, palavra);
    // Unchecking an option zeroes its total, except for the weight option, whose total is left as
    // it is.
    if (!marcado && coluna != u"PAGTOTAL_PESO_OPCAO"_s)
        c.setValue(totalDaOpcao(coluna), 0.0);
}

void ControladorRe::codigoDigitado(const QString &coluna)
{
    CachedView &c = capa();
    if (!carregado() || !editando(c))
        return;
    // Only a column listed in codigosCapa is handled; any other column does nothing.
    for (const CodigoCapa &k : codigosCapa()) {
        if (k.coluna != coluna)
            continue;
        const QString codigo = c.text(coluna).trimmed();
        QVariant descricao;
        // The description becomes null when the code is blank, the view is unknown, or no row
        // holds the code.
        if (CachedView *tabela = m_dm.visao(k.visao); tabela && !codigo.isEmpty()) {
            const int linha = linhaCom(*tabela, u"CODIGO"_s, codigo);
            if (linha >= 0)
                descricao = paraColuna(c, k.descricao, valorEm(*tabela, linha, u"DESCRICAO"_s));
        }
        // Written only when it changes, so leaving a field without changing it does not touch the
        // row.
        if (c.value(k.descricao) != descricao)
            c.setValue(k.descricao, descricao);
        // An enquadramento code also re-applies the rule that clears the columns it does not
        // enable.
        if (colunasEnquadramento().contains(coluna))
            aplicarEnquadramento(AlvoRe::Capa);
        return;
    }
}

void ControladorRe::descricaoEscolhida(const QString &colunaCodigo, const QVariant &codigo)
{
    CachedView &c = capa();
    if (!carregado() || !editando(c))
        return;
    // Stores the code picked from a description list, converted to the column's type, and then
    // refreshes its description as if it had been typed.
    c.setValue(colunaCodigo, paraColuna(c, colunaCodigo, codigo));
    codigoDigitado(colunaCodigo);
}

QString ControladorRe::visaoDaLista(const QString &colunaDescricao)
{
    // The enquadramento descriptions follow their codes only.
    for (const CodigoCapa &k : codigosCapa())
        if (k.descricao == colunaDescricao && !k.coluna.startsWith(u"ENQ_"_s))
            return k.visao;
    return {};
}

// ---------------------------------------------------------------- look-ups

bool ControladorRe::podeBuscar(const RegraBuscaRe &regra) const
{
    // A look-up needs a loaded process and its target row in editing, because the copies below
    // write into that row.
    const CachedView &v = alvo(regra.alvo);
    return carregado() && v.isOpen() && editando(v);
}

bool ControladorRe::buscar(const RegraBuscaRe &regra)
{
    if (!podeBuscar(regra))
        return false;
    CachedView *origem = m_dm.visao(regra.visao);
    if (!origem)
        return false;
    // The number of listed columns, for example "codigo, descricao" gives 2.
    const int n = int(regra.colunas.split(u',').size());
    const QString escolhido = m_pesquisar(PedidoPesquisa{regra.tabela, regra.colunas, n, regra.resultado, {}});
    if (escolhido.trimmed().isEmpty())
        return false;
    // The returned value is found in the view's key column; when no row holds it, nothing is
    // copied.
    const int linha = linhaCom(*origem, regra.chave, escolhido);
    if (linha < 0)
        return false;
    CachedView &v = alvo(regra.alvo);
    // Each pair copies a source column into a target column, converted for the target's type.
    for (const auto &[de, para] : regra.copias)
        v.setValue(para, paraColuna(v, para, valorEm(*origem, linha, de)));
    // Exporter rules also set the person flag from TIPO_PESSOA.
    if (regra.nome.endsWith(u"Exportador"_s)) {
        m_cpf = valorEm(*origem, linha, u"TIPO_PESSOA"_s).toString().trimmed() == u"F"_s;
        emit tipoExportadorAlterado();
    }
    // Only cover and addition enquadramento rules re-apply the rule; item rules only copy.
    if (regra.alvo != AlvoRe::Item && regra.nome.contains(u"Enquadramento"_s))
        aplicarEnquadramento(regra.alvo);
    return true;
}

bool ControladorRe::buscar(const QString &nome)
{
    const RegraBuscaRe *r = regraBuscaRe(nome);
    return r && buscar(*r);
}

// ---------------------------------------------------------------- items

void ControladorRe::inserirItem()
{
    if (!carregado())
        return;
    // A cover being edited is saved first, and an item can only be added under a cover row;
    // otherwise the user is sent back to the cover tab.
    if (editando(capa()))
        salvarCapa();
    if (!temLinha(capa())) {
        aviso(kSemCapa);
        emit mostrarAba(Aba::Capa);
        return;
    }
    item().append();
    emit focarCodigoItem();
}

void ControladorRe::salvarItem()
{
    CachedView &it = item();
    if (!carregado() || !editando(it))
        return;
    // Recomputed only from a cover split that holds something: an item
    // given only its CV/LE totals keeps them.
    const QStringList partes{u"PT_VALOR_COM_COBERTURA_CV"_s, u"PT_VALOR_SEM_COBERTURA_CV"_s,
                             u"PT_VALOR_COM_COBERTURA_LE"_s, u"PT_VALOR_SEM_COBERTURA_LE"_s};
    // Example: CV with cover 100 and without 50 give PT_VALOR_CV 150. Once any of the four parts
    // is non-zero, both totals are recomputed, so an empty LE split then gives PT_VALOR_LE 0.
    const bool dividido = std::any_of(partes.cbegin(), partes.cend(), [&](const QString &c) {
        return !it.value(c).isNull() && it.value(c).toDouble() != 0;
    });
    if (dividido) {
        it.setValue(u"PT_VALOR_CV"_s, numero(it, partes[0]) + numero(it, partes[1]));
        it.setValue(u"PT_VALOR_LE"_s, numero(it, partes[2]) + numero(it, partes[3]));
    }
    it.post();
    // Focus returns to the item code after every save, ready for the next item.
    emit focarCodigoItem();
}

void ControladorRe::ncmSaiu()
{
    CachedView &it = item();
    if (!carregado() || !editando(it))
        return;
    // A blank NCM is not looked up and produces no warning.
    const QString ncm = it.text(u"NCM"_s).trimmed();
    if (ncm.isEmpty())
        return;
    CachedView &tabela = *m_dm.cdsNCM;
    const int linha = linhaCom(tabela, u"NCM"_s, ncm);
    if (linha < 0) {
        aviso(kNcmInvalida);
        return;
    }
    // The first row of cdsNCM with this NCM supplies the destaque, description and unit; the unit
    // is copied without conversion.
    it.setValue(u"NCM_DESTAQUE"_s, paraColuna(it, u"NCM_DESTAQUE"_s, valorEm(tabela, linha, u"NCM_DESTAQUE"_s)));
    it.setValue(u"NCM_DESCRICAO"_s, paraColuna(it, u"NCM_DESCRICAO"_s, valorEm(tabela, linha, u"DESCRICAO"_s)));
    it.setValue(u"NCM_UNIDADE_MEDIDA"_s, valorEm(tabela, linha, u"UNIDADE_MEDIDA"_s));
}

void ControladorRe::destaqueSaiu()
{
    CachedView &it = item();
    if (!carregado() || !editando(it))
        return;
    const QString ncm = it.text(u"NCM"_s).trimmed();
    const QString destaque = it.text(u"NCM_DESTAQUE"_s).trimmed();
    // A blank destaque is not looked up and produces no warning.
    if (destaque.isEmpty())
        return;
    // Compared as values: nothing typed reaches a filter expression.
    CachedView &tabela = aberta(*m_dm.cdsNCM);
    const int fn = tabela.fieldIndex(u"NCM"_s);
    const int fd = tabela.fieldIndex(u"NCM_DESTAQUE"_s);
    for (int r = 0; r < tabela.recordCount(); ++r) {
        // Both values must match exactly after trimming, with case counted, unlike linhaCom.
        if (tabela.value(r, fn).toString().trimmed() == ncm && tabela.value(r, fd).toString().trimmed() == destaque) {
            it.setValue(u"NCM_DESCRICAO"_s, paraColuna(it, u"NCM_DESCRICAO"_s, valorEm(tabela, r, u"DESCRICAO"_s)));
            it.setValue(u"NCM_UNIDADE_MEDIDA"_s, valorEm(tabela, r, u"UNIDADE_MEDIDA"_s));
            return;
        }
    }
    aviso(kNcmInvalida);
}

void ControladorRe::quantidadeEstatisticaEntrou()
{
    CachedView &it = item();
    if (!carregado() || !editando(it))
        return;
    // Fills in the statistical quantity only when it is empty and the commercial quantity and unit
    // are both given; a value that is already there is never replaced.
    if (!it.value(u"ME_QUANTIDADE"_s).isNull() || it.value(u"ME_COM_QUANTIDADE"_s).isNull()
        || it.value(u"ME_COMERCIALIZACAO"_s).isNull())
        return;
    CachedView &unidades = *m_dm.cdsUnidadeNCM;
    const int linha = linhaCom(unidades, u"CODIGO"_s, it.text(u"ME_COMERCIALIZACAO"_s));
    if (linha < 0)
        return;
    // The conversion data comes from the unit's row in cdsUnidadeNCM; when quantidadeEstatistica
    // gives no value, the column stays empty.
    const UnidadeConversao u{valorEm(unidades, linha, u"CONVERSAO"_s).toString(),
                             valorEm(unidades, linha, u"OPERACAO"_s).toInt(), valorEm(unidades, linha, u"BASE"_s).toInt(),
                             valorEm(unidades, linha, u"FATOR"_s).toDouble()};
    const std::optional<double> q =
        quantidadeEstatistica(u, numero(it, u"ME_COM_QUANTIDADE"_s), numero(it, u"PL_QUANTIDADE"_s));
    if (q)
        it.setValue(u"ME_QUANTIDADE"_s, *q);
}

bool ControladorRe::pesquisarItem()
{
    if (!temCapa())
        return false;
    // The search is limited to the current process and cover; the filter is dropped before locate
    // so any item of the cover can be reached.
    const QString escolhido = m_pesquisar(PedidoPesquisa{
        u"processo_capa_item order by cod_capa"_s, u"descricao, referencia, ncm, adicao, cod_item"_s, 4, u"cod_item"_s,
        {{u"COD_PROCESSO"_s, m_dm.cdsProcesso->value(u"COD_PROCESSO"_s)}, {u"COD_CAPA"_s, capa().value(u"COD_CAPA"_s)}}});
    bool ok = false;
    const int chave = escolhido.trimmed().toInt(&ok);
    if (!ok)
        return false;
    semFiltro(item());
    return item().locate(u"COD_ITEM"_s, chave);
}

// Each visible item in turn, edited, changed and posted; the write-backs go
// in one transaction at the end.
void ControladorRe::todosItens(const std::function<void(CachedView &)> &fazer)
{
    CachedView &it = item();
    // A pending item is saved through salvarItem first, so its totals are computed before the loop
    // edits rows.
    if (editando(it))
        salvarItem();
    const int atual = it.currentIndex();
    CachedView *raiz = it.root();
    raiz->beginBatch();
    try {
        // Each visible row is made current, edited, changed and posted in turn; recordCount is
        // read on every pass.
        for (int r = 0; r < it.recordCount(); ++r) {
            it.setCurrentIndex(r);
            it.edit();
            fazer(it);
            it.post();
        }
    } catch (...) {
        // On an error, the row left unposted is cancelled, the batch is ended, and the exception
        // goes on.
        if (editando(it))
            it.cancel();
        raiz->endBatch();
        throw;
    }
    raiz->endBatch();
    // The previous current row is restored only while it is still in range.
    if (atual >= 0 && atual < it.recordCount())
        it.setCurrentIndex(atual);
}

bool ControladorRe::apagarTodosItens()
{
    CachedView &it = item();
    if (!temCapa() || it.isEmpty())
        return false;
    if (!pergunta(u"Deseja apagar todos os itens?"_s))
        return false;
    // The filter is dropped first, so every item of the cover is removed, not only the visible
    // ones; the first row is removed until none is left.
    if (editando(it))
        it.cancel();
    semFiltro(it);
    CachedView *raiz = it.root();
    raiz->beginBatch();
    try {
        while (!it.isEmpty()) {
            it.first();
            it.remove();
        }
    } catch (...) {
        raiz->endBatch();
        throw;
    }
    raiz->endBatch();
    return true;
}

bool ControladorRe::removerSeparaAdicao()
{
    if (!temCapa() || item().isEmpty())
        return false;
    // Empties SEPARA_ADICAO on every visible item.
    if (!pergunta(u"Deseja remover os caracteres do \"Separa Adição\"?"_s))
        return false;
    todosItens([](CachedView &it) { it.setValue(u"SEPARA_ADICAO"_s, QVariant()); });
    return true;
}

bool ControladorRe::fabricanteTodosItens()
{
    if (!temCapa() || item().isEmpty())
        return false;
    const QString escolhido = m_pesquisar(PedidoPesquisa{u"FABRICANTE"_s, u"NOME_RESUMIDO, CNPJ, CODIGO_FABRICANTE"_s, 2,
                                                         u"CODIGO_FABRICANTE"_s, {}});
    bool ok = false;
    // A choice that reads as an integer goes into every visible item's FABRICANTE; with no valid
    // choice, the user may instead clear it on all of them.
    const int codigo = escolhido.trimmed().toInt(&ok);
    if (ok) {
        todosItens([codigo](CachedView &it) { it.setValue(u"FABRICANTE"_s, codigo); });
        return true;
    }
    if (!pergunta(u"ATENÇÃO!!! Você não selecionou nenhum cadastro, deseja remover todos os fabricantes?"_s))
        return false;
    todosItens([](CachedView &it) { it.setValue(u"FABRICANTE"_s, QVariant()); });
    return true;
}

bool ControladorRe::drawbackTodosItens()
{
    if (!temCapa() || item().isEmpty())
        return false;
    // Both prompts must be answered, and cancelling either one changes nothing; a blank answer
    // empties its column on every item.
    const std::optional<QString> ato = m_prompts.entrada(u"Drawback"_s, u"Drawback Ato: "_s);
    if (!ato)
        return false;
    const std::optional<QString> numeroItem = m_prompts.entrada(u"Drawback"_s, u"Drawback Item: "_s);
    if (!numeroItem)
        return false;
    todosItens([&](CachedView &it) {
        it.setValue(u"DRAWBACK_ATO"_s, paraColuna(it, u"DRAWBACK_ATO"_s, *ato));
        it.setValue(u"DRAWBACK_ITEM"_s, paraColuna(it, u"DRAWBACK_ITEM"_s, *numeroItem));
    });
    return true;
}

void ControladorRe::filtrarPorAdicao()
{
    CachedView &it = item();
    if (!temCapa())
        return;
    if (editando(it))
        salvarItem();
    semFiltro(it);
    // Each answer is read as a whole number and compared as a value.
    db::Filter filtro;
    for (;;) {
        // Each number adds an "ADICAO = n" term joined by OR; a cancel or an answer with no number
        // ends the loop and keeps the terms. Example: 3, 5, then nothing gives additions 3 or 5.
        const auto resposta = m_prompts.entradaInteiro(u"Adição:"_s, u"Filtro"_s);
        if (!resposta || !*resposta)
            break;
        // An answer of 0 drops every term so far, and all items are shown again.
        if (**resposta == 0) {
            filtro = db::Filter();
            break;
        }
        const db::Filter termo = db::Filter::equals(u"ADICAO"_s, QString::number(**resposta));
        filtro = filtro.isEmpty() ? termo : filtro.orElse(termo);
    }
    if (filtro.isEmpty())
        semFiltro(it);
    else
        it.setFilter(filtro);
}

bool ControladorRe::itemUnicoTodos()
{
    CachedView &it = item();
    if (!temCapa() || it.isEmpty())
        return false;
    // The count is checked before anything is written, so with too many items none is changed.
    if (it.recordCount() > kMaximoItemUnico)
        return aviso(u"Há %1 itens: \"Item unico a todos\" dá códigos distintos a no máximo %2 itens. Nenhum item foi alterado."_s
                         .arg(it.recordCount())
                         .arg(kMaximoItemUnico));
    // Each item's SEPARA_ADICAO gets the code that codigoItemUnico gives for its row index.
    todosItens([](CachedView &v) { v.setValue(u"SEPARA_ADICAO"_s, *codigoItemUnico(v.currentIndex())); });
    return true;
}

void ControladorRe::perguntarLotes()
{
    CachedView &c = capa();
    if (!temCapa() || !editando(c))
        return;
    const struct {
        const char *titulo, *rotulo, *coluna;
    } perguntas[] = {{"Lote Interno", "Lote Interno:", "NUM_LOTE_INTERNO"},
                     {"Lote", "Lote:", "NUM_LOTE"},
                     {"Num. RE", "Num RE:", "NUM_RE"}};
    for (const auto &p : perguntas) {
        const QString coluna = QString::fromLatin1(p.coluna);
        // Asked in this order, each prompt showing the current value; cancelling one prompt skips
        // only that column.
        const auto resposta = m_prompts.entrada(QString::fromUtf8(p.titulo), QString::fromUtf8(p.rotulo), c.text(coluna));
        if (resposta)
            c.setValue(coluna, paraColuna(c, coluna, *resposta));
    }
}

void ControladorRe::porcentagemFrete()
{
    CachedView &c = capa();
    // Works only while the cover is being edited and its freight option is "Sim".
    if (!temCapa() || !editando(c) || c.text(u"PAGTOTAL_FRETE_OPCAO"_s) != u"Sim"_s)
        return;
    const auto p = m_prompts.entradaNumero(u"Porcentagem do frete"_s, u"Porcentagem do frete"_s);
    // A cancel, an answer with no number, or 0 leaves the freight total as it is.
    if (!p || !p->valor || *p->valor == 0)
        return;
    // Example: a total of 2000 and 5 percent give a freight total of 100.
    c.setValue(u"PAGTOTAL_FRETE_TOTAL"_s, numero(c, u"PAGTOTAL_VALOR_TOTAL"_s) * *p->valor / 100);
}

void ControladorRe::limparItem(const QString &coluna)
{
    CachedView &it = item();
    if (!temCapa() || it.isEmpty())
        return;
    // A browsed item is put into editing; an item already in editing is changed as it is. The save
    // goes through salvarItem, so the totals are recomputed.
    if (it.state() == State::Browsing)
        it.edit();
    it.setValue(coluna, QVariant());
    salvarItem();
}

void ControladorRe::copiarCobertura()
{
    if (!temCapa() || item().isEmpty())
        return;
    const struct {
        const char *pergunta, *de, *para;
    } copias[] = {{"CV com cobertura?", "PT_VALOR_CV", "PT_VALOR_COM_COBERTURA_CV"},
                  {"LE com cobertura?", "PT_VALOR_LE", "PT_VALOR_COM_COBERTURA_LE"},
                  {"CV sem cobertura?", "PT_VALOR_CV", "PT_VALOR_SEM_COBERTURA_CV"},
                  {"LE sem cobertura?", "PT_VALOR_LE", "PT_VALOR_SEM_COBERTURA_LE"}};
    // Each of the four questions is asked on its own; a Yes copies the total into that split for
    // every visible item.
    for (const auto &k : copias) {
        if (!pergunta(QString::fromUtf8(k.pergunta)))
            continue;
        const QString de = QString::fromLatin1(k.de), para = QString::fromLatin1(k.para);
        // Copied as they are: the item's save would recompute the totals
        // from the split being filled.
        CachedView &it = item();
        const int atual = it.currentIndex();
        CachedView *raiz = it.root();
        raiz->beginBatch();
        try {
            for (int r = 0; r < it.recordCount(); ++r) {
                it.setCurrentIndex(r);
                it.edit();
                // Example: "CV com cobertura?" copies PT_VALOR_CV into PT_VALOR_COM_COBERTURA_CV.
                // The rows are posted directly, without salvarItem.
                it.setValue(para, it.value(de));
                it.post();
            }
        } catch (...) {
            if (editando(it))
                it.cancel();
            raiz->endBatch();
            throw;
        }
        raiz->endBatch();
        if (atual >= 0 && atual < it.recordCount())
            it.setCurrentIndex(atual);
    }
}

// ---------------------------------------------------------------- additions

void ControladorRe::inserirAdicao()
{
    if (!carregado())
        return;
    // An addition needs a cover row; a cover being edited is saved before the new addition is
    // appended.
    if (!temLinha(capa())) {
        aviso(kSemCapa);
        return;
    }
    if (editando(capa()))
        salvarCapa();
    adicao().append();
}

bool ControladorRe::pesquisarAdicao()
{
    if (!temCapa())
        return false;
    const QString escolhido = m_pesquisar(PedidoPesquisa{
        u"processo_capa_adicao order by cod_capa"_s, u"cod_adicao, ncm, qtde_item"_s, 2, u"cod_adicao"_s,
        {{u"COD_PROCESSO"_s, m_dm.cdsProcesso->value(u"COD_PROCESSO"_s)}, {u"COD_CAPA"_s, capa().value(u"COD_CAPA"_s)}}});
    bool ok = false;
    const int chave = escolhido.trimmed().toInt(&ok);
    // No filter is dropped here, so locate only reaches additions the view is showing.
    return ok && adicao().locate(u"COD_ADICAO"_s, chave);
}

bool ControladorRe::apagarTodasAdicoes()
{
    CachedView &a = adicao();
    if (!temCapa() || a.isEmpty())
        return false;
    if (!pergunta(u"Deseja apagar todos as adições?"_s))
        return false;
    // A pending addition is cancelled, then the first visible row is removed until the view is
    // empty, all inside one batch.
    if (editando(a))
        a.cancel();
    CachedView *raiz = a.root();
    raiz->beginBatch();
    try {
        while (!a.isEmpty()) {
            a.first();
            a.remove();
        }
    } catch (...) {
        raiz->endBatch();
        throw;
    }
    raiz->endBatch();
    emit statusAlterado();
    return true;
}

void ControladorRe::replicarObservacao()
{
    CachedView &a = adicao();
    if (!temCapa() || a.isEmpty())
        return;
    // A pending change is posted first, so its observation is the one copied to every visible
    // addition.
    if (editando(a))
        a.post();
    const QVariant obs = a.value(u"OBS_EXP"_s);
    const int atual = a.currentIndex();
    CachedView *raiz = a.root();
    raiz->beginBatch();
    try {
        for (int r = 0; r < a.recordCount(); ++r) {
            a.setCurrentIndex(r);
            a.edit();
            a.setValue(u"OBS_EXP"_s, obs);
            a.post();
        }
    } catch (...) {
        if (editando(a))
            a.cancel();
        raiz->endBatch();
        throw;
    }
    raiz->endBatch();
    // Returns to the addition that was current before the loop.
    a.setCurrentIndex(atual);
}

bool ControladorRe::buscarTextoObservacao()
{
    CachedView &a = adicao();
    if (!temCapa() || !editando(a))
        return false;
    const QString escolhido =
        m_pesquisar(PedidoPesquisa{u"TB_TEXTO order by DESCRICAO_RESUMIDA"_s,
                                   u"REFERENCIA, DESCRICAO_RESUMIDA, DESCRICAO, COD_TEXTO"_s, 3, u"COD_TEXTO"_s, {}});
    if (escolhido.trimmed().isEmpty())
        return false;
    CachedView &textos = *m_dm.cdsTexto;
    const int linha = linhaCom(textos, u"COD_TEXTO"_s, escolhido);
    if (linha < 0)
        return false;
    const QString texto = valorEm(textos, linha, u"DESCRICAO"_s).toString();
    const QString atual = a.text(u"OBS_EXP"_s);
    // An empty observation is replaced without a question; otherwise a No appends the text with no
    // separator, for example "A" and "B" give "AB".
    if (atual.trimmed().isEmpty() || pergunta(u"Deseja apagar o texto anterior?"_s))
        a.setValue(u"OBS_EXP"_s, texto);
    else
        a.setValue(u"OBS_EXP"_s, atual + texto);
    return true;
}

const QStringList &ControladorRe::colunasFabricante()
{
    // The entries of a manufacturer line, by column; lerLinha and gravarLinha go through them in
    // this order.
    static const QStringList c{u"CNPJ"_s, u"UF"_s, u"PESO"_s, u"QTDE"_s, u"VALOR"_s, u"OBS"_s};
    return c;
}

const QStringList &ControladorRe::colunasDrawback()
{
    // The seven entries of a drawback line, by column, in the order they are read and written.
    static const QStringList c{u"CNPJ"_s,     u"NCM"_s,             u"VALOR_RE_COM_COBERTURA"_s, u"VALOR_RE_SEM_COBERTURA"_s,
                               u"QUANTIDADE"_s, u"ATO_CONCESSORIO"_s, u"ITEM_ATO_CONCESSORIO"_s};
    return c;
}

std::optional<ControladorRe::Entradas> ControladorRe::lerLinha(CachedView &v, const QStringList &colunas) const
{
    // Entries come only from a current row of an open, non-empty view under a cover.
    if (!temCapa() || !v.isOpen() || v.isEmpty())
        return std::nullopt;
    Entradas e;
    for (const QString &c : colunas) {
        const QVariant valor = v.value(c);
        const db::FieldType tipo = v.field(c).type;
        // Null becomes an empty entry; a Double is written with the decimal comma; any other value
        // becomes its trimmed text.
        if (valor.isNull())
            e.insert(c, QString());
        else if (tipo == db::FieldType::Double)
            e.insert(c, io::comoTexto(valor.toDouble(), io::Separador::Virgula));
        else
            e.insert(c, valor.toString().trimmed());
    }
    return e;
}

bool ControladorRe::gravarLinha(CachedView &v, const QStringList &colunas, const Entradas &entradas)
{
    // Every number is read first, so a refused one changes nothing.
    QHash<QString, QVariant> valores;
    for (const QString &c : colunas) {
        // A blank entry empties its column, and other text columns take the entry as cleaned by
        // LimparExtremos.
        const QString texto = LimparExtremos(entradas.value(c));
        const db::FieldType tipo = v.field(c).type;
        if (texto.isEmpty()) {
            valores.insert(c, QVariant());
        } else if (tipo == db::FieldType::Double || tipo == db::FieldType::Integer) {
            // Integer and Double columns are checked by their own rule; the first refusal is shown
            // and false is returned before the view is touched.
            const QString recusa = tipo == db::FieldType::Integer ? io::recusaInteiro(texto) : io::recusaNumero(texto);
            if (!recusa.isEmpty())
                return aviso(recusa);
            const double d = *io::lerNumero(texto).valor;
            // Integer columns take the value read as a number, converted to qlonglong.
            valores.insert(c, tipo == db::FieldType::Integer ? QVariant(qlonglong(d)) : QVariant(d));
        } else {
            valores.insert(c, texto);
        }
    }
    // A browsed view gets a new row; a view in editing or inserting has its current row
    // overwritten.
    if (v.state() == State::Browsing)
        v.append();
    for (const QString &c : colunas)
        v.setValue(c, valores.value(c));
    v.post();
    // The line's write-back posts the addition above it; the user goes on
    // entering lines into the addition being edited.
    if (adicao().state() == State::Browsing && !adicao().isEmpty())
        adicao().edit();
    // Returns true only after the post; the post itself can throw to the caller.
    return true;
}

std::optional<ControladorRe::Entradas> ControladorRe::alterarLinha(CachedView &v, const QStringList &colunas)
{
    // The entries are read first, and the row goes into editing only when there is one to read.
    auto e = lerLinha(v, colunas);
    if (e && v.state() == State::Browsing)
        v.edit();
    return e;
}

bool ControladorRe::excluirLinha(CachedView &v, const QString &texto)
{
    if (!temCapa() || !v.isOpen() || v.isEmpty())
        return false;
    if (!pergunta(texto, false))
        return false;
    // A new line that is not yet posted is simply cancelled; a line being changed is cancelled
    // before it is removed.
    if (v.state() == State::Inserting) {
        v.cancel();
        return true;
    }
    if (v.state() == State::Editing)
        v.cancel();
    // Whether the addition was in editing is noted before the remove, so it can be put back into
    // editing afterwards.
    const bool adicaoEditada = editando(adicao());
    v.remove();
    if (adicaoEditada && adicao().state() == State::Browsing && !adicao().isEmpty())
        adicao().edit();
    return true;
}

bool ControladorRe::salvarFabricante(const Entradas &entradas)
{
    // Needs the addition in editing; a blank CNPJ refuses the save without any message.
    if (!temCapa() || !editando(adicao()))
        return false;
    if (LimparExtremos(entradas.value(u"CNPJ"_s)).isEmpty())
        return false;
    return gravarLinha(fabricante(), colunasFabricante(), entradas);
}

std::optional<ControladorRe::Entradas> ControladorRe::alterarFabricante()
{
    return alterarLinha(fabricante(), colunasFabricante());
}

bool ControladorRe::excluirFabricante()
{
    return excluirLinha(fabricante(), u"Deseja excluir esse Fabricante?"_s);
}

std::optional<ControladorRe::Entradas> ControladorRe::duplicarFabricante()
{
    // Gives the current line's entries as the start of a new one, without saving; it only works
    // while the lines are being browsed, so the next save appends.
    if (!editando(adicao()) || fabricante().state() != State::Browsing)
        return std::nullopt;
    return lerLinha(fabricante(), colunasFabricante());
}

bool ControladorRe::salvarDrawback(const Entradas &entradas)
{
    // Needs the addition in editing; every entry may be blank.
    if (!temCapa() || !editando(adicao()))
        return false;
    return gravarLinha(drawback(), colunasDrawback(), entradas);
}

std::optional<ControladorRe::Entradas> ControladorRe::alterarDrawback()
{
    return alterarLinha(drawback(), colunasDrawback());
}

bool ControladorRe::excluirDrawback()
{
    return excluirLinha(drawback(), u"Deseja excluir esse registro do Drawback?"_s);
}

// ---------------------------------------------------------------- XML page

QString ControladorRe::programaExtrato() const
{
    // With no program folder there is no program; a path is returned only when it names a file
    // that can be executed.
    if (m_pasta.isEmpty())
        return {};
    const QFileInfo f(QDir(m_pasta).filePath(u"modExtratoRE"_s));
    return f.isFile() && f.isExecutable() ? f.absoluteFilePath() : QString();
}

bool ControladorRe::abrirBrowserAutomatico()
{
    const QString programa = programaExtrato();
    if (programa.isEmpty() || !temCapa())
        return false;
    // argumentosExtratoRe gives no arguments when the RE number or the exporter CNPJ does not fit,
    // and the user is told what is needed.
    const std::optional<QStringList> argumentos =
        argumentosExtratoRe(capa().text(u"NUM_RE"_s), capa().text(u"EXP_CNPJ"_s));
    if (!argumentos)
        return aviso(u"Para abrir o browser automático a RE precisa de um número com 12 dígitos e de um CNPJ do "
                     u"exportador válido com 14 caracteres."_s);
    // The program is started through m_iniciar; a failed start is reported and returns false.
    if (!m_iniciar(programa, *argumentos))
        return aviso(u"Não foi possível iniciar o programa modExtratoRE."_s);
    return true;
}

} // namespace vestra::re
