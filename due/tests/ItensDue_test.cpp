// Commands on many items at once: new rate, renumbering, "Completo" and
// "Apagar em todos os itens", selections, filters and removals.

#include "due/core/ComandosItensDue.h"
#include "due/core/ItensDue.h"
#include "due/tests/DueComItens.h"
#include "due/core/VisoesDue.h"

using namespace vestra;
using namespace vestra::due;
using fixtures::Valores;
using State = db::CachedView::State;

namespace {

// Empty subclass so these tests get their own suite name while using the fixture's helpers: item,
// subRegistro, abrir, prompts, banco, scalar and sql.
class ItensDue : public fixtures::DueComItens {};

} // namespace

// Only item 1 is selected, so item 2 stays as a control. Both items start with LE and CV at 1.0,
// so any change shows up in the checks below.
TEST_F(ItensDue, ANewRateRecomputesTheSelectedItemsAndCanBeLeft)
{
    item(1, {{"VALOR_REAL", 1000.0}, {"VALOR_LE", 1.0}, {"VALOR_CV", 1.0}});
    item(2, {{"VALOR_REAL", 1000.0}, {"VALOR_LE", 1.0}, {"VALOR_CV", 1.0}});
    abrir();
    // Cancel or an empty answer: no change.
    prompts.cancelarEntrada("Informe a nova taxa: ");
    EXPECT_FALSE(recalcularComNovaTaxa(*ctx, {1}));
    // Answering 0 asks again, and the empty answer that follows gives up, so the command returns
    // false and item 1's LE stays at 1.0.
    prompts.digitar("Taxa|Informe a nova taxa: ", "0").digitar("Taxa|", "");
    EXPECT_FALSE(recalcularComNovaTaxa(*ctx, {1}));
    EXPECT_DOUBLE_EQ(banco(1, "VALOR_LE").toDouble(), 1.0);

    // Zero, a negative and a non-number are each refused and asked again, and only "abc" gets a
    // message. A comma is read as the decimal point, so "5,3" is 5.3.
    prompts.digitar("Taxa|", "0").digitar("Taxa|", "-1").digitar("Taxa|", "abc").mensagem("\"abc\" não é um número válido")
        .digitar("Taxa|", "5,3");
    EXPECT_TRUE(recalcularComNovaTaxa(*ctx, {1}));
    // VALOR_REAL 1000 / 5.3 = 188.679..., stored as 188.68, so the result is rounded to two places
    // and written to both LE and CV.
    EXPECT_DOUBLE_EQ(banco(1, "VALOR_LE").toDouble(), 188.68);
    EXPECT_DOUBLE_EQ(banco(1, "VALOR_CV").toDouble(), 188.68);
    // Item 2 was not in the selection and keeps its old value.
    EXPECT_DOUBLE_EQ(banco(2, "VALOR_LE").toDouble(), 1.0);
}

