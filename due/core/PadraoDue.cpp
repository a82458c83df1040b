/*
 * ControladorPadraoDue drives the data module's template view, cdsPadrao_DUE, and reports to the
 * window only through signals. reabrir reloads the view for one reference parameter and filters it
 * to that reference. Every entry point works on that single view. Saving runs its checks in order:
 * reference present, reference unique on insert, then a client or the single all-clients template
 * (CLIENTE 0), and only then posts. The destructor removes the filter if the view is browsing.
 */
#include "due/core/PadraoDue.h"

#include "app/core/TDM.h"
#include "platform/db/CachedView.h"
#include "platform/db/Filter.h"
#include "platform/prompts/Prompts.h"
#include "due/core/VisoesDue.h"

namespace vestra::due {

using db::CachedView;
using State = CachedView::State;
using namespace Qt::StringLiterals;

namespace {

bool editando(const CachedView &v)
{
    // Either pending state counts: both a row being inserted and one being edited.
    return v.state() == State::Editing || v.state() == State::Inserting;
}

bool vazio(const QVariant &v)
{
    // A client holding only blanks counts as empty, the same as null.
    return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty();
}

} // namespace

ControladorPadraoDue::ControladorPadraoDue(TDM &dm, Prompts &prompts, Pesquisador pesquisar, QObject *parent)
    : QObject(parent), m_dm(dm), m_prompts(prompts), m_pesquisar(std::move(pesquisar))
{
}

ControladorPadraoDue::~ControladorPadraoDue()
{
    // A row still being edited is left alone, and only a browsing view loses its filter.
    // Exceptions are swallowed so the destructor never throws.
    try {
        CachedView &v = padrao();
        if (v.isOpen() && v.state() == State::Browsing)
            v.clearFilter();
    } catch (const std::exception &) {
        // The view is being torn down with the data module; nothing to keep.
        return;
    }
}

CachedView &ControladorPadraoDue::padrao() const
{
    return *visoesDue(m_dm).cdsPadrao_DUE;
}

void ControladorPadraoDue::reabrir(const QString &referencia)
{
    CachedView &v = padrao();
    // A pending edit or insert is discarded before the view is reloaded for the new reference.
    if (v.isOpen() && v.state() != State::Browsing)
        v.cancel();
    v.setParam(u"REFERENCIA"_s, referencia);
    v.setParam(u"CLIENTE"_s, QVariant());
    if (v.isOpen())
        v.refresh();
    else
        v.open();
    // The filter is applied after the reload and repeats the reference parameter.
    v.setFilter(db::Filter::equals(u"REFERENCIA"_s, referencia));
}

void ControladorPadraoDue::entrarReferencia()
{
    // kSemPadrao as the reference leaves the view with no template shown.
    reabrir(kSemPadrao);
    emit abasHabilitadas(false);
    emit selecionarReferencia();
}

bool ControladorPadraoDue::pesquisar()
{
    const QString referencia =
        m_pesquisar(PedidoPesquisa{u"padrao_due"_s, u"referencia, cod_padrao_due"_s, 2, u"REFERENCIA"_s, {}}).trimmed();
    // An empty result means nothing was chosen. It returns false before any signal is emitted.
    if (referencia.isEmpty())
        return false;
    emit abasHabilitadas(true);
    emit mostrarCapa();
    emit referenciaDefinida(referencia);
    return carregar(referencia);
}

bool ControladorPadraoDue::carregar(const QString &referencia)
{
    const QString r = referencia.trimmed();
    if (r.isEmpty())
        return false;
    reabrir(r);
    // Counts the rows left after the reference filter.
    if (padrao().recordCount() > 0) {
        emit abasHabilitadas(true);
        emit focarDeclarante();
        return true;
    }
    m_prompts.mensagem(Icone::Aviso, u"Atenção"_s, u"Nenhuma referencia encontrada"_s);
    emit selecionarReferencia();
    return false;
}

bool ControladorPadraoDue::inserir(const QString &textoCampo)
{
    CachedView &v = padrao();
    if (!v.isOpen())
        reabrir(kSemPadrao);
    // The row is appended before the name is asked, so the view is already inserting. A Cancel
    // reads as an empty name through value_or.
    v.append();
    const QString nome = m_prompts.entrada(u"DU-E Padrão"_s, u"Referencia: "_s, textoCampo).value_or(QString()).trimmed();
    // Emitted even for an empty name, so the field shows what was typed.
    emit referenciaDefinida(nome);
    if (nome.isEmpty()) {
        m_prompts.mensagem(Icone::Erro, u"Atenção"_s, u"Informe uma referencia válida!"_s);
        v.cancel();
        return false;
    }
    v.setValue(u"REFERENCIA"_s, nome);
    emit abasHabilitadas(true);
    emit mostrarCapa();
    emit focarDeclarante();
    return true;
}

bool ControladorPadraoDue::salvar()
{
    CachedView &v = padrao();
    if (!v.isOpen() || !editando(v))
        return false;
    const QString referencia = v.text(u"REFERENCIA"_s).trimmed();
    if (referencia.isEmpty()) {
        m_prompts.mensagem(Icone::Aviso, u"Atenção"_s, u"Informe a referência!"_s);
        emit selecionarReferencia();
        return false;
    }
    // The duplicate check runs only on insert and uses SQL equality on the trimmed reference.
    if (v.state() == State::Inserting
        && m_dm.conexao().queryValue(u"select count(*) from PADRAO_DUE where REFERENCIA = ?"_s, {referencia}).toInt() > 0) {
        m_prompts.mensagem(Icone::Erro, u"Atenção"_s, u"Referência já existe!"_s);
        emit selecionarReferencia();
        return false;
    }
    if (vazio(v.value(u"CLIENTE"_s))) {
        // No is the preselected answer. Only Yes makes the template apply to all clients.
        if (m_prompts.mensagem(Icone::Pergunta, u"Atenção"_s, u"Deseja esse padrão a todos os clientes?"_s,
                               BotaoSim | BotaoNao, BotaoNao)
            != BotaoSim) {
            m_prompts.mensagem(Icone::Aviso, u"Atenção"_s, u"Informe o cliente!"_s);
            emit focarCliente();
            return false;
        }
        // The row being edited does not count against itself.
        const QVariant proprio = v.state() == State::Editing ? v.value(u"COD_PADRAO_DUE"_s) : QVariant();
        // The lowest COD_PADRAO_DUE among the other all-clients templates. Only one template may
        // carry CLIENTE 0.
        const QVariant outro =
            proprio.isNull() || !proprio.isValid()
                ? m_dm.conexao().queryValue(u"select first 1 REFERENCIA from PADRAO_DUE where CLIENTE = 0 "
                                            "order by COD_PADRAO_DUE"_s)
                : m_dm.conexao().queryValue(u"select first 1 REFERENCIA from PADRAO_DUE where CLIENTE = 0 and "
                                            "COD_PADRAO_DUE <> ? order by COD_PADRAO_DUE"_s,
                                            {proprio});
        if (outro.isValid() && !outro.isNull()) {
            m_prompts.mensagem(Icone::Aviso, u"Atenção"_s,
                               u"Já existe um padrão para todos os clientes com a referência: "_s
                                   + outro.toString().trimmed()
                                   + u". Se desejar cancele a operação ou informe um cliente especifico!"_s);
            emit focarCliente();
            return false;
        }
        // CLIENTE becomes 0 only after every check has passed.
        v.setValue(u"CLIENTE"_s, 0);
    }
    v.post();
    // Posted rows outside the filter drop out of sight: show the saved one.
    v.setFilter(db::Filter::equals(u"REFERENCIA"_s, referencia));
    emit selecionarReferencia();
    return true;
}

QList<RegraBusca> ControladorPadraoDue::regras()
{
    QList<RegraBusca> r;
    // Item rules are left out, since the template row holds only header and capa-item columns.
    for (const RegraBusca &regra : regrasBusca())
        if (regra.alvo == AlvoBusca::Due || regra.alvo == AlvoBusca::CapaItem)
            r << regra;
    return r;
}

bool ControladorPadraoDue::podeBuscar() const
{
    const CachedView &v = padrao();
    return v.isOpen() && editando(v);
}

bool ControladorPadraoDue::buscar(const QString &nome)
{
    const RegraBusca *regra = regraBusca(nome);
    if (!regra || regra->alvo == AlvoBusca::Item || !podeBuscar())
        return false;
    CachedView *origem = m_dm.visao(regra->visao);
    if (!origem)
        return false;
    if (!origem->isOpen())
        origem->open();
    // The last listed column is the key the search returns. For example, "NOME, CODIGO" gives the
    // key CODIGO and asks the search for max(2−1, 1) = 1.
    const QStringList colunas = regra->colunas.split(u',');
    const QString chave = colunas.last().trimmed().toUpper();
    const QString escolhido = m_pesquisar(
        PedidoPesquisa{regra->tabela, regra->colunas, int(std::max<qsizetype>(colunas.size() - 1, 1)), chave, {}});
    if (escolhido.trimmed().isEmpty())
        return false;
    const int fChave = origem->fieldIndex(chave), fOrigem = origem->fieldIndex(regra->origem);
    if (fChave < 0 || fOrigem < 0)
        return false;
    // The first source row whose trimmed key matches the choice, ignoring case, supplies the
    // value. Text values are trimmed before being copied into the template row.
    for (int r = 0; r < origem->recordCount(); ++r) {
        if (origem->value(r, fChave).toString().trimmed().compare(escolhido.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        QVariant valor = origem->value(r, fOrigem);
        if (valor.typeId() == QMetaType::QString)
            valor = valor.toString().trimmed();
        padrao().setValue(regra->destino, valor);
        return true;
    }
    return false;
}

} // namespace vestra::due
