/*
 * Runs the RE window's three item imports (a product, a CSV file, an NF-e XML) against the data
 * module. Each command first checks podeImportarRe, then reads the registers with
 * cadastrosImportacaoRe and a snapshot of the cover and its items with retratoCapaRe, and passes
 * them to a planning function that returns a PlanoImportacaoRe. gravar then hands the plan to
 * aplicarImportacaoRe and shows any error the plan carries. aplicarImportacaoRe writes the new
 * units first, so their real codes can replace the negative placeholders the items carry. It then
 * writes the NALADI updates, and last the cover and items inside one batch on the cover's root
 * view, which it discards on any exception.
 */
#include "re/core/ComandoImportacaoRe.h"

#include "app/core/TDM.h"
#include "platform/db/CachedView.h"
#include "platform/db/Database.h"
#include "platform/prompts/Prompts.h"
#include "re/core/ComandoAdicoes.h"
#include "re/core/VisoesRe.h"

#include <QFile>

#include <memory>

namespace vestra::re {

using db::CachedView;
using State = CachedView::State;
using namespace Qt::StringLiterals;

namespace {

const QString kAtencao = u"Atenção"_s;

// True while a row is open for change. This refuses an import during an item edit, and tells the
// failure path which views need cancel().
bool editando(const CachedView &v)
{
    return v.state() == State::Editing || v.state() == State::Inserting;
}

// Lets preencher write only the columns that really change. Two values that valorVazio counts as
// empty are equal, and an empty value never equals a filled one. If either side is a double they
// are compared as numbers, so an int 1 equals a double 1.0. Otherwise they are compared as text.
bool mesmoValor(const QVariant &a, const QVariant &b)
{
    const bool an = valorVazio(a);
    const bool bn = valorVazio(b);
    if (an || bn)
        return an == bn;
    if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double)
        return a.toDouble() == b.toDouble();
    return a.toString() == b.toString();
}

// The columns of `l` the view stores, keys left to the view.
void preencher(CachedView &v, const Linha &l)
{
    // Besides these keys, columns the view lacks or does not store (calculated or looked-up ones)
    // are skipped too.
    static const QSet<QString> chaves = {u"COD_PROCESSO"_s, u"COD_CAPA"_s, u"COD_ITEM"_s, u"ADICAO"_s};
    for (auto it = l.cbegin(); it != l.cend(); ++it) {
        if (chaves.contains(it.key()))
            continue;
        const int f = v.fieldIndex(it.key());
        if (f < 0 || !v.fields()[f].isStored())
            continue;
        // An empty value is written as a null QVariant, so the column is cleared rather than set
        // to an empty string.
        if (!mesmoValor(v.value(it.key()), it.value()))
            v.setValue(it.key(), valorVazio(it.value()) ? QVariant() : it.value());
    }
}

// Every row of a select, each as its values.
template <class F>
void cadaLinha(TDM &dm, const QString &sql, F &&fazer)
{
    // The statement is cached by the connection and runs on its read transaction. The callback
    // gets the statement positioned on each fetched row and must read its values during the call.
    db::Connection &c = dm.conexao();
    db::Statement &s = c.cachedStatement(sql);
    s.setTransaction(c.readTransaction());
    s.execute();
    while (s.fetch())
        fazer(s);
}

QString textoDe(const db::Statement &s, int i)
{
    return s.value(i).toString().trimmed();
}

void mostrarErro(Prompts &prompts, const QString &texto)
{
    prompts.mensagem(Icone::Erro, kAtencao, texto);
}

} // namespace

bool podeImportarRe(TDM &dm)
{
    VisoesRe &re = visoesRe(dm);
    CachedView &capa = *re.cdsProcesso_Capa;
    CachedView &item = *re.cdsProcesso_Capa_Item;
    return capa.isOpen() && capa.currentRow() && item.isOpen() && !editando(item);
}