// Items 2, 5 and 9, each with its own sub-records, become 1, 2 and 3; the
// filter of the grid leaves none out and stays.
TEST_F(ItensDue, RenumberingTakesEveryItemAndItsSubRecords)
{
    // Pairs a sub-record table with its own key column. The same pair builds the rows and orders
    // the check query.
    struct Sub {
        const char *tabela, *chave;
    };
    const Sub subs[] = {{"PROCESSO_DUE_ITEM_DRAWBACK", "COD_DRAWBACK"},
                        {"PROCESSO_DUE_ITEM_DOC_EXP", "COD_DOC_EXP"},
                        {"PROCESSO_DUE_ITEM_NF_REF", "COD_DUE_ITEM_NF_REF"},
                        {"PROCESSO_DUE_ITEM_LPCO", "COD_LPCO"}};
    // The same checks run without and then with a grid filter. Renumbering must reach every row
    // either way.
    for (bool filtro : {false, true}) {
        SCOPED_TRACE(filtro ? "under a filter" : "without a filter");
        // Clears the items so each pass starts again from codes 2, 5 and 9.
        sql("delete from PROCESSO_DUE_ITEM");
        for (int i : {2, 5, 9}) {
            // Item 5 gets the other NCM so the NCM filter hides it. Its product name P5 lets the
            // check follow it after renumbering.
            item(i, {{"NFE_NCM", i == 5 ? "17011400" : "09011110"}, {"PRODUTO", QStringLiteral("P%1").arg(i)}});
            // Item 5 gets two rows in each sub-table and the others one, so the renumbered parent
            // codes must read 1,2,2,3.
            for (const Sub &s : subs)
                for (int k = 1; k <= (i == 5 ? 2 : 1); ++k)
                    subRegistro(s.tabela, s.chave, i, k);
        }
        abrir();
        if (filtro) {
            prompts.digitar("Filtro|Por NCM:", "09011110");
            // The filter leaves items 2 and 9 visible, hiding item 5, which is exactly the one
            // that must still be moved.
            ASSERT_TRUE(filtrarItens(*ctx, FiltroItens::PorNCM));
            ASSERT_EQ(itens().recordCount(), 2);
        }
        EXPECT_TRUE(reorganizarItens(*ctx));
        // No pending changes are left on the process view, so the renumbering is already saved.
        EXPECT_FALSE(dm->cdsProcesso->hasPendingChanges());
        // The grid's filter survives: 2 visible rows under the filter, 3 without.
        EXPECT_EQ(itens().recordCount(), filtro ? 2 : 3);
        // The old order is kept: 2 becomes 1, 5 becomes 2 and 9 becomes 3, as the product names
        // show.
        EXPECT_EQ(scalar("select list(COD_DUE_ITEM || ':' || PRODUTO, ',') from "
                         "(select * from PROCESSO_DUE_ITEM order by COD_DUE_ITEM)")
                      .toString(),
                  "1:P2,2:P5,3:P9");
        for (const Sub &s : subs)
            EXPECT_EQ(scalar(QStringLiteral("select list(COD_PROCESSO_DUE_ITEM, ',') from (select * from %1 order by "
                                            "COD_PROCESSO_DUE_ITEM, %2)")
                                 .arg(QString::fromLatin1(s.tabela), QString::fromLatin1(s.chave)))
                          .toString(),
                      "1,2,2,3")
                << s.tabela;
        // The cached sub-records follow too.
        itens().clearFilter();
        // After clearing the filter, row 1 is the former item 5, now 2. Its cached drawback rows
        // must carry the new code.
        itens().setCurrentIndex(1);
        EXPECT_EQ(itens().value("COD_DUE_ITEM").toInt(), 2);
        EXPECT_EQ(visoesDue(*dm).cdsProcesso_DUE_Item_Drawback->recordCount(), 2);
        EXPECT_EQ(visoesDue(*dm).cdsProcesso_DUE_Item_Drawback->value("COD_PROCESSO_DUE_ITEM").toInt(), 2);
    }
    // Numbered already: nothing to do.
    EXPECT_FALSE(reorganizarItens(*ctx));
}

