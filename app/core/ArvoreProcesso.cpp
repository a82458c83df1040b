/*
 * Builds one level of a nested view tree and wires its rules. criarNivel creates a view with a
 * per-parent statement and a whole-process statement, a key rule, and a before-post hook that
 * fills link columns, key and stamps. After each post or delete, gravarAcima walks up the tree.
 * Only the root view, which has no master, applies pending updates to the database.
 */
#include "app/core/ArvoreProcesso.h"

#include "app/core/TDM.h"

namespace vestra {

using db::CachedView;
using State = CachedView::State;

namespace {
const QString kCriacao = QStringLiteral("CRIACAO");
const QString kAlteracao = QStringLiteral("ALTERACAO");
} // namespace

// Stops at the first ancestor that has changes of its own. Posting it fires that ancestor's
// after-post, which calls gravarAcima again from there. An ancestor that is editing but unmodified
// is cancelled, so its unchanged row is never posted.
void gravarAcima(CachedView &v)
{
    CachedView *pai = v.master();
    if (!pai) {
        if (v.hasPendingChanges())
            v.applyUpdates();
        return;
    }
    if (pai->state() == State::Inserting || (pai->state() == State::Editing && pai->isModified())) {
        pai->post();
        return;
    }
    if (pai->state() == State::Editing)
        pai->cancel();
    gravarAcima(*pai);
}

QString sqlFilhos(const QString &tabela, const Vinculo &vinculo, const QString &chave)
{
    QStringList onde, ordem;
    for (const auto &[filho, pai] : vinculo) {
        // Each link pair becomes "child = :parent", e.g. pairs (A, A) and (B, N) give "A = :A and
        // B = :N", ordered by A, B and then the key.
        onde << QStringLiteral("%1 = :%2").arg(filho, pai);
        ordem << filho;
    }
    ordem << chave;
    return QStringLiteral("select * from %1 where %2 order by %3 ASC")
        .arg(tabela, onde.join(QStringLiteral(" and ")), ordem.join(QStringLiteral(", ")));
}

QString sqlArvore(const QString &tabela, const Vinculo &vinculo, const QString &chave)
{
    QStringList ordem;
    for (const auto &par : vinculo)
        ordem << par.first;
    ordem << chave;
    // Filters only on the first link column, bound as :COD_PROCESSO, so vinculo must not be empty
    // and its first pair must carry the process code.
    return QStringLiteral("select * from %1 where %2 = :COD_PROCESSO order by %3 ASC")
        .arg(tabela, vinculo.first().first, ordem.join(QStringLiteral(", ")));
}

CachedView *criarNivel(TDM &dm, const NivelArvore &nivel)
{
    CachedView *v = dm.criarVisao(nivel.tabela, sqlFilhos(nivel.tabela, nivel.vinculo, nivel.chave));
    v->setMaster(nivel.pai, nivel.campoAninhado, nivel.vinculo);
    v->setTreeSql(sqlArvore(nivel.tabela, nivel.vinculo, nivel.chave));
    QStringList escopo;
    // The key is counted within the rows that share all link columns; a level keyed over the whole
    // table passes an empty scope.
    if (!nivel.chaveNaTabela)
        for (const auto &par : nivel.vinculo)
            escopo << par.first;
    v->setKeyRule(nivel.chave, escopo);
    const Vinculo vinculo = nivel.vinculo;
    // Checked once when the view is created, so the hook stamps only the columns the view had
    // then.
    const bool criacao = v->fieldIndex(kCriacao) >= 0;
    const bool alteracao = v->fieldIndex(kAlteracao) >= 0;
    v->beforePost.add([&dm, vinculo, escopo, criacao, alteracao](CachedView &view) {
        if (view.state() == State::Inserting) {
            // Dereferenced without a check; this relies on every level being created with a parent
            // view.
            CachedView &mestre = *view.master();
            // A parent still being inserted gets its own key first.
            if (mestre.state() == State::Inserting)
                mestre.post();
            // Read through the current row's weak link after the parent's post, so the link
            // columns copy the parent's final key values.
            const db::RowPtr linhaPai = view.currentRow()->master.lock();
            if (!linhaPai)
                throw db::DbError(QStringLiteral("%1: não há registro principal para este detalhe.").arg(view.name()));
            for (const auto &[filho, campoPai] : vinculo)
                view.setValue(filho, mestre.rowValue(*linhaPai, mestre.fieldIndex(campoPai)));
            dm.chaveNovaNaArvore(view, escopo);
            if (criacao)
                view.setValue(kCriacao, dm.relogio().stamp());
        }
        if (alteracao)
            view.setValue(kAlteracao, dm.relogio().stamp());
    });
    v->afterPost.add(&gravarAcima);
    v->afterDelete.add(&gravarAcima);
    return v;
}

} // namespace vestra
