#pragma once

// The tree of a process's declaration data: tables below the process view,
// each level nested in the one above (DU-E, RE and DE each declare theirs).
// A subsystem declares its levels with criarNivel; reading, keys, stamps and
// the write-back chain are the same for every tree.

#include <QList>
#include <QPair>
#include <QString>

namespace vestra {

class TDM;
namespace db {
class CachedView;
}

// (child column, parent column): the parent's key columns a child repeats.
using Vinculo = QList<QPair<QString, QString>>;

struct NivelArvore {
    QString tabela;            // the level's table
    db::CachedView *pai;       // the level above; the process view at the top
    QString campoAninhado;     // the nested field's name in the parent ("sql" + the view's name)
    Vinculo vinculo;           // its first column holds the process's code
    QString chave;             // the row's own key, counted within its parent
    bool chaveNaTabela = false; // the key is counted over the whole table instead
};

// The level's view, created in (and owned by) the data module. Each
// parent's rows come in key order: a whole process is read with one
// statement per table, a refresh reads one parent's rows. A new row takes
// its parent's key columns (a parent still being inserted is posted first),
// its own key by the key rule within the parent (in sequence while a
// TDM::SequenciaChaves lives), CRIACAO when first posted and ALTERACAO at
// every post (each where the table has it). After a post or a delete the
// change goes up the tree (gravarAcima).
db::CachedView *criarNivel(TDM &dm, const NivelArvore &nivel);

// After a post or a delete in a tree: the parent row is posted in turn when
// it has changes of its own (its own after-post goes on upward), or goes
// back to browsing when it was put into editing only for this row, so that
// a post writes the rows that changed and not their parents' stamps. The
// top of the tree writes back.
void gravarAcima(db::CachedView &v);

// The statements of a level: one parent's rows, and the rows of a whole
// process (in the order of the full key, so each parent's rows come in the
// order the first gives them).
QString sqlFilhos(const QString &tabela, const Vinculo &vinculo, const QString &chave);
QString sqlArvore(const QString &tabela, const Vinculo &vinculo, const QString &chave);

} // namespace vestra
