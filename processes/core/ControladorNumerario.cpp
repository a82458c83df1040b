/*
 * Loads one process at a time into TDM's process view, the same way the follow-up window does, and
 * works on that process's cash advances and on the expense lines of the current one. A cash
 * advance is appended, optionally filled from the process's first DU-E, edited, posted, or deleted
 * after a yes/no question. The client and standard texts are picked through the Pesquisador.
 * Expense entries are all parsed before any view changes. They are then written into a new line,
 * or the line taken by alterarDespesa, and posted. After that the cash advance's VALOR_TOTAL is
 * recomputed from the live lines and posted.
 */
#include "processes/core/ControladorNumerario.h"

#include "app/core/TDM.h"
#include "app/core/Texto.h"
#include "platform/db/CachedView.h"
#include "platform/io/Numero.h"
#include "platform/prompts/Prompts.h"
#include "processes/core/Processos.h"
#include "processes/core/VisoesProcessos.h"

namespace vestra {

using db::CachedView;
using State = CachedView::State;
using namespace Qt::StringLiterals;

namespace {

// The title shared by every warning and question this controller shows.
const QString kAtencao = u"Atenção"_s;

bool emEdicao(const CachedView &v)
{
    return v.state() == State::Editing || v.state() == State::Inserting;
}

// An unset value and a database null are treated alike.
bool nulo(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// A typed entry read as a number: nothing for an empty entry, the reason
// it is refused for anything else that is not one.
struct Lido {
    // Null for an empty entry, which then clears its column.
    QVariant valor;
    // Non-empty only when the entry is refused. It then holds the reason followed by the field's
    // name.
    QString recusa;
};

Lido lerDecimal(const QString &texto, const QString &campo)
{
    // A blank entry is not an error. It gives a Lido with both members empty.
    if (texto.trimmed().isEmpty())
        return {};
    // The field's name is appended to the reason, so a reason r for "Taxa" reads "r (Taxa)".
    if (const QString r = io::recusaNumero(texto); !r.isEmpty())
        return {{}, u"%1 (%2)"_s.arg(r, campo)};
    // Reached only when recusaNumero gave no reason.
    return {*io::lerNumero(texto).valor, {}};
}

Lido lerInteiro(const QString &texto, const QString &campo)
{
    if (texto.trimmed().isEmpty())
        return {};
    if (const QString r = io::recusaInteiro(texto); !r.isEmpty())
        return {{}, u"%1 (%2)"_s.arg(r, campo)};
    return {texto.trimmed().toInt(), {}};
}

QString textoNumero(const QVariant &v)
{
    // Written with a comma separator, so that alterarDespesa can put the value back into the
    // entries in the form they are typed.
    return nulo(v) ? QString() : io::comoTexto(v.toDouble(), io::Separador::Virgula);
}

} // namespace

QVariant valorReal(const QVariant &taxa, const QVariant &valor)
{
    // For example, a rate of 5.1234 and an amount of 100 give 512.34.
    if (nulo(taxa) || nulo(valor))
        return {};
    return io::R2(taxa.toDouble() * valor.toDouble());
}

ValoresDue valoresDaDue(const QVariant &totalCv, const QVariant &frete, const QVariant &seguro)
{
    // CIF, freight and insurance pass through unchanged; only FOB is computed.
    ValoresDue v{totalCv, frete, seguro, {}};
    // For example, a total of 1000, freight of 80 and null insurance give an FOB of 920. A total
    // that is null or zero leaves FOB null.
    if (!nulo(totalCv) && totalCv.toDouble() > 0)
        v.fob = io::R2(totalCv.toDouble() - (nulo(frete) ? 0.0 : frete.toDouble())
                       - (nulo(seguro) ? 0.0 : seguro.toDouble()));
    return v;
}

QString perguntaExclusaoNumerario(const QString &controle)
{
    return u"Deseja excluir o numerário, controle ( "_s + controle + u" ) ?"_s;
}

ControladorNumerario::ControladorNumerario(TDM &dm, Prompts &prompts, Pesquisador pesquisar, QObject *parent)
    : QObject(parent), m_dm(dm), m_prompts(prompts), m_pesquisar(std::move(pesquisar))
{
    // Opened once here, because descricaoDespesa searches its loaded rows instead of querying the
    // database.
    CachedView &despesa = *visoesProcessos(dm).cdsDespesa;
    if (!despesa.isOpen())
        despesa.open();
}

ControladorNumerario::~ControladorNumerario()
{
    // A destructor must not throw, so a std::exception from clearing the filter is logged and
    // swallowed.
    try {
        CachedView &p = *m_dm.cdsProcesso;
        if (!p.filter().isEmpty())
            p.clearFilter();
    } catch (const std::exception &e) {
        qWarning("Numerário: %s", e.what());
    }
}

CachedView &ControladorNumerario::numerario() const { return *visoesProcessos(m_dm).cdsProcesso_Numerario; }
CachedView &ControladorNumerario::despesas() const { return *visoesProcessos(m_dm).cdsProcesso_Numerario_Despesa; }

bool ControladorNumerario::aviso(const QString &texto)
{
    // Always returns false, so callers can report a failure with return aviso(...).
    m_prompts.mensagem(Icone::Aviso, kAtencao, texto);
    return false;
}

bool ControladorNumerario::pergunta(const QString &texto)
{
    // Não is the default button; only an explicit Sim gives true.
    return m_prompts.mensagem(Icone::Aviso, kAtencao, texto, BotaoSim | BotaoNao, BotaoNao) == BotaoSim;
}

// --------------------------------------------------------------- the process

QString ControladorNumerario::expandirReferencia(const QString &digitado) const
{
    CachedView &config = *m_dm.cdsConfiguracao;
    if (!config.isOpen())
        config.open();
    const QString mascara = config.isEmpty() ? QString() : config.text(u"PROCESSO_MASCARA"_s);
    return vestra::expandirReferencia(mascara, digitado, m_dm.relogio().today());
}

bool ControladorNumerario::carregado() const
{
    return m_carregado && m_dm.cdsProcesso->isOpen() && !m_dm.cdsProcesso->isEmpty();
}

bool ControladorNumerario::descarregar()
{
    CachedView &processo = *m_dm.cdsProcesso;
    if (carregado()) {
        // A line taken by "&Alterar" and not saved keeps its values.
        if (emEdicao(despesas()))
            despesas().cancel();
        // The window asks about a cash advance being typed; whatever still
        // holds typing here is saved, never dropped with the view.
        CachedView &n = numerario();
        // A new row, or one with changes, is posted; an unchanged edit is cancelled. If the post
        // throws, the process view is not closed.
        if (n.state() == State::Inserting || (n.state() == State::Editing && n.isModified()))
            n.post();
        else if (n.state() == State::Editing)
            n.cancel();
    }
    // When close refuses, m_carregado and the box stay as they were.
    if (processo.isOpen() && !processo.close())
        return false;
    m_carregado = false;
    emit caixaHabilitada(false);
    return true;
}

bool ControladorNumerario::carregar(const QString &referencia)
{
    const QString ref = referencia.trimmed();
    if (ref.isEmpty() || !descarregar())
        return false;
    CachedView &processo = *m_dm.cdsProcesso;
    processo.clearParams();
    processo.setParam(u"NUM_REFERENCIA"_s, ref);
    processo.setFilter(db::Filter::equals(u"REFERENCIA"_s, ref));
    processo.open();
    // Not found: m_carregado is already false from descarregar, so the box stays disabled.
    if (processo.isEmpty()) {
        aviso(u"Processo não encontrado"_s);
        emit focarReferencia();
        return false;
    }
    m_carregado = true;
    emit caixaHabilitada(true);
    emit focarDespesas();
    return true;
}

bool ControladorNumerario::pesquisarProcesso()
{
    // Lists processes with the highest cod_processo first.
    const QString ref = m_pesquisar(pesquisaProcesso(u"cod_processo desc"_s));
    if (ref.trimmed().isEmpty())
        return false;
    emit referenciaEscolhida(ref);
    return carregar(ref);
}

// ----------------------------------------------------------- cash advances

void ControladorNumerario::inserir()
{
    if (!carregado())
        return;
    numerario().append(); // key, process, issue date and control number by the view
    // The question comes after the append, so the imported values land in the new row. Answering
    // Não leaves only what the view filled in.
    if (pergunta(u"Deseja importar dados do processo?"_s))
        importarDoProcesso();
    emit focarControle();
}

void ControladorNumerario::importarDoProcesso()
{
    CachedView &n = numerario();
    CachedView &processo = *m_dm.cdsProcesso;
    n.setValue(u"CLIENTE"_s, processo.value(u"CLIENTE"_s));
    // The process's first DU-E, the one its views show first.
    db::Transaction tx(m_dm.conexao(), db::Transaction::Mode::ReadOnly);
    db::Statement st(tx, u"select first 1 TOTAL_CV, TOTAL_FRETE, TOTAL_SEGURO from PROCESSO_DUE "
                         "where COD_PROCESSO = ? order by COD_DUE"_s);
    st.bindAll({processo.value(u"COD_PROCESSO"_s)});
    st.execute();
    // With no DU-E the default ValoresDue stays, so CIF, freight, insurance and FOB are all set to
    // null.
    ValoresDue v;
    if (st.fetch())
        v = valoresDaDue(st.value(0), st.value(1), st.value(2));
    tx.commit();
    n.setValue(u"CIF"_s, v.cif);
    n.setValue(u"FRETE"_s, v.frete);
    n.setValue(u"SEGURO"_s, v.seguro);
    n.setValue(u"FOB"_s, v.fob);
}

void ControladorNumerario::editar()
{
    if (carregado() && numerario().state() == State::Browsing && numerario().currentRow())
        numerario().edit();
}

void ControladorNumerario::salvar()
{
    if (carregado() && emEdicao(numerario()))
        numerario().post();
}

bool ControladorNumerario::excluir()
{
    CachedView &n = numerario();
    if (!carregado() || !n.currentRow())
        return false;
    // The question names the row's CONTROLE value, for example "( 2 )".
    if (!pergunta(perguntaExclusaoNumerario(n.text(u"CONTROLE"_s))))
        return false;
    // A row not yet posted only needs dropping.
    if (n.state() == State::Inserting) {
        n.cancel();
        return true;
    }
    if (n.state() == State::Editing)
        n.cancel();
    n.remove(); // the lines go with it
    return true;
}

bool ControladorNumerario::buscarCliente()
{
    CachedView &n = numerario();
    if (!carregado() || !n.currentRow())
        return false;
    const QString codigo = m_pesquisar(
        PedidoPesquisa{u"clientes"_s, u"nome_res, cnpj, codigo"_s, 2, u"codigo"_s, {}});
    bool ok = false;
    // An empty or non-integer answer returns false and leaves the row unchanged.
    const int cliente = codigo.trimmed().toInt(&ok);
    if (!ok)
        return false;
    // A browsing row goes into edit so that the value can be set.
    if (n.state() == State::Browsing)
        n.edit();
    n.setValue(u"CLIENTE"_s, cliente);
    return true;
}

bool ControladorNumerario::buscarTexto(Texto alvo)
{
    CachedView &n = numerario();
    // Works only while the cash advance is being inserted or edited.
    if (!carregado() || !emEdicao(n))
        return false;
    const QString codigo = m_pesquisar(PedidoPesquisa{u"TB_TEXTO order by DESCRICAO_RESUMIDA"_s,
                                                      u"REFERENCIA, DESCRICAO_RESUMIDA, DESCRICAO, COD_TEXTO"_s, 3,
                                                      u"COD_TEXTO"_s, {}});
    if (codigo.trimmed().isEmpty())
        return false;
    const QString novo =
        m_dm.conexao()
            .queryValue(u"select DESCRICAO from TB_TEXTO where COD_TEXTO = ?"_s, {codigo.trimmed().toInt()})
            .toString();
    const QString coluna = alvo == Texto::Observacao ? u"OBSERVACAO"_s : u"DESCRICAO"_s;
    const QString atual = n.text(coluna);
    // An empty column is replaced without asking. Otherwise Sim replaces the old text and Não
    // appends the new text with no separator; "AB" and "CD" give "ABCD".
    const QString texto = atual.isEmpty() || pergunta(u"Deseja apagar o texto anterior?"_s) ? novo : atual + novo;
    const int tamanho = n.field(coluna).size;
    // The combined text is checked against the column's size. When it is too long, the column
    // keeps its old text and false is returned.
    if (texto.size() > tamanho)
        return aviso(u"O texto não cabe no campo, que tem no máximo %1 caracteres. Nada foi alterado."_s.arg(tamanho));
    n.setValue(coluna, texto);
    return true;
}

bool ControladorNumerario::podeGerar() const
{
    // Counts the rows the numerario view holds, not the database.
    return carregado() && numerario().recordCount() > 0;
}

// ----------------------------------------------------------- expense lines

std::optional<QPair<QString, QString>> ControladorNumerario::buscarDespesa()
{
    const QString codigo = m_pesquisar(PedidoPesquisa{u"DESPESA"_s, u"DESCRICAO,CODIGO"_s, 2, u"CODIGO"_s, {}});
    if (codigo.trimmed().isEmpty())
        return std::nullopt;
    // descricaoDespesa trims the code itself.
    return QPair<QString, QString>{codigo.trimmed(), descricaoDespesa(codigo)};
}

std::optional<QString> ControladorNumerario::buscarMoeda()
{
    const QString codigo =
        m_pesquisar(PedidoPesquisa{u"TB_MOEDA order by codigo"_s, u"codigo, descricao"_s, 2, u"codigo"_s, {}});
    if (codigo.trimmed().isEmpty())
        return std::nullopt;
    return codigo.trimmed();
}

QString ControladorNumerario::descricaoDespesa(const QString &codigo) const
{
    bool ok = false;
    // A code that is not an integer has no description.
    const int c = codigo.trimmed().toInt(&ok);
    if (!ok)
        return {};
    CachedView &d = *visoesProcessos(m_dm).cdsDespesa;
    // The loaded rows are scanned in order and the first with the code wins; no match gives an
    // empty string.
    const int cod = d.fieldIndex(u"CODIGO"_s), desc = d.fieldIndex(u"DESCRICAO"_s);
    for (int i = 0; i < d.recordCount(); ++i)
        if (d.value(i, cod).toInt() == c)
            return d.value(i, desc).toString();
    return {};
}

bool ControladorNumerario::salvarDespesa(const EntradaDespesa &e)
{
    CachedView &n = numerario();
    if (!carregado() || !n.currentRow())
        return aviso(u"Insira um numerário antes de lançar as despesas."_s);
    // Every entry is read before anything changes: a wrong one makes nothing.
    const Lido despesa = lerInteiro(e.codigo, u"Código"_s);
    const Lido moeda = lerInteiro(e.moeda, u"Moeda"_s);
    const Lido taxa = lerDecimal(e.taxa, u"Taxa"_s);
    const Lido valor = lerDecimal(e.valor, u"Valor"_s);
    // Only the first refusal is shown, in the order Código, Moeda, Taxa, Valor.
    for (const Lido *l : {&despesa, &moeda, &taxa, &valor})
        if (!l->recusa.isEmpty())
            return aviso(l->recusa);

    // The cash advance goes into edit now, because its total changes with the line.
    if (n.state() == State::Browsing)
        n.edit();
    CachedView &d = despesas();
    // Browsing means no line was taken by alterarDespesa, so a new one is appended. A line already
    // in edit is overwritten.
    if (d.state() == State::Browsing)
        d.append();
    d.setValue(u"DESPESA"_s, despesa.valor);
    // A blank history is stored as null, not as an empty string.
    d.setValue(u"DESPESA_HISTORICO"_s, e.historico.trimmed().isEmpty() ? QVariant() : QVariant(e.historico.trimmed()));
    d.setValue(u"MOEDA"_s, moeda.valor);
    d.setValue(u"TAXA"_s, taxa.valor);
    d.setValue(u"VALOR"_s, valor.valor);
    // Null when either the rate or the amount was left empty.
    d.setValue(u"VALOR_REAL"_s, valorReal(taxa.valor, valor.valor));
    try {
        d.post();
    } catch (...) {
        // The line stays for correction, the entries too; the total shows
        // what the lines hold now.
        somarLinhas();
        // The exception is rethrown after the total is recomputed. The total is set but not
        // posted.
        throw;
    }
    recalcularTotal();
    return true;
}

std::optional<ControladorNumerario::EntradaDespesa> ControladorNumerario::alterarDespesa()
{
    CachedView &d = despesas();
    // Only a browsing line can be taken; a line already in edit is refused.
    if (!carregado() || d.state() != State::Browsing || !d.currentRow())
        return std::nullopt;
    // The cash advance goes into edit before its line, as in salvarDespesa.
    if (numerario().state() == State::Browsing)
        numerario().edit();
    d.edit();
    return EntradaDespesa{d.text(u"DESPESA"_s),           d.text(u"DESPESA_DESC"_s), d.text(u"DESPESA_HISTORICO"_s),
                          d.text(u"MOEDA"_s),             textoNumero(d.value(u"TAXA"_s)),
                          textoNumero(d.value(u"VALOR"_s))};
}

void ControladorNumerario::excluirDespesa()
{
    CachedView &d = despesas();
    if (!carregado() || d.state() != State::Browsing || !d.currentRow())
        return;
    d.remove();
    // The total is recomputed and posted right after the removal, so it never counts the removed
    // line.
    recalcularTotal();
}

void ControladorNumerario::somarLinhas()
{
    CachedView &n = numerario();
    if (!n.currentRow())
        return;
    CachedView &d = despesas();
    const int real = d.fieldIndex(u"VALOR_REAL"_s);
    double total = 0;
    // Deleted and dropped rows are skipped. For example, live lines of 100.10 and 50.25 plus a
    // deleted 30.00 give 150.35.
    for (const db::RowPtr &linha : d.allRows())
        if (!linha->deleted && !linha->dropped)
            total += d.rowValue(*linha, real).toDouble();
    if (n.state() == State::Browsing)
        n.edit();
    // The sum is rounded again, so that adding doubles cannot leave more than two decimals.
    n.setValue(u"VALOR_TOTAL"_s, io::R2(total));
}

void ControladorNumerario::recalcularTotal()
{
    somarLinhas();
    // When there is no current cash advance, somarLinhas changes nothing, and nothing is posted
    // unless the view was already in edit.
    if (emEdicao(numerario()))
        numerario().post();
}

} // namespace vestra