CadastrosImportacaoRe cadastrosImportacaoRe(TDM &dm)
{
    CadastrosImportacaoRe c;
    cadaLinha(dm, u"select CODIGO, SIGLA, DESCRICAO from TB_UNIDADE_MEDIDA order by CODIGO"_s, [&](const db::Statement &s) {
        c.unidades.append({s.value(0).toInt(), textoDe(s, 1), textoDe(s, 2)});
    });
    c.ncms.reserve(16000);
    cadaLinha(dm, u"select CODIGO, NCM, NCM_DESTAQUE, DESCRICAO, NALADI, UNIDADE_MEDIDA from TB_NCM order by CODIGO"_s,
              [&](const db::Statement &s) {
                  c.ncms.append({s.value(0).toInt(), textoDe(s, 1), textoDe(s, 2), textoDe(s, 3), textoDe(s, 4), s.value(5)});
              });
    cadaLinha(dm, u"select CODIGO, NCM, DESTAQUE, DESCRICAO from TB_NCM_DESTAQUE order by CODIGO"_s,
              [&](const db::Statement &s) {
                  c.destaques.append({s.value(0).toInt(), textoDe(s, 1), textoDe(s, 2), textoDe(s, 3)});
              });
    cadaLinha(dm, u"select CODIGO, NALADI, DESCRICAO from TB_NALADI order by CODIGO"_s, [&](const db::Statement &s) {
        c.naladis.append({s.value(0).toInt(), textoDe(s, 1), textoDe(s, 2)});
    });
    cadaLinha(dm, u"select CODIGO_FABRICANTE, CNPJ from FABRICANTE where CNPJ is not null"_s,
              [&](const db::Statement &s) { c.fabricantes.append({s.value(0).toInt(), textoDe(s, 1)}); });
    // Ordered by code, and only the first exporter of each CNPJ is kept. So a CNPJ shared by codes
    // 7 and 3 maps to 3.
    cadaLinha(dm, u"select CNPJ, CODIGO_EXPORTADOR from EXPORTADOR where CNPJ is not null order by CODIGO_EXPORTADOR"_s,
              [&](const db::Statement &s) {
                  if (!c.exportadores.contains(textoDe(s, 0)))
                      c.exportadores.insert(textoDe(s, 0), s.value(1).toInt());
              });
    cadaLinha(dm, u"select CFOP from CFOP"_s, [&](const db::Statement &s) { c.cfops.insert(textoDe(s, 0)); });
    cadaLinha(dm, u"select EXPORTADOR, CFOP, ENQUADRAMENTO from CFOP_ENQUADRAMENTO order by COD_CFOP_ENQUADRAMENTO"_s,
              [&](const db::Statement &s) {
                  c.enquadramentosCfop.append({s.value(0).toInt(), textoDe(s, 1), textoDe(s, 2)});
              });
    return c;
}

RetratoCapaRe retratoCapaRe(TDM &dm)
{
    VisoesRe &re = visoesRe(dm);
    CachedView &capa = *re.cdsProcesso_Capa;
    CachedView &item = *re.cdsProcesso_Capa_Item;
    RetratoCapaRe r;
    // The cover is taken from the view's current row.
    r.capa = linhaDaVisao(capa, capa.currentIndex());
    // Every item of the cover in key order, whatever the filter.
    QVector<std::pair<int, Linha>> itens;
    const QVector<db::FieldDef> &campos = item.fields();
    const int fCod = item.fieldIndex(u"COD_ITEM"_s);
    // Rows marked deleted but not yet applied are left out. Only the stored columns go into each
    // Linha.
    for (const db::RowPtr &row : item.allRows()) {
        if (row->deleted)
            continue;
        Linha l;
        for (int f = 0; f < campos.size(); ++f)
            if (campos[f].isStored())
                l.insert(campos[f].name, item.rowValue(*row, f));
        itens.push_back({item.rowValue(*row, fCod).toInt(), std::move(l)});
    }
    // The plan sees the items in COD_ITEM order, for example 5, 2, 9 becomes 2, 5, 9. Being
    // stable, equal codes keep their order in the view.
    std::stable_sort(itens.begin(), itens.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &par : itens)
        r.itens.push_back(std::move(par.second));
    return r;
}

