/*
 * Moves RE data between the TDM's process views and the pure calculation code. It reads the cover,
 * its items and their registry lookups for the addition generator and writes the generated
 * additions back. It also loads and saves the rows of a one-item correction. Reads copy view rows
 * into Linha maps through linhaDe and linhaDaVisao, and writes go back through preencher, which
 * touches only stored, non-key columns whose values differ. Each write runs inside emLote on the
 * cover's root view, so the tree's changes are sent together or cancelled together on an
 * exception.
 */
#include "re/core/ComandoAdicoes.h"

#include "app/core/TDM.h"
#include "platform/db/CachedView.h"
#include "platform/db/Database.h"
#include "platform/db/Filter.h"
#include "platform/io/Arquivo.h"
#include "platform/prompts/Prompts.h"
#include "re/core/VisoesRe.h"

#include <QDateTime>
#include <QDir>
#include <QSet>

#include <exception>
#include <optional>

namespace vestra::re {

using db::CachedView;
using State = CachedView::State;

namespace {

// Null and invalid count as one value. When either side is a double the comparison is numeric, so
// 5 and 5.0 match; otherwise it is by text, so an int 7 and the string "7" match.
bool mesmoValor(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn;
    if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double)
        return a.toDouble() == b.toDouble();
    return a.toString() == b.toString();
}

// Writes the columns of `l` the view stores (keys and the parent's columns
// left to the view) into the current row, where they differ.
void preencher(CachedView &v, const Linha &l, const QSet<QString> &fora)
{
    // Columns in `fora` are left alone, since the view fills keys and parent columns itself.
    for (auto it = l.cbegin(); it != l.cend(); ++it) {
        if (fora.contains(it.key()))
            continue;
        const int f = v.fieldIndex(it.key());
        // Columns the view lacks and columns that are not stored are skipped.
        if (f < 0 || !v.fields()[f].isStored())
            continue;
        // Writing only values that differ keeps isModified false when nothing really changed;
        // callers rely on that to cancel instead of post.
        if (!mesmoValor(v.value(it.key()), it.value()))
            v.setValue(it.key(), it.value());
    }
}

void deixarDeEditar(CachedView &v)
{
    // Posts an open edit or insert so later reads and the batch see it; in any other state it does
    // nothing.
    if (v.state() == State::Editing || v.state() == State::Inserting)
        v.post();
}

// Runs `trabalho` with the tree's write-backs held and sent as one; on a
// failure the edits are cancelled, nothing of it stays pending, and the
// error goes on.
void emLote(CachedView &topo, const std::function<void()> &trabalho, const QList<CachedView *> &visoes)
{
    // The batch is opened on the root so every view under it holds its write-backs until endBatch.
    topo.beginBatch();
    try {
        trabalho();
    } catch (...) {
        // Open edits are cancelled before the pending changes are discarded and the batch is
        // closed, so no half-filled row survives; the exception then goes on to the caller.
        for (CachedView *v : visoes)
            if (v->state() == State::Editing || v->state() == State::Inserting)
                v->cancel();
        topo.discardPendingChanges();
        topo.endBatch();
        throw;
    }
    // Reached only when trabalho returned normally; closing the batch sends its changes as one.
    topo.endBatch();
}

} // namespace

namespace {

// The stored and looked-up columns of one row held by `v`.
Linha linhaDe(const CachedView &v, const db::Row &row)
{
    Linha l;
    const QVector<db::FieldDef> &campos = v.fields();
    for (int f = 0; f < campos.size(); ++f)
        if (campos[f].kind == db::FieldKind::Stored || campos[f].kind == db::FieldKind::Lookup)
            l.insert(campos[f].name, v.rowValue(row, f));
    return l;
}

} // namespace

Linha linhaDaVisao(const CachedView &v, int indice)
{
    // Expects a valid index, because the row from rowAt is used directly.
    return linhaDe(v, *v.rowAt(indice));
}

