/*
 * ControladorDrawback edits the drawback lines of the current cover and the invoice lines under
 * them through text entries keyed by column name. lerEntradas, alterarLinha and alterarNota load a
 * row as text and open it for editing. salvarLinha and salvarNota convert the entries with
 * converter, stop at the first bad number, and then append or update the row. excluirLinha and
 * excluirNota ask before deleting, and cancel any open edit first. drawbackIntegral proposes the
 * entries for the first line from the cover and its addition, and returns them for the caller to
 * show and later pass to salvarLinha.
 */
#include "re/core/ControladorDrawback.h"

#include "app/core/TDM.h"
#include "app/core/Texto.h"
#include "platform/db/CachedView.h"
#include "platform/io/Numero.h"
#include "platform/prompts/Prompts.h"
#include "re/core/VisoesRe.h"

namespace vestra::re {

using db::CachedView;
using State = CachedView::State;

namespace {

const QString kAtencao = QStringLiteral("Atenção");

bool temLinha(const CachedView &v)
{
    return v.isOpen() && !v.isEmpty();
}

// Null or invalid values give empty text. Numbers are written with a comma as the decimal
// separator, so they read back through converter.
QString textoNumero(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? QString() : io::comoTexto(v.toDouble(), io::Separador::Virgula);
}

} // namespace

ControladorDrawback::ControladorDrawback(TDM &dm, Prompts &prompts) : m_dm(dm), m_prompts(prompts) {}

CachedView &ControladorDrawback::capa() const { return *visoesRe(m_dm).cdsProcesso_Capa; }
CachedView &ControladorDrawback::adicao() const { return *visoesRe(m_dm).cdsProcesso_Capa_Adicao; }
CachedView &ControladorDrawback::linha() const { return *visoesRe(m_dm).cdsProcesso_Capa_Drawback; }
CachedView &ControladorDrawback::nota() const { return *visoesRe(m_dm).cdsProcesso_Capa_Drawback_Nota; }

// These names give both the entries read and the columns converted and written for a line.
const QStringList &ControladorDrawback::colunasLinha()
{
    static const QStringList c{QStringLiteral("CNPJ"),
                               QStringLiteral("NCM"),
                               QStringLiteral("ATO_CONCESSORIO"),
                               QStringLiteral("ITEM_ATO_CONCESSORIO"),
                               QStringLiteral("VALOR_RE_COM_COBERTURA"),
                               QStringLiteral("VALOR_RE_SEM_COBERTURA"),
                               QStringLiteral("QUANTIDADE")};
    return c;
}

const QStringList &ControladorDrawback::colunasNota()
{
    static const QStringList c{QStringLiteral("NUMERO"), QStringLiteral("DATA"), QStringLiteral("QUANTIDADE"),
                               QStringLiteral("VALOR")};
    return c;
}

bool ControladorDrawback::temCapa() const
{
    return temLinha(capa());
}

// Offered only when there is a cover and no drawback line yet, and only after a Yes (No is the
// default). The NCM and quantity come from the addition only when it has a row. The item defaults
// to "1" and the act is left empty.
std::optional<ControladorDrawback::Entradas> ControladorDrawback::drawbackIntegral()
{
    if (!temCapa() || temLinha(linha()))
        return std::nullopt;
    if (m_prompts.mensagem(Icone::Aviso, kAtencao, QStringLiteral("Deseja importar os dados para Drawback Integral?"),
                           BotaoSim | BotaoNao, BotaoNao)
        != BotaoSim)
        return std::nullopt;
    const bool comAdicao = temLinha(adicao());
    Entradas e;
    e.insert(QStringLiteral("CNPJ"), capa().text(QStringLiteral("EXP_CNPJ")));
    e.insert(QStringLiteral("NCM"), comAdicao ? adicao().text(QStringLiteral("NCM")) : QString());
    e.insert(QStringLiteral("ATO_CONCESSORIO"), QString());
    e.insert(QStringLiteral("ITEM_ATO_CONCESSORIO"), QStringLiteral("1"));
    e.insert(QStringLiteral("VALOR_RE_COM_COBERTURA"), textoNumero(capa().value(QStringLiteral("PAGTOTAL_COM_COB_CAMBIAL"))));
    e.insert(QStringLiteral("VALOR_RE_SEM_COBERTURA"), textoNumero(capa().value(QStringLiteral("PAGTOTAL_SEM_COB_CAMBIAL"))));
    e.insert(QStringLiteral("QUANTIDADE"),
             comAdicao ? textoNumero(adicao().value(QStringLiteral("ME_QUANTIDADE"))) : QString());
    return e;
}

// Each entry is trimmed. Empty text becomes null. Integer and double columns are checked first,
// and the first refusal is shown and aborts the whole conversion. A valid number is then parsed,
// and for integer columns truncated to qlonglong. Other columns keep the trimmed text.
std::optional<QMap<QString, QVariant>> ControladorDrawback::converter(CachedView &v, const QStringList &colunas,
                                                                      const Entradas &entradas)
{
    QMap<QString, QVariant> valores;
    for (const QString &c : colunas) {
        const QString texto = LimparExtremos(entradas.value(c));
        const db::FieldType tipo = v.field(c).type;
        if (texto.isEmpty()) {
            valores.insert(c, QVariant());
        } else if (tipo == db::FieldType::Integer || tipo == db::FieldType::Double) {
            const QString recusa =
                tipo == db::FieldType::Integer ? io::recusaInteiro(texto) : io::recusaNumero(texto);
            if (!recusa.isEmpty()) {
                m_prompts.mensagem(Icone::Aviso, kAtencao, recusa);
                return std::nullopt;
            }
            const double d = *io::lerNumero(texto).valor;
            valores.insert(c, tipo == db::FieldType::Integer ? QVariant(qlonglong(d)) : QVariant(d));
        } else {
            valores.insert(c, texto);
        }
    }
    return valores;
}

std::optional<ControladorDrawback::Entradas> ControladorDrawback::lerEntradas(CachedView &v,
                                                                              const QStringList &colunas) const
{
    // Reads only a browsed row, so a row already open for editing is never reloaded over.
    if (!temCapa() || !temLinha(v) || v.state() != State::Browsing)
        return std::nullopt;
    Entradas e;
    for (const QString &c : colunas) {
        const QVariant valor = v.value(c);
        e.insert(c, v.field(c).type == db::FieldType::Double ? textoNumero(valor)
                                                              : (valor.isNull() ? QString() : valor.toString()));
    }
    return e;
}

ControladorDrawback::Gravacao ControladorDrawback::salvarLinha(const Entradas &entradas)
{
    CachedView &l = linha();
    // Any state other than browsing or editing, such as inserting, leaves the save as Nenhuma.
    if (!temCapa() || (l.state() != State::Browsing && l.state() != State::Editing))
        return Gravacao::Nenhuma;
    const auto valores = converter(l, colunasLinha(), entradas);
    if (!valores)
        return Gravacao::Recusada;
    // Browsing means a new line. Only non-null values are set, so the view's defaults stay, and
    // the result is Gravada. While editing, every column is set, nulls included, which clears
    // emptied fields. That result is Limpar.
    if (l.state() == State::Browsing) {
        l.append();
        for (auto it = valores->cbegin(); it != valores->cend(); ++it)
            if (!it.value().isNull())
                l.setValue(it.key(), it.value());
        l.post();
        return Gravacao::Gravada;
    }
    for (auto it = valores->cbegin(); it != valores->cend(); ++it)
        l.setValue(it.key(), it.value());
    l.post();
    return Gravacao::Limpar;
}

std::optional<ControladorDrawback::Entradas> ControladorDrawback::alterarLinha()
{
    // The edit is opened only when the row could be read. salvarLinha posts it later.
    auto e = lerEntradas(linha(), colunasLinha());
    if (e)
        linha().edit();
    return e;
}

bool ControladorDrawback::perguntaExcluir()
{
    return m_prompts.mensagem(Icone::Aviso, kAtencao, QStringLiteral("Deseja apagar o registro selecionado?"),
                              BotaoSim | BotaoNao, BotaoNao)
           == BotaoSim;
}

bool ControladorDrawback::excluirLinha()
{
    CachedView &l = linha();
    if (!temCapa() || !temLinha(l) || !perguntaExcluir())
        return false;
    // An invoice being edited is cancelled before its line goes.
    if (nota().state() == State::Editing || nota().state() == State::Inserting)
        nota().cancel();
    // A line still being inserted is only cancelled, and nothing is removed.
    if (l.state() == State::Inserting) {
        l.cancel(); // never written: nothing else to delete
        return true;
    }
    if (l.state() == State::Editing)
        l.cancel();
    l.remove(); // its invoices go with it
    return true;
}

ControladorDrawback::Gravacao ControladorDrawback::salvarNota(const Entradas &entradas)
{
    CachedView &n = nota();
    CachedView &l = linha();
    // An invoice needs a drawback line to belong to.
    if (!temCapa() || !temLinha(l) || (n.state() != State::Browsing && n.state() != State::Editing))
        return Gravacao::Nenhuma;
    const auto valores = converter(n, colunasNota(), entradas);
    if (!valores)
        return Gravacao::Recusada;
    if (n.state() == State::Browsing)
        n.append();
    for (auto it = valores->cbegin(); it != valores->cend(); ++it)
        n.setValue(it.key(), it.value());
    n.post();
    // A line left open is posted after its invoice, so the two are written together.
    if (l.state() == State::Editing || l.state() == State::Inserting)
        l.post();
    return Gravacao::Limpar;
}

std::optional<ControladorDrawback::Entradas> ControladorDrawback::alterarNota()
{
    auto e = lerEntradas(nota(), colunasNota());
    if (e)
        nota().edit();
    return e;
}

bool ControladorDrawback::excluirNota()
{
    CachedView &n = nota();
    if (!temCapa() || !temLinha(n) || !perguntaExcluir())
        return false;
    // Same pattern as excluirLinha: an unsaved insert is cancelled; otherwise any edit is
    // cancelled and the invoice is removed.
    if (n.state() == State::Inserting) {
        n.cancel();
        return true;
    }
    if (n.state() == State::Editing)
        n.cancel();
    n.remove();
    return true;
}

} // namespace vestra::re
