#pragma once

// Helpers of the commands that visit many items: the item view without its
// filter for a while, one transaction for all the changes, and finding an
// item's row by its number.

#include "platform/db/CachedView.h"

#include <QHash>

#include <functional>

namespace vestra::due::percurso {

// The view shows every row while this lives; its filter and its current row
// come back at the end.
class SemFiltro {
public:
    explicit SemFiltro(db::CachedView &v);
    ~SemFiltro();
    SemFiltro(const SemFiltro &) = delete;
    SemFiltro &operator=(const SemFiltro &) = delete;

private:
    db::CachedView &m_v;
    db::Filter m_filtro;
    db::RowPtr m_atual;
};

// Runs `trabalho` with the tree's write-backs held back, then writes them in
// one transaction. When `trabalho` throws, an edit it left open is cancelled
// and what it changed before is written, and its error goes on.
void emLote(db::CachedView &v, const std::function<void()> &trabalho);

// Visible row of each item, by COD_DUE_ITEM.
QHash<int, int> linhaPorItem(const db::CachedView &item);

// Moves to the visible row and puts it into editing when browsing.
void editarLinha(db::CachedView &v, int linha);
// Posts the view's edit when it changed something, cancels it otherwise.
// True when it posted.
bool concluir(db::CachedView &v);

// Deletes every row the (detail) view shows.
int apagarTodas(db::CachedView &v);

double numero(const QVariant &v); // null as 0

} // namespace vestra::due::percurso