EntradaGeracao lerEntradaGeracao(TDM &dm)
{
    VisoesRe &re = visoesRe(dm);
    CachedView &capa = *re.cdsProcesso_Capa;
    CachedView &item = *re.cdsProcesso_Capa_Item;
    EntradaGeracao e;
    // The cover is the view's current row.
    e.capa = linhaDaVisao(capa, capa.currentIndex());

    // Every item of the cover in key order, whatever the filter.
    QVector<std::pair<int, Linha>> itens;
    const int fCod = item.fieldIndex(QStringLiteral("COD_ITEM"));
    // Every item of the cover is read, whatever the view's filter, so items hidden by an addition
    // filter still take part; deleted rows are skipped.
    for (const db::RowPtr &row : item.allRows())
        if (!row->deleted)
            itens.push_back({item.rowValue(*row, fCod).toInt(), linhaDe(item, *row)});
    // stable_sort keeps rows with the same COD_ITEM in their stored order.
    std::stable_sort(itens.begin(), itens.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &par : itens)
        e.itens.push_back(std::move(par.second));

    db::Connection &c = dm.conexao();
    // One read transaction serves all three lookups below.
    db::Transaction &t = c.readTransaction();
    QSet<int> fabricantes;
    QSet<QString> ncms;
    // Codes and NCMs go into sets so each is queried once; a null manufacturer is left out, and an
    // empty NCM is skipped when querying.
    for (const Linha &l : std::as_const(e.itens)) {
        const QVariant f = l.value(QStringLiteral("FABRICANTE"));
        if (f.isValid() && !f.isNull())
            fabricantes.insert(f.toInt());
        ncms.insert(l.value(QStringLiteral("NCM")).toString());
    }
    {
        db::Statement &s = c.cachedStatement(QStringLiteral("select CNPJ, CPF, UF from FABRICANTE where CODIGO = ?"));
        s.setTransaction(t);
        for (int codigo : std::as_const(fabricantes)) {
            s.bind(0, codigo);
            s.execute();
            // Only the first row for a code is kept; the loop after it reads and drops the rest of
            // the result.
            if (s.fetch())
                e.registros.fabricantes.insert(codigo, {s.value(0).toString(), s.value(1).toString(), s.value(2).toString()});
            while (s.fetch()) {
            }
        }
    }
    const QVariant exportador = e.capa.value(QStringLiteral("EXP_CODIGO_EXPORTADOR"));
    // Without an exporter code there is no exporter lookup.
    if (exportador.isValid() && !exportador.isNull()) {
        db::Statement &s =
            c.cachedStatement(QStringLiteral("select CNPJ, CPF, UF from EXPORTADOR where CODIGO_EXPORTADOR = ?"));
        s.setTransaction(t);
        s.bind(0, exportador.toInt());
        s.execute();
        if (s.fetch())
            e.registros.exportadores.insert(exportador.toInt(),
                                            {s.value(0).toString(), s.value(1).toString(), s.value(2).toString()});
        while (s.fetch()) {
        }
    }
    {
        db::Statement &s = c.cachedStatement(
            QStringLiteral("select NCM_DESTAQUE, DESCRICAO, UNIDADE_MEDIDA from TB_NCM where NCM = ? order by CODIGO"));
        s.setTransaction(t);
        for (const QString &ncm : std::as_const(ncms)) {
            if (ncm.isEmpty())
                continue;
            s.bind(0, ncm);
            s.execute();
            // Each row is keyed on NCM plus highlight; with the query ordered by CODIGO, the
            // lowest CODIGO wins for a repeated key.
            while (s.fetch()) {
                const QString chave = RegistrosAdicao::chaveNcm(ncm, s.value(0).toString());
                if (!e.registros.ncm.contains(chave))
                    e.registros.ncm.insert(chave, {s.value(1).toString(), s.value(2)});
            }
        }
    }
    return e;
}