TEST_F(ItensDue, CompleteDrawbackAsksOncePerNcm)
{
    // Declarant 7's CNPJ is what an empty CNPJ answer falls back to.
    sql("insert into EXPORTADOR (CODIGO_EXPORTADOR, CNPJ) values (7, '11222333000181')");
    sql("update PROCESSO_DUE set DECLARANTE = 7");
    item(1, {{"NFE_NCM", "09011110"}, {"VALOR_LE", 100.0}, {"QUANTIDADE_ME", 60.0}});
    item(2, {{"NFE_NCM", "17011400"}, {"VALOR_LE", 200.0}, {"ENQUADRAMENTO_1", "80000"}});
    item(3, {{"NFE_NCM", "09011110"}, {"VALOR_LE", 300.0}});
    // Item 3 starts with a row of type OLD, to show that Completo replaces rows rather than adding
    // to them.
    subRegistro("PROCESSO_DUE_ITEM_DRAWBACK", "COD_DRAWBACK", 3, 1, {{"TIPO", "OLD"}});
    // Refreshed so the cached exporter view sees the row just inserted.
    dm->cdsExportador->refresh();
    abrir();
    // First NCM: values left empty (cover from LE, no CNPJ typed).
    prompts.digitar("Drawback|Tipo do Ato: ", "AC")
        .digitar("CNPJ: ", "")
        .digitar("Ato concessorio: ", "20260000001")
        .digitar("Item do Ato: ", "001")
        .digitar("Valor c/ cobertura: ", "")
        .digitar("Enquadramento: ", "");
    // Second NCM: values given.
    prompts.digitar("Drawback|Tipo do Ato: ", "DSG")
        .digitar("CNPJ: ", "99888777000166")
        .digitar("Ato concessorio: ", "20260000002")
        .digitar("Item do Ato: ", "002")
        .digitar("Valor c/ cobertura: ", "150,5")
        .digitar("Valor s/ cobertura: ", "0")
        .digitar("Enquadramento: ", "81101");
    // Items 1 and 3 share an NCM, so one set of answers serves both. Item 2's NCM gets the second
    // set, giving two rounds of questions for three items.
    EXPECT_TRUE(preencherCompleto(*ctx, due::SubRegistroDue::Drawback, {3, 1, 2}));
    // Checks that the scripted answers were all used, so no round of questions was skipped.
    EXPECT_TRUE(prompts.atendido());
    EXPECT_EQ(scalar("select count(*) from PROCESSO_DUE_ITEM_DRAWBACK").toInt(), 3); // item 3's old row was replaced
    EXPECT_EQ(scalar("select count(*) from PROCESSO_DUE_ITEM_DRAWBACK where TIPO = 'OLD'").toInt(), 0);
    // Reads one column of an item's drawback row. The column name is spliced into the SQL and the
    // item code is bound.
    auto drawback = [&](int i, const char *campo) {
        return scalar(QStringLiteral("select %1 from PROCESSO_DUE_ITEM_DRAWBACK where COD_PROCESSO_DUE_ITEM = ?")
                          .arg(QString::fromLatin1(campo)),
                      {i});
    };
    // Quantity comes from the item's QUANTIDADE_ME: 60 for item 1, null for the others. An empty
    // cover answer takes the item's LE value, 100 and 300. The answer "0" without cover is stored
    // as null.
    const struct {
        int item;
        const char *tipo, *cnpj, *ato, *ncm;
        QVariant quantidade, comCobertura, semCobertura;
    } esperado[] = {
        // Empty answers: the declarant's CNPJ and the item's LE value with cover.
        {1, "AC", "11222333000181", "20260000001", "09011110", 60.0, 100.0, QVariant()},
        {3, "AC", "11222333000181", "20260000001", "09011110", QVariant(), 300.0, QVariant()},
        // "0" without cover leaves no value.
        {2, "DSG", "99888777000166", "20260000002", "17011400", QVariant(), 150.5, QVariant()},
    };
    for (const auto &e : esperado) {
        SCOPED_TRACE(e.item);
        EXPECT_EQ(drawback(e.item, "TIPO").toString().trimmed(), e.tipo);
        EXPECT_EQ(drawback(e.item, "CNPJ").toString().trimmed(), e.cnpj);
        EXPECT_EQ(drawback(e.item, "ATO_CONCESSORIO").toString().trimmed(), e.ato);
        // Compared untrimmed, so the NCM must be stored exactly as typed.
        EXPECT_EQ(drawback(e.item, "NCM").toString(), e.ncm); // the leading zero kept
        EXPECT_EQ(drawback(e.item, "QUANTIDADE"), e.quantidade);
        EXPECT_EQ(drawback(e.item, "VALOR_RE_COM_COBERTURA"), e.comCobertura);
        EXPECT_EQ(drawback(e.item, "VALOR_RE_SEM_COBERTURA"), e.semCobertura);
    }
    // The typed enquadramento overwrites item 2's old 80000. The empty answer leaves item 1's
    // null.
    EXPECT_EQ(banco(2, "ENQUADRAMENTO_1").toString().trimmed(), "81101");
    EXPECT_EQ(banco(1, "ENQUADRAMENTO_1"), QVariant());

    // A cancelled question changes nothing.
    prompts.digitar("Tipo do Ato: ", "AC").cancelarEntrada("CNPJ: ");
    // Cancelling at the CNPJ question returns false, and the row count below shows nothing was
    // deleted or added.
    EXPECT_FALSE(preencherCompleto(*ctx, due::SubRegistroDue::Drawback, {1}));
    EXPECT_EQ(scalar("select count(*) from PROCESSO_DUE_ITEM_DRAWBACK").toInt(), 3);
    // Nothing selected: no question.
    EXPECT_FALSE(preencherCompleto(*ctx, due::SubRegistroDue::Drawback, {}));
}

