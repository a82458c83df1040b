/*
 * Keeps one process loaded at a time in TDM's shared process view, and works on the three views
 * that follow it: the follow-up rows, the RE covers and the DEs. carregar always goes through
 * descarregar first. descarregar drops edits nobody typed into and a new row that holds only what
 * inserir put there, saves any other typing, and then closes the process view. Only after that
 * does carregar filter and open the new reference. inserir, editar, salvar, excluir, prepararLinha
 * and pendente do nothing unless m_carregado is set and the process view is open and not empty.
 * The window learns of changes through the signals for page state, count and focus.
 */
#include "processes/core/ControladorFollowUp.h"

#include "app/core/TDM.h"
#include "app/core/Texto.h"
#include "de/core/VisoesDe.h"
#include "platform/db/CachedView.h"
#include "platform/prompts/Prompts.h"
#include "processes/core/Processos.h"
#include "processes/core/VisoesProcessos.h"
#include "re/core/VisoesRe.h"

namespace vestra {

using db::CachedView;
using State = CachedView::State;
using namespace Qt::StringLiterals;

namespace {

// Inserting counts as being in edit, so salvar and cancelar act on new rows as well as on changed
// ones.
bool emEdicao(const CachedView &v)
{
    return v.state() == State::Editing || v.state() == State::Inserting;
}

void editarSeHouver(CachedView &v)
{
    // A view goes into edit only when it rests on a row. An empty view stays browsing, so loading
    // a process never creates a blank cover or DE.
    if (v.state() == State::Browsing && v.currentRow())
        v.edit();
}

} // namespace

QString textoFollowUps(int n)
{
    // For example, 3 gives "Há 3 FollowUps cadastrados.".
    return u"Há "_s + QString::number(n) + u" FollowUps cadastrados."_s;
}

QString controleFollowUp(const QString &clienteDesc)
{
    // A name shorter than ten characters is returned whole; "ABCDEFGHIJKL" gives "ABCDEFGHIJ".
    return clienteDesc.left(10);
}

QString colunaCobertura(const QVariant &comCobertura)
{
    // An invalid, null, zero or negative value picks the column without cover. For example, 150.0
    // picks PAGTOTAL_COM_COB_CAMBIAL, while 0 or null picks PAGTOTAL_SEM_COB_CAMBIAL.
    const bool com = comCobertura.isValid() && !comCobertura.isNull() && comCobertura.toDouble() > 0;
    return com ? u"PAGTOTAL_COM_COB_CAMBIAL"_s : u"PAGTOTAL_SEM_COB_CAMBIAL"_s;
}

ControladorFollowUp::ControladorFollowUp(TDM &dm, Prompts &prompts, Pesquisador pesquisar, QObject *parent)
    : QObject(parent), m_dm(dm), m_prompts(prompts), m_pesquisar(std::move(pesquisar))
{
}

ControladorFollowUp::~ControladorFollowUp()
{
    // A destructor must not throw, so a std::exception from clearing the filter is logged and
    // swallowed.
    try {
        CachedView &p = *m_dm.cdsProcesso;
        // Only carregar sets a filter, so this runs only after some process was looked up.
        if (!p.filter().isEmpty())
            p.clearFilter();
    } catch (const std::exception &e) {
        qWarning("FollowUp: %s", e.what());
    }
}

CachedView &ControladorFollowUp::followUp() const { return *visoesProcessos(m_dm).cdsProcesso_FollowUp; }
CachedView &ControladorFollowUp::capa() const { return *visoesRe(m_dm).cdsProcesso_Capa; }
CachedView &ControladorFollowUp::dde() const { return *visoesDe(m_dm).cdsProcesso_DDE; }

QString ControladorFollowUp::expandirReferencia(const QString &digitado) const
{
    CachedView &config = *m_dm.cdsConfiguracao;
    if (!config.isOpen())
        config.open();
    // An empty configuration view gives an empty mask. The mask and today's date from TDM's clock
    // are passed to the free function of the same name.
    const QString mascara = config.isEmpty() ? QString() : config.text(u"PROCESSO_MASCARA"_s);
    return vestra::expandirReferencia(mascara, digitado, m_dm.relogio().today());
}

bool ControladorFollowUp::carregado() const
{
    // m_carregado alone is not enough, because the process view can be closed or emptied outside
    // this controller.
    return m_carregado && m_dm.cdsProcesso->isOpen() && !m_dm.cdsProcesso->isEmpty();
}

bool ControladorFollowUp::pendente() const
{
    if (!carregado())
        return false;
    // A row in edit with no changes does not count, since editar puts rows into edit just by
    // loading. Only a row being inserted or a real change makes work pending.
    for (CachedView *v : {&followUp(), &capa(), &dde()})
        if (v->state() == State::Inserting || (v->state() == State::Editing && v->isModified()))
            return true;
    return false;
}

bool ControladorFollowUp::descarregar()
{
    CachedView &processo = *m_dm.cdsProcesso;
    if (carregado()) {
        // An edit nobody typed into is dropped; typing is saved as "Salvar"
        // saves it, so that nothing typed is lost by looking up another process.
        for (CachedView *v : {&followUp(), &capa(), &dde()})
            if (v->state() == State::Editing && !v->isModified())
                v->cancel();
        // So is a new follow-up row holding only what the program put in it.
        CachedView &f = followUp();
        // The whole value vector is compared with the snapshot taken in inserir. A process without
        // follow-ups that was only looked at therefore leaves no saved row behind.
        if (f.state() == State::Inserting && f.currentRow() && f.currentRow()->values == m_valoresNovos)
            f.cancel();
        // If salvar throws, the exception leaves here before the process view is closed.
        if (pendente())
            salvar();
    }
    // When close refuses, m_carregado and the page stay as they were, and carregar loads nothing
    // new.
    if (processo.isOpen() && !processo.close())
        return false;
    m_carregado = false;
    emit paginaHabilitada(false);
    emit quantidadeAlterada();
    return true;
}

bool ControladorFollowUp::carregar(const QString &referencia)
{
    const QString ref = referencia.trimmed();
    // A blank reference is checked first, so it leaves the current process loaded and untouched.
    if (ref.isEmpty() || !descarregar())
        return false;
    CachedView &processo = *m_dm.cdsProcesso;
    // Parameters are cleared so that none from an earlier load remain. The reference goes in both
    // as the NUM_REFERENCIA parameter and as a filter on REFERENCIA.
    processo.clearParams();
    processo.setParam(u"NUM_REFERENCIA"_s, ref);
    processo.setFilter(db::Filter::equals(u"REFERENCIA"_s, ref));
    processo.open();
    // m_carregado is already false from descarregar, so the page stays disabled and focus returns
    // to the reference.
    if (processo.isEmpty()) {
        m_prompts.mensagem(Icone::Aviso, u"Atenção"_s, u"Processo não encontrado"_s);
        emit quantidadeAlterada();
        emit focarReferencia();
        return false;
    }
    m_carregado = true;
    emit paginaHabilitada(true);
    // A process with no follow-up gets a new row. Otherwise its existing rows go into edit.
    if (followUp().isEmpty())
        inserir();
    else
        editar();
    emit quantidadeAlterada();
    emit focarControle();
    return true;
}

bool ControladorFollowUp::pesquisarProcesso()
{
    // A blank answer from the Pesquisador counts as no choice and loads nothing.
    const QString ref = m_pesquisar(pesquisaProcesso());
    if (ref.trimmed().isEmpty())
        return false;
    emit referenciaEscolhida(ref);
    return carregar(ref);
}

QString ControladorFollowUp::textoQuantidade() const
{
    return carregado() ? textoFollowUps(followUp().recordCount()) : QString();
}

void ControladorFollowUp::inserir()
{
    if (!carregado())
        return;
    CachedView &f = followUp();
    CachedView &processo = *m_dm.cdsProcesso;
    f.append();
    f.setValue(u"CONTROLE"_s, controleFollowUp(processo.text(u"CLIENTE_DESC"_s)));
    f.setValue(u"RESERVA"_s, processo.text(u"REF_CLIENTE"_s));
    // The row as filled here is what descarregar recognizes as a new row nobody typed into.
    m_valoresNovos = f.currentRow()->values;
    emit quantidadeAlterada();
    emit focarEta();
}

void ControladorFollowUp::editar()
{
    if (!carregado())
        return;
    // A process without an RE cover or a DE gets none here: the row is made
    // when something is typed into one of its fields (prepararLinha).
    editarSeHouver(capa());
    editarSeHouver(dde());
    editarSeHouver(followUp());
}

void ControladorFollowUp::prepararLinha(CachedView &v)
{
    if (!carregado())
        return;
    // Only an open, browsing, empty view gets a row. One that already holds rows or is in edit is
    // left alone.
    if (v.isOpen() && v.state() == State::Browsing && v.isEmpty())
        v.append();
    // The follow-up row goes into edit with it, so "Salvar" saves the typing.
    editarSeHouver(followUp());
}

void ControladorFollowUp::salvar()
{
    if (!carregado())
        return;
    CachedView &c = capa();
    if (emEdicao(c)) {
        // The total is copied into the column colunaCobertura picks, before the post so both are
        // written together. For example, a with-cover value of 0 and a total of 500 writes 500
        // into PAGTOTAL_SEM_COB_CAMBIAL.
        c.setValue(colunaCobertura(c.value(u"PAGTOTAL_COM_COB_CAMBIAL"_s)), c.value(u"PAGTOTAL_VALOR_TOTAL"_s));
        c.post();
    }
    // The DE's fields are saved with the rest rather than left in edit until
    // the window closes.
    if (emEdicao(dde()))
        dde().post();
    // If an earlier post throws, the views after it stay in edit.
    if (emEdicao(followUp()))
        followUp().post();
    emit quantidadeAlterada();
}

void ControladorFollowUp::cancelar()
{
    // Unlike the other row operations, this does not check carregado.
    for (CachedView *v : {&followUp(), &capa(), &dde()})
        if (emEdicao(*v))
            v->cancel();
    emit quantidadeAlterada();
}

void ControladorFollowUp::excluir()
{
    CachedView &f = followUp();
    if (!carregado() || !f.currentRow())
        return;
    // A row not yet saved is only dropped.
    if (f.state() == State::Inserting) {
        f.cancel();
        emit quantidadeAlterada();
        return;
    }
    // The edit is cancelled first so that remove acts on a browsing row.
    if (f.state() == State::Editing)
        f.cancel();
    f.remove();
    emit quantidadeAlterada();
}

} // namespace vestra