void aplicarImportacaoRe(TDM &dm, PlanoImportacaoRe &plano)
{
    // A cancelled or empty plan writes nothing at all.
    if (plano.cancelado || plano.vazio())
        return;
    // Units first: the items refer to them by their codes.
    QHash<int, int> codigos; // placeholder -> code
    // Each unit is posted on its own to learn its new CODIGO. The placeholder is then mapped to
    // that code, for example -1 to 42, and the plan's unit is overwritten with it. The units are
    // applied before the batch begins, so a later failure does not undo them.
    if (!plano.unidades.isEmpty()) {
        CachedView &un = *dm.cdsUnidadeNCM;
        if (!un.isOpen())
            un.open();
        for (UnidadeRe &u : plano.unidades) {
            un.append();
            un.setValue(u"SIGLA"_s, u.sigla);
            un.setValue(u"DESCRICAO"_s, u.descricao);
            un.post();
            const int codigo = un.value(u"CODIGO"_s).toInt();
            codigos.insert(u.codigo, codigo);
            u.codigo = codigo;
        }
        if (un.hasPendingChanges())
            un.applyUpdates();
    }
    if (!plano.naladiDoNcm.isEmpty()) {
        CachedView *ncm = dm.cdsNCM;
        for (auto it = plano.naladiDoNcm.cbegin(); it != plano.naladiDoNcm.cend(); ++it) {
            // The open NCM view is used when it holds the row, so it stays consistent. Otherwise a
            // direct update is sent.
            if (ncm && ncm->isOpen() && ncm->locate(u"CODIGO"_s, it.key())) {
                ncm->edit();
                ncm->setValue(u"NALADI"_s, it.value());
                ncm->post();
            } else {
                dm.conexao().executeDirect(u"update TB_NCM set NALADI = ? where CODIGO = ?"_s, {it.value(), it.key()});
            }
        }
        if (ncm && ncm->isOpen() && ncm->hasPendingChanges())
            ncm->applyUpdates();
    }

    VisoesRe &re = visoesRe(dm);
    CachedView &capa = *re.cdsProcesso_Capa;
    CachedView &item = *re.cdsProcesso_Capa_Item;
    // The filter is cleared so that recordCount and the row indices below cover every item of the
    // cover, not only the filtered ones.
    if (!item.filter().isEmpty())
        item.clearFilter();
    // The cover and its items are posted within one batch on the root view, so they are applied
    // together or discarded together.
    CachedView &topo = *capa.root();
    topo.beginBatch();
    try {
        TDM::SequenciaChaves sequencia(dm);
        if (!plano.capa.isEmpty()) {
            if (!editando(capa))
                capa.edit();
            preencher(capa, plano.capa);
            capa.post();
        }
        QHash<int, int> linhaDoItem;
        // The COD_ITEM to row map is built only when some planned item updates an existing item.
        if (std::any_of(plano.itens.cbegin(), plano.itens.cend(), [](const ItemImportado &i) { return i.codItem; })) {
            const int fCod = item.fieldIndex(u"COD_ITEM"_s);
            for (int i = 0; i < item.recordCount(); ++i)
                linhaDoItem.insert(item.value(i, fCod).toInt(), i);
        }
        for (ItemImportado &i : plano.itens) {
            auto unidade = i.colunas.find(u"ME_COMERCIALIZACAO"_s);
            // A negative unit is a placeholder for a unit created above, and is swapped for its
            // real code.
            if (unidade != i.colunas.end() && !valorVazio(*unidade) && unidade->toInt() < 0)
                *unidade = codigos.value(unidade->toInt());
            if (i.codItem) {
                const auto linha = linhaDoItem.constFind(*i.codItem);
                // The item was removed since the snapshot was taken. Throwing discards the whole
                // batch.
                if (linha == linhaDoItem.cend())
                    throw db::DbError(u"O item %1 não está mais na capa."_s.arg(*i.codItem));
                item.setCurrentIndex(*linha);
                item.edit();
            } else {
                item.append();
            }
            preencher(item, i.colunas);
            item.post();
        }
    } catch (...) {
        // Any open edit is cancelled and the batch's pending changes are dropped before the error
        // is rethrown. Units and NCM updates already applied stay written.
        for (CachedView *v : {&item, &capa})
            if (editando(*v))
                v->cancel();
        topo.discardPendingChanges();
        topo.endBatch();
        throw;
    }
    topo.endBatch();
}

namespace {

// The shared part of the three commands: the plan written, its fault shown.
ResultadoImportacaoRe gravar(ContextoImportacaoRe &ctx, PlanoImportacaoRe plano)
{
    // executado is set as soon as a plan exists, even when nothing is written. gravado is set only
    // when aplicarImportacaoRe returned without throwing. If it throws, the error propagates and
    // the plan's message is not shown.
    ResultadoImportacaoRe r;
    r.executado = true;
    if (!plano.cancelado && !plano.vazio()) {
        aplicarImportacaoRe(ctx.dm, plano);
        r.gravado = true;
    }
    // The message comes after the write. So, for example, the CSV rows before an unreadable row
    // are kept.
    if (!plano.erro.isEmpty())
        mostrarErro(ctx.prompts, plano.erro);
    r.plano = std::move(plano);
    return r;
}

AmbienteImportacaoRe ambienteDe(ContextoImportacaoRe &ctx)
{
    AmbienteImportacaoRe a{ctx.prompts, ctx.pesquisar, {}};
    TDM &dm = ctx.dm;
    // First opens the manufacturer register, if one is given, then reads back the manufacturers
    // with that CNPJ. It captures ctx by reference, so the returned environment must not outlive
    // ctx.
    a.cadastrarFabricante = [&ctx, &dm](const QString &cnpj) {
        if (ctx.cadastroFabricante)
            ctx.cadastroFabricante();
        QVector<FabricanteRe> r;
        db::Connection &c = dm.conexao();
        db::Statement &s = c.cachedStatement(u"select CODIGO_FABRICANTE, CNPJ from FABRICANTE where CNPJ = ?"_s);
        s.setTransaction(c.readTransaction());
        s.bind(0, cnpj);
        s.execute();
        while (s.fetch())
            r.append({s.value(0).toInt(), s.value(1).toString().trimmed()});
        return r;
    };
    return a;
}

} // namespace