void aplicarGeracao(TDM &dm, const ResultadoGeracao &r, Prompts &prompts)
{
    VisoesRe &re = visoesRe(dm);
    CachedView &capa = *re.cdsProcesso_Capa;
    CachedView &item = *re.cdsProcesso_Capa_Item;
    CachedView &adicao = *re.cdsProcesso_Capa_Adicao;
    CachedView &fabricante = *re.cdsProcesso_Fabricante;
    CachedView &drawback = *re.cdsProcesso_Capa_Adicao_DB;
    CachedView &topo = *capa.root();
    // Open edits are posted in this list's order: drawbacks, manufacturers, additions, items,
    // cover.
    const QList<CachedView *> visoes = {&drawback, &fabricante, &adicao, &item, &capa};
    for (CachedView *v : visoes)
        deixarDeEditar(*v);

    // One progress step per generated addition and one per generated item.
    const int total = int(r.adicoes.size() + r.itens.size());
    std::unique_ptr<Progresso> progresso = prompts.progresso(QStringLiteral("Gerando adições..."), total);

    // The old additions go first, in a write-back of their own, so that the
    // new ones are numbered from 1 (a key is the largest stored one plus 1).
    adicao.clearFilter();
    // The filter is cleared first so every addition is removed, not only the visible ones; rows
    // are deleted from the end until none remain.
    if (!adicao.isEmpty()) {
        emLote(topo, [&] {
            while (!adicao.isEmpty()) {
                adicao.last();
                adicao.remove();
            }
        }, visoes);
    }

    // Keys are left to the views; for items ADICAO is also kept out, because it is set below from
    // the new numbering.
    const QSet<QString> chavesAdicao = {QStringLiteral("COD_PROCESSO"), QStringLiteral("COD_CAPA"),
                                        QStringLiteral("COD_ADICAO")};
    const QSet<QString> chavesLinha = {QStringLiteral("COD_PROCESSO"), QStringLiteral("COD_CAPA"),
                                       QStringLiteral("COD_ADICAO"), QStringLiteral("COD_FABRICANTE"),
                                       QStringLiteral("COD_DRAWBACK")};
    const QSet<QString> chavesItem = {QStringLiteral("COD_PROCESSO"), QStringLiteral("COD_CAPA"),
                                      QStringLiteral("COD_ITEM"), QStringLiteral("ADICAO")};
    emLote(topo, [&] {
        TDM::SequenciaChaves sequencia(dm);
        // Only the cover's total weight is written back, and only when the engine marked the cover
        // as changed.
        if (r.capaAlterada) {
            capa.edit();
            capa.setValue(QStringLiteral("PAGTOTAL_PESO_TOTAL"), r.capa.value(QStringLiteral("PAGTOTAL_PESO_TOTAL")));
            capa.post();
        }
        // The engine numbers its additions 1, 2, ...; the rows get theirs
        // from the key rule, and the items follow the rows.
        QHash<int, QVariant> numero;
        for (const AdicaoGerada &a : r.adicoes) {
            adicao.append();
            preencher(adicao, a.linha, chavesAdicao);
            adicao.post();
            // Maps the engine's addition number to the key the view gave the row on post; the
            // items below find their new ADICAO through this map.
            numero.insert(a.linha.value(QStringLiteral("COD_ADICAO")).toInt(), adicao.value(QStringLiteral("COD_ADICAO")));
            // Manufacturer and drawback rows are appended right after their addition is posted,
            // with parent columns left to the view.
            for (const Linha &f : a.fabricantes) {
                fabricante.append();
                preencher(fabricante, f, chavesLinha);
                fabricante.post();
            }
            for (const Linha &d : a.drawbacks) {
                drawback.append();
                preencher(drawback, d, chavesLinha);
                drawback.post();
            }
            progresso->avancar();
        }

        // The filter is cleared so recordCount and value(i, …) cover every item of the cover.
        item.clearFilter();
        QHash<int, int> linhaDoItem;
        const int fCod = item.fieldIndex(QStringLiteral("COD_ITEM"));
        // COD_ITEM is mapped to its record index once, so no per-item search is needed.
        for (int i = 0; i < item.recordCount(); ++i)
            linhaDoItem.insert(item.value(i, fCod).toInt(), i);
        for (const Linha &l : r.itens) {
            const auto linha = linhaDoItem.constFind(l.value(QStringLiteral("COD_ITEM")).toInt());
            // An item the engine returned that is no longer in the view aborts the whole batch
            // through emLote.
            if (linha == linhaDoItem.cend())
                throw db::DbError(QStringLiteral("O item %1 não está mais na capa.").arg(l.value(QStringLiteral("COD_ITEM")).toInt()));
            item.setCurrentIndex(*linha);
            item.edit();
            preencher(item, l, chavesItem);
            // An engine number missing from the map gives an invalid QVariant, which mesmoValor
            // treats as null, so ADICAO is then set to that empty value.
            const QVariant nova = numero.value(l.value(QStringLiteral("ADICAO")).toInt());
            if (!mesmoValor(item.value(QStringLiteral("ADICAO")), nova))
                item.setValue(QStringLiteral("ADICAO"), nova);
            // Unchanged items are cancelled rather than posted, so no write-back is queued for
            // them.
            if (item.isModified())
                item.post();
            else
                item.cancel();
            progresso->avancar();
        }
        if (!item.isEmpty())
            item.first();
    }, visoes);
    // Closed only after the batch succeeded; the additions view then shows its first row.
    progresso->fechar();
    if (!adicao.isEmpty())
        adicao.first();
}