TEST_F(ItensDue, CompleteDocumentsKeepOrReplaceTheRows)
{
    item(1, {{"QUANTIDADE_ME", 60.0}});
    item(2);
    // Item 1 already has a DSE document, which the first run must keep.
    subRegistro("PROCESSO_DUE_ITEM_DOC_EXP", "COD_DOC_EXP", 1, 1, {{"TIPO", "DSE"}, {"NUMERO", "1"}});
    abrir();
    prompts.digitar("Doc. Exportação|Tipo: ", "RE")
        .digitar("Número: ", "123")
        .digitar("Qtde: ", "")
        .digitar("Item: ", "1")
        .digitar("Comprot: ", "")
        .digitar("Apagar: ", "Não");
    // "Não" to Apagar keeps existing rows and adds one per item. An empty Qtde takes the item's
    // QUANTIDADE_ME, 60 for item 1 and null for item 2.
    EXPECT_TRUE(preencherCompleto(*ctx, due::SubRegistroDue::DocExportacao, {1, 2}));
    // Null quantities show as '-', and rows are ordered by item and then key, so the kept DSE
    // comes before the new RE.
    EXPECT_EQ(scalar("select list(COD_PROCESSO_DUE_ITEM || ':' || trim(TIPO) || ':' || coalesce(QUANTIDADE, '-'), ' ') "
                     "from (select * from PROCESSO_DUE_ITEM_DOC_EXP order by COD_PROCESSO_DUE_ITEM, COD_DOC_EXP)")
                  .toString(),
              "1:DSE:- 1:RE:60.00000000000000 2:RE:-");
    prompts.digitar("Doc. Exportação|Tipo: ", "RE")
        .digitar("Número: ", "124")
        .digitar("Qtde: ", "5")
        .digitar("Item: ", "1")
        .digitar("Comprot: ", "")
        .digitar("Apagar: ", "Sim");
    // "Sim" to Apagar deletes item 1's existing rows before adding, leaving just the new one.
    EXPECT_TRUE(preencherCompleto(*ctx, due::SubRegistroDue::DocExportacao, {1}));
    EXPECT_EQ(scalar("select count(*) from PROCESSO_DUE_ITEM_DOC_EXP where COD_PROCESSO_DUE_ITEM = 1").toInt(), 1);
}

TEST_F(ItensDue, SelectingZeroWeightsCountsWhatPrintsAsZero)
{
    // Weights around the five-decimal mark: 0.000004 and -0.000004 are expected to count as zero,
    // and so is null, while 0.00001 is not.
    const QList<QPair<int, QVariant>> pesos = {{1, 0.0}, {2, 0.000004}, {3, QVariant()}, {4, 0.00001}, {5, 12.5},
                                               {6, -0.000004}};
    for (const auto &[i, peso] : pesos)
        item(i, {{"PESO_LIQUIDO", peso}});
    abrir();
    EXPECT_EQ(selecionarPesoZerado(itens()), SelecaoItens({1, 2, 3, 6}));
    EXPECT_EQ(selecionarTodos(itens()), SelecaoItens({1, 2, 3, 4, 5, 6}));
    // Row indexes map to item codes, here row = code - 1. The repeated 4 gives one entry, and the
    // result comes out ascending.
    EXPECT_EQ(itensDasLinhas(itens(), {4, 0, 4}), SelecaoItens({1, 5}));
    // The reverse mapping returns rows in ascending order whatever order the codes are given in.
    EXPECT_EQ(linhasDosItens(itens(), {5, 1}), QList<int>({0, 4}));
}

TEST_F(ItensDue, DeletingReferencedInvoicesInEveryItemZeroesTheirTotal)
{
    for (int i = 1; i <= 3; ++i) {
        item(i, {{"NFREF_TOTAL_QTDE", 10.0 * i}});
        subRegistro("PROCESSO_DUE_ITEM_NF_REF", "COD_DUE_ITEM_NF_REF", i, 1, {{"QTDE_MED_ESTATISTICA", 10.0 * i}});
    }
    // A second row on item 2, so the delete must take several rows per item.
    subRegistro("PROCESSO_DUE_ITEM_NF_REF", "COD_DUE_ITEM_NF_REF", 2, 2);
    abrir();
    EXPECT_TRUE(apagarEmTodosItens(*ctx, due::SubRegistroDue::NfReferenciada));
    EXPECT_EQ(scalar("select count(*) from PROCESSO_DUE_ITEM_NF_REF").toInt(), 0);
    // "is distinct from 0" also counts nulls, so every total must be exactly 0, not null.
    EXPECT_EQ(scalar("select count(*) from PROCESSO_DUE_ITEM where NFREF_TOTAL_QTDE is distinct from 0").toInt(), 0);
    // The cached sub-record view is emptied as well as the table.
    EXPECT_EQ(visoesDue(*dm).cdsProcesso_DUE_Item_NF_Ref->recordCount(), 0);
}