ResultadoImportacaoRe importarProdutoRe(ContextoImportacaoRe &ctx)
{
    if (!podeImportarRe(ctx.dm) || !ctx.pesquisar)
        return {};
    bool ok = false;
    // The chosen code comes back as text. Anything that is not an integer, such as a cancelled
    // search, ends the command with an empty result.
    const int codigo = ctx.pesquisar(PedidoPesquisa{u"produtos order by cod_produtos"_s,
                                                    u"PRODUTO, DESCRICAO, cod_produtos"_s, 2, u"cod_produtos"_s, {}})
                           .trimmed()
                           .toInt(&ok);
    if (!ok)
        return {};
    Linha produto;
    {
        db::Connection &c = ctx.dm.conexao();
        db::Statement &s = c.cachedStatement(u"select * from PRODUTOS where COD_PRODUTOS = ?"_s);
        s.setTransaction(c.readTransaction());
        s.bind(0, codigo);
        s.execute();
        // Only the first row is used, with its column names upper-cased. The loop below drains any
        // rest so the cached statement ends at its end.
        if (s.fetch())
            for (int i = 0; i < s.columnCount(); ++i)
                produto.insert(s.column(i).name.toUpper(), s.value(i));
        while (s.fetch()) {
        }
    }
    if (produto.isEmpty())
        return {};
    PlanoImportacaoRe plano;
    // A product always becomes exactly one new item.
    plano.itens.append(itemDoProduto(produto, cadastrosImportacaoRe(ctx.dm)));
    return gravar(ctx, std::move(plano));
}

ResultadoImportacaoRe importarCsvRe(ContextoImportacaoRe &ctx)
{
    if (!podeImportarRe(ctx.dm))
        return {};
    Prompts &pr = ctx.prompts;
    // No is the default button, so just pressing Enter declines.
    auto pergunta = [&](const QString &texto) {
        return pr.mensagem(Icone::Aviso, kAtencao, texto, BotaoSim | BotaoNao, BotaoNao) == BotaoSim;
    };
    if (!pergunta(textoConfirmacaoCsvRe()))
        return {};
    OpcoesCsvRe opcoes;
    // Each option is a separate Yes/No question, asked in this order.
    opcoes.limitar = pergunta(u"Deseja limitar a descrição em 130 caracteres?"_s);
    opcoes.agrupar = pergunta(u"Deseja agrupar os itens com a mesma descrição?"_s);
    opcoes.prefixar = pergunta(u"Deseja copiar o código do produto para a descrição?"_s);
    const QString arquivo =
        pr.abrirArquivo(u"Abrir arquivo CSV"_s, u"produto.csv"_s, u"Arquivo CSV (*.CSV *.csv)"_s);
    if (arquivo.isEmpty())
        return {};
    QFile f(arquivo);
    // An unreadable file raises an exception carrying the path and Qt's error text. It is not
    // shown as a message.
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(u"Não foi possível ler o arquivo %1: %2"_s.arg(arquivo, f.errorString()).toStdString());
    const QVector<LinhaCsvRe> linhas = lerCsvRe(f.readAll());
    f.close();

    AmbienteImportacaoRe a = ambienteDe(ctx);
    PlanoImportacaoRe plano = planejarCsvRe(linhas, opcoes, retratoCapaRe(ctx.dm), cadastrosImportacaoRe(ctx.dm), a);
    return gravar(ctx, std::move(plano));
}

ResultadoImportacaoRe importarNFeRe(ContextoImportacaoRe &ctx)
{
    if (!podeImportarRe(ctx.dm))
        return {};
    Prompts &pr = ctx.prompts;
    const QString arquivo =
        pr.abrirArquivo(u"Abrir arquivo XML"_s, {}, u"Arquivo XML (*.xml);;Todos os Arquivos (*)"_s);
    if (arquivo.isEmpty())
        return {};
    // Without a parsed invoice, only the reader's error is shown and nothing is planned.
    const fiscal::LeituraNFe l = fiscal::lerArquivoNFe(arquivo);
    if (!l.nfe) {
        mostrarErro(pr, l.erro);
        return {};
    }
    AmbienteImportacaoRe a = ambienteDe(ctx);
    PlanoImportacaoRe plano = planejarNFeRe(*l.nfe, retratoCapaRe(ctx.dm), cadastrosImportacaoRe(ctx.dm), a);
    return gravar(ctx, std::move(plano));
}

} // namespace vestra::re