bool gerarAdicao(TDM &dm, Prompts &prompts)
{
    VisoesRe &re = visoesRe(dm);
    CachedView &capa = *re.cdsProcesso_Capa;
    // Returns false without a cover row, and nothing is generated.
    if (!capa.isOpen() || capa.isEmpty())
        return false;
    // Only cover and item edits are posted here, so the input is read from current values;
    // aplicarGeracao posts the rest of the tree itself.
    deixarDeEditar(capa);
    deixarDeEditar(*re.cdsProcesso_Capa_Item);
    const EntradaGeracao e = lerEntradaGeracao(dm);
    // Exceptions from reading, generating or applying reach the caller; when applying fails, its
    // batch has already been discarded.
    const ResultadoGeracao r = gerarAdicoes(e.capa, e.itens, e.registros, prompts);
    aplicarGeracao(dm, r, prompts);
    return true;
}

QVector<TotalCalculo> totaisDaCapa(TDM &dm)
{
    VisoesRe &re = visoesRe(dm);
    CachedView &capa = *re.cdsProcesso_Capa;
    CachedView &adicao = *re.cdsProcesso_Capa_Adicao;
    // With the cover closed or without a current row, the totals are taken against an empty row.
    const Linha c = capa.isOpen() && capa.currentRow() ? linhaDaVisao(capa, capa.currentIndex()) : Linha();
    QVector<Linha> adicoes;
    // The additions are the records the view holds now, read by index.
    if (adicao.isOpen())
        for (int i = 0; i < adicao.recordCount(); ++i)
            adicoes << linhaDaVisao(adicao, i);
    return totaisCalculo(c, adicoes);
}

bool alterarItemCalculo(TDM &dm, Prompts &prompts, AlteracaoCalculo a)
{
    VisoesRe &re = visoesRe(dm);
    CachedView &capa = *re.cdsProcesso_Capa;
    CachedView &item = *re.cdsProcesso_Capa_Item;
    CachedView &adicao = *re.cdsProcesso_Capa_Adicao;
    CachedView &fabricante = *re.cdsProcesso_Fabricante;
    CachedView &drawback = *re.cdsProcesso_Capa_Adicao_DB;
    // Returns false when there is no item row or no cover row to correct.
    if (!item.isOpen() || !item.currentRow() || !capa.currentRow())
        return false;
    const QList<CachedView *> visoes = {&drawback, &fabricante, &adicao, &item, &capa};
    for (CachedView *v : visoes)
        deixarDeEditar(*v);

    ItemCalculo c;
    c.capa = linhaDaVisao(capa, capa.currentIndex());
    c.item = linhaDaVisao(item, item.currentIndex());
    const int codItem = c.item.value(QStringLiteral("COD_ITEM")).toInt();
    const QVariant numero = c.item.value(QStringLiteral("ADICAO"));
    // locate also moves the additions view to that addition. An empty or unknown ADICAO leaves
    // c.adicao unset, so the correction then changes the item alone.
    if (numero.isValid() && !numero.isNull() && adicao.locate(QStringLiteral("COD_ADICAO"), numero)) {
        c.adicao = linhaDaVisao(adicao, adicao.currentIndex());
        // The manufacturer and drawback views are read in full, as they stand after the locate.
        for (int i = 0; i < fabricante.recordCount(); ++i)
            c.fabricantes << linhaDaVisao(fabricante, i);
        for (int i = 0; i < drawback.recordCount(); ++i)
            c.drawbacks << linhaDaVisao(drawback, i);
        const int fCod = item.fieldIndex(QStringLiteral("COD_ITEM"));
        const int fAdicao = item.fieldIndex(QStringLiteral("ADICAO"));
        // The addition's other items are taken from every row of the view, whatever its filter,
        // skipping deleted rows and the item itself; ADICAO is compared as an integer.
        for (const db::RowPtr &row : item.allRows())
            if (!row->deleted && item.rowValue(*row, fCod).toInt() != codItem
                && item.rowValue(*row, fAdicao).toInt() == numero.toInt())
                c.outrosItens << linhaDe(item, *row);
    }
    // A cancelled or refused box returns here, before any view is touched.
    if (!alterarItem(a, c, prompts))
        return false;

    const QSet<QString> chaves = {QStringLiteral("COD_PROCESSO"), QStringLiteral("COD_CAPA"), QStringLiteral("COD_ITEM"),
                                  QStringLiteral("COD_ADICAO"), QStringLiteral("COD_FABRICANTE"),
                                  QStringLiteral("COD_DRAWBACK")};
    // Each row is edited and filled with its non-key columns, then posted only if something
    // changed; otherwise the edit is cancelled.
    const auto gravar = [&](CachedView &v, const Linha &l) {
        v.edit();
        preencher(v, l, chaves);
        if (v.isModified())
            v.post();
        else
            v.cancel();
    };
    emLote(*capa.root(), [&] {
        gravar(item, c.item);
        if (c.adicao) {
            gravar(adicao, *c.adicao);
            // Written only when there is exactly one line, the only case in which refazerLinhas
            // recomputes it; the view is first moved to that line.
            if (c.fabricantes.size() == 1) {
                fabricante.first();
                gravar(fabricante, c.fabricantes.first());
            }
            if (c.drawbacks.size() == 1) {
                drawback.first();
                gravar(drawback, c.drawbacks.first());
            }
        }
    }, visoes);
    return true;
}

