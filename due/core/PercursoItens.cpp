/*
 * Lifts a view's filter for a while, then puts back its filter, edit state and current row. emLote
 * runs a job between beginBatch and endBatch; on a throw it cancels open edits up the master
 * chain, writes the batch, and rethrows the first error. Small helpers map item codes to rows,
 * start or finish an edit, and delete rows.
 */
#include "due/core/PercursoItens.h"

#include <QDebug>

#include <exception>

namespace vestra::due::percurso {

using State = db::CachedView::State;

SemFiltro::SemFiltro(db::CachedView &v) : m_v(v), m_filtro(v.filter()), m_atual(v.currentRow())
{
    if (!m_filtro.isEmpty())
        m_v.clearFilter();
}

SemFiltro::~SemFiltro()
{
    if (!m_v.isOpen())
        return;
    if (m_v.state() == State::Editing)
        m_v.cancel();
    if (!m_filtro.isEmpty())
        m_v.setFilter(m_filtro);
    // Rows are matched by pointer, not index, because restoring the filter renumbers them. A null
    // saved row skips the search and falls back to the first row.
    for (int i = 0; m_atual && i < m_v.recordCount(); ++i)
        if (m_v.rowAt(i) == m_atual) {
            m_v.setCurrentIndex(i);
            return;
        }
    if (!m_v.isEmpty())
        m_v.first();
}

void emLote(db::CachedView &v, const std::function<void()> &trabalho)
{
    v.beginBatch();
    try {
        trabalho();
    } catch (...) {
        const std::exception_ptr erro = std::current_exception();
        // Open edits are cancelled from the view up through each master, so endBatch writes only
        // what was posted.
        for (db::CachedView *w = &v; w; w = w->master())
            if (w->state() == State::Editing)
                w->cancel();
        try {
            v.endBatch();
        } catch (const std::exception &e) {
            // The first error is the one the user is told; rows refused
            // here stay pending with their reasons.
            qWarning("%s", e.what());
        }
        std::rethrow_exception(erro);
    }
    v.endBatch();
}

QHash<int, int> linhaPorItem(const db::CachedView &item)
{
    QHash<int, int> linhas;
    const int f = item.fieldIndex(QStringLiteral("COD_DUE_ITEM"));
    linhas.reserve(item.recordCount());
    for (int i = 0; i < item.recordCount(); ++i)
        linhas.insert(item.value(i, f).toInt(), i);
    return linhas;
}

void editarLinha(db::CachedView &v, int linha)
{
    if (v.currentIndex() != linha)
        v.setCurrentIndex(linha);
    if (v.state() == State::Browsing)
        v.edit();
}

bool concluir(db::CachedView &v)
{
    if (v.state() == State::Browsing)
        return false;
    // An unchanged edit is cancelled, so nothing is written and false is returned.
    if (v.state() == State::Editing && !v.isModified()) {
        v.cancel();
        return false;
    }
    v.post();
    return true;
}

int apagarTodas(db::CachedView &v)
{
    int n = 0;
    // Always removing the first row means no row is skipped as the indexes shift down.
    while (!v.isEmpty()) {
        v.first();
        v.remove();
        ++n;
    }
    return n;
}

double numero(const QVariant &v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}

} // namespace vestra::due::percurso