TEST_F(ItensDue, RemovingAllItemsAsksAndFiltersLimitTheOthers)
{
    item(1, {{"NFE_NCM", "09011110"}, {"CHAVE_NFE", "K1"}, {"JUSTIFICATIVA", "J"}});
    item(2, {{"NFE_NCM", "17011400"}, {"CHAVE_NFE", "K2"}, {"JUSTIFICATIVA", "J"}});
    abrir();
    // The filter leaves only item 2, so the two removals below must touch it alone.
    prompts.digitar("Filtro|Por NCM:", "17011400");
    EXPECT_TRUE(filtrarItens(*ctx, FiltroItens::PorNCM));
    EXPECT_EQ(itens().recordCount(), 1);
    EXPECT_TRUE(removerChaveNFe(*ctx));
    EXPECT_TRUE(apagarEmTodosItens(*ctx, due::SubRegistroDue::Justificativa));
    EXPECT_EQ(banco(1, "CHAVE_NFE").toString(), "K1");
    EXPECT_EQ(banco(2, "CHAVE_NFE"), QVariant());
    EXPECT_EQ(banco(2, "JUSTIFICATIVA"), QVariant());
    // "0" shows every item again.
    prompts.digitar("Filtro|", "0");
    EXPECT_TRUE(filtrarItens(*ctx, FiltroItens::PorNCM));
    EXPECT_EQ(itens().recordCount(), 2);

    // Answering No returns false and removes nothing.
    prompts.mensagem("Deseja remover todos os itens?", BotaoNao);
    EXPECT_FALSE(removerTodosItens(*ctx));
    EXPECT_EQ(scalar("select count(*) from PROCESSO_DUE_ITEM").toInt(), 2);
    prompts.mensagem("Deseja remover todos os itens?", BotaoSim);
    EXPECT_TRUE(removerTodosItens(*ctx));
    EXPECT_EQ(scalar("select count(*) from PROCESSO_DUE_ITEM").toInt(), 0);
    EXPECT_TRUE(itens().isEmpty());
}

TEST_F(ItensDue, TextAndCapaItemGoOntoTheSelectedItems)
{
    // The capa item sets ENQUADRAMENTO_1 and PAIS_DESTINO and leaves the other columns null.
    sql("insert into PROCESSO_DUE_CAPA_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_CAPA_ITEM, ENQUADRAMENTO_1, "
        "PAIS_DESTINO) values (1, 1, 1, '80000', 'US')");
    item(1, {{"DESCRICAO_COMPLEMENTAR", "Café"}, {"ENQUADRAMENTO_2", "99999"}, {"CONDICAO_VENDA", "FOB"}});
    item(2, {{"DESCRICAO_COMPLEMENTAR", "Açúcar"}});
    abrir();
    // Not at the start, so the text is appended after a space. Not from the catalogue, so it is
    // typed in.
    prompts.mensagem("Deseja incluir o texto no incio?", BotaoNao)
        .mensagem("Deseja ler do cadastro de texto?", BotaoNao)
        .digitar("Texto padrão|Informe o texto: ", "lote 7");
    EXPECT_TRUE(incluirTextoComplementar(*ctx, {1}));
    EXPECT_EQ(banco(1, "DESCRICAO_COMPLEMENTAR").toString(), "Café lote 7");
    EXPECT_EQ(banco(2, "DESCRICAO_COMPLEMENTAR").toString(), "Açúcar");

    // The capa's values replace item 1's, including nulls, which clear ENQUADRAMENTO_2 and
    // CONDICAO_VENDA. Item 2 is not selected.
    EXPECT_TRUE(refazerCapaItem(*ctx, {1}));
    EXPECT_EQ(banco(1, "ENQUADRAMENTO_1").toString().trimmed(), "80000");
    EXPECT_EQ(banco(1, "PAIS_DESTINO").toString(), "US");
    EXPECT_EQ(banco(1, "ENQUADRAMENTO_2"), QVariant());
    EXPECT_EQ(banco(1, "CONDICAO_VENDA"), QVariant());
    EXPECT_EQ(banco(2, "PAIS_DESTINO"), QVariant());
}

TEST(ComandosItensDue, EveryMenuEntryIsThereOnce)
{
    QSet<QString> caminhos;
    int rateiosVistos = 0;
    for (const ComandoItensDue &c : comandosItensDue()) {
        // Every entry needs a callable action. The path is printed when one is missing.
        EXPECT_TRUE(bool(c.executar)) << c.caminho.join('/').toStdString();
        // The key joins the menu number and the path, so a duplicate entry collapses in the set.
        // The size check that follows then fails.
        caminhos.insert(QString::number(int(c.menu)) + c.caminho.join('/'));
        // Counts the entries whose path starts with "Rateios", expected to be exactly 22.
        rateiosVistos += c.caminho.first() == "Rateios";
    }
    EXPECT_EQ(caminhos.size(), comandosItensDue().size());
    EXPECT_EQ(rateiosVistos, 22);
    EXPECT_TRUE(caminhos.contains("0Outras opções/Drawback/Apaga em todos os itens"));
    EXPECT_TRUE(caminhos.contains("0Outras opções/NF Referenciada/Apagar em todos os itens"));
    EXPECT_TRUE(caminhos.contains("1Filtrar/Cancelar filtro"));
}