std::optional<QString> exportarCsvCalculo(TDM &dm, Prompts &prompts, const QDateTime &agora, bool adicoes)
{
    VisoesRe &re = visoesRe(dm);
    CachedView &v = adicoes ? *re.cdsProcesso_Capa_Adicao : *re.cdsProcesso_Capa_Item;
    // The folder comes from the configuration's PATH_XML_SAVE when a configuration row exists;
    // otherwise it is empty.
    const QString pasta = dm.cdsConfiguracao && dm.cdsConfiguracao->isOpen() && !dm.cdsConfiguracao->isEmpty()
                              ? dm.cdsConfiguracao->text(QStringLiteral("PATH_XML_SAVE"))
                              : QString();
    // The proposed name carries the moment as day, month, year, hour, minute and second, with no
    // separators.
    const QString proposto = QStringLiteral("CSV-%1.csv").arg(agora.toString(QStringLiteral("ddMMyyyyhhmmss")));
    QString nome = prompts.salvarArquivo(QStringLiteral("Salvar arquivo CSV"), QDir(pasta).filePath(proposto),
                                         QStringLiteral("Arquivo CSV (*.csv)"));
    // An empty name is taken as a cancel: no file is written and the result is nullopt.
    if (nome.isEmpty())
        return std::nullopt;
    // The suffix check is case-sensitive, so a name ending in ".CSV" also gets ".csv" appended.
    if (!nome.endsWith(QStringLiteral(".csv")))
        nome += QStringLiteral(".csv");
    QVector<Linha> linhas;
    // A closed view yields only the header; an open one yields the records it holds, read by
    // index.
    for (int i = 0; v.isOpen() && i < v.recordCount(); ++i)
        linhas << linhaDaVisao(v, i);
    // The CSV builder follows `adicoes`; the name is returned only after gravarArquivoOuFalhar has
    // been called for it.
    io::gravarArquivoOuFalhar(nome, arquivoCsv(adicoes ? csvAdicoes(linhas) : csvItens(linhas)));
    return nome;
}

void filtrarItensDaAdicao(TDM &dm)
{
    VisoesRe &re = visoesRe(dm);
    CachedView &adicao = *re.cdsProcesso_Capa_Adicao;
    // Without a current addition the item filter stays as it is.
    if (!adicao.currentRow())
        return;
    // The filter compares ADICAO with the addition's COD_ADICAO as text.
    re.cdsProcesso_Capa_Item->setFilter(
        db::Filter::equals(QStringLiteral("ADICAO"), adicao.value(QStringLiteral("COD_ADICAO")).toString()));
}

void cancelarFiltroItens(TDM &dm)
{
    // Clearing the filter shows every item of the cover again.
    visoesRe(dm).cdsProcesso_Capa_Item->clearFilter();
}

} // namespace vestra::re
