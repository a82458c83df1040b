// The DU-E template window's rules without the window, and "Refazer
// Atributos nos itens".

#include "due/core/PadraoDue.h"
#include "due/core/RefazerAtributos.h"

#include "app/core/TDM.h"
#include "platform/db/CachedView.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::due;
using db::CachedView;
using State = CachedView::State;
using namespace Qt::StringLiterals;

namespace {

// Each test gets a temporary database seeded in SetUp, scripted prompts, a fixed clock and a TDM
// built on both. pesquisador() records every search request in pedidos and answers with the next
// text queued in respostas, or with an empty string once the queue is empty.
class Padrao : public ::testing::Test {
protected:
    fixtures::TempDatabase base;
    fixtures::ScriptedPrompts prompts;
    // The fixed clock makes the CRIACAO value written for a new template predictable.
    FixedClock relogio{QDateTime(QDate(2024, 3, 15), QTime(10, 0))};
    std::unique_ptr<TDM> dm;
    QList<PedidoPesquisa> pedidos;
    QStringList respostas;

    Pesquisador pesquisador()
    {
        // The lambda captures this, so the requests and answers stay visible to the test after the
        // controller has used the searcher.
        return [this](const PedidoPesquisa &p) {
            pedidos << p;
            return respostas.isEmpty() ? QString() : respostas.takeFirst();
        };
    }

    void SetUp() override
    {
        // The seed rows are written on a separate connection, which is closed before the TDM is
        // created and opens its initial views.
        db::Connection k;
        k.open(base.params());
        for (const char *s : {
                 "insert into CLIENTES (CODIGO, NOME_RES) values (1, 'Cliente A')",
                 "insert into TB_TEXTO (COD_TEXTO, REFERENCIA, DESCRICAO) values (2, 'D', 'Texto novo')",
                 "insert into TB_PAISES (CODIGO, DESCRICAO, SIGLA) values ('249', 'Estados Unidos', 'US')",
                 "insert into PROCESSO (COD_PROCESSO, REFERENCIA, CLIENTE) values (1, 'EXP-1', 1)",
             })
            k.executeDirect(QString::fromUtf8(s));
        k.close();
        dm = std::make_unique<TDM>(base.params(), relogio);
        dm->abrirVisoesIniciais();
    }
    void sql(const QString &texto) { dm->conexao().executeDirect(texto); }
    QVariant valor(const QString &texto) { return dm->conexao().queryValue(texto); }
};

} // namespace

TEST_F(Padrao, SaveRefusesInOrderAndSavesForAllClients)
{
    // Two templates exist beforehand: PADRAO1 for all clients (CLIENTE 0) and one for client 1.
    // They are the duplicates the refusals below run into.
    sql(u"insert into PADRAO_DUE (COD_PADRAO_DUE, CLIENTE, REFERENCIA) values (1, 0, 'PADRAO1')"_s);
    sql(u"insert into PADRAO_DUE (COD_PADRAO_DUE, CLIENTE, REFERENCIA) values (2, 1, 'CLIENTE A')"_s);
    ControladorPadraoDue c(*dm, prompts, pesquisador());
    c.entrarReferencia();
    CachedView &v = c.padrao();
    // Entering reference mode leaves the template view without rows until something is inserted or
    // loaded.
    EXPECT_EQ(v.recordCount(), 0);

    // An empty name drops the new row.
    prompts.digitar(u"Referencia: "_s, u"  "_s).mensagem(u"Informe uma referencia válida!"_s);
    // A reference of only blanks is refused with a message. No row is added, and the view is back
    // in browsing state.
    EXPECT_FALSE(c.inserir(QString()));
    EXPECT_EQ(v.state(), State::Browsing);

    // Counts focarCliente emissions. Two of the four refusals below emit it.
    QSignalSpy cliente(&c, &ControladorPadraoDue::focarCliente);
    prompts.digitar(u"Referencia: "_s, u"PADRAO1"_s);
    ASSERT_TRUE(c.inserir(u"PAD"_s));
    // Each case sets REFERENCIA and CLIENTE and queues the expected prompts with their buttons. It
    // then checks that salvar refuses, the row stays in inserting state, and every queued prompt
    // was shown. The order is: empty reference, existing reference, "no" to all clients with no
    // client given, and "yes" to all clients while PADRAO1 already holds that place.
    const struct {
        const char *referencia;
        QVariant cliente;
        std::vector<std::pair<const char *, Botao>> prompts;
    } recusas[] = {
        {"", QVariant(), {{"Informe a referência!", BotaoOk}}},
        {"PADRAO1", QVariant(), {{"Referência já existe!", BotaoOk}}},
        {"NOVO", QVariant(), {{"Deseja esse padrão a todos os clientes?", BotaoNao}, {"Informe o cliente!", BotaoOk}}},
        {"NOVO", QVariant(),
         {{"Deseja esse padrão a todos os clientes?", BotaoSim},
          {"Já existe um padrão para todos os clientes com a referência: PADRAO1. Se desejar cancele a operação ou "
           "informe um cliente especifico!",
           BotaoOk}}},
    };
    for (const auto &r : recusas) {
        v.setValue(u"REFERENCIA"_s, QString::fromUtf8(r.referencia));
        v.setValue(u"CLIENTE"_s, r.cliente);
        for (const auto &[texto, botao] : r.prompts)
            prompts.mensagem(QString::fromUtf8(texto), botao);
        EXPECT_FALSE(c.salvar()) << r.referencia;
        EXPECT_EQ(v.state(), State::Inserting) << r.referencia;
        EXPECT_TRUE(prompts.atendido()) << r.referencia;
    }
    EXPECT_EQ(cliente.count(), 2);
    // Still the two seeded rows: no refusal wrote anything.
    EXPECT_EQ(valor(u"select count(*) from PADRAO_DUE"_s).toInt(), 2);

    // With a client the template is saved at once.
    v.setValue(u"CLIENTE"_s, 1);
    // With a client set, no all-clients question is queued, and the row is saved on the first
    // call.
    EXPECT_TRUE(c.salvar());
    EXPECT_EQ(valor(u"select CLIENTE from PADRAO_DUE where REFERENCIA = 'NOVO'"_s).toInt(), 1);
    EXPECT_EQ(v.recordCount(), 1);
    EXPECT_EQ(v.text(u"REFERENCIA"_s), u"NOVO"_s);

    // The one all-clients template may be saved again: it is not counted against itself.
    prompts.mensagem(u"Nenhuma referencia encontrada"_s);
    // An unknown reference shows a message and loads nothing. Loading PADRAO1 then puts the
    // existing all-clients row under edit.
    EXPECT_FALSE(c.carregar(u"NADA"_s));
    ASSERT_TRUE(c.carregar(u"PADRAO1"_s));
    v.edit();
    v.setValue(u"CLIENTE"_s, QVariant());
    prompts.mensagem(u"Deseja esse padrão a todos os clientes?"_s, BotaoSim);
    EXPECT_TRUE(c.salvar());
    // The row keeps CLIENTE 0 after being saved again with no client and "yes", so the duplicate
    // check left this row out.
    EXPECT_EQ(valor(u"select CLIENTE from PADRAO_DUE where COD_PADRAO_DUE = 1"_s).toInt(), 0);
}

TEST_F(Padrao, FirstAllClientsTemplateIsSavedWithClientZero)
{
    ControladorPadraoDue c(*dm, prompts, pesquisador());
    c.entrarReferencia();
    prompts.digitar(u"Referencia: "_s, u"GERAL"_s);
    ASSERT_TRUE(c.inserir(QString()));
    prompts.mensagem(u"Deseja esse padrão a todos os clientes?"_s, BotaoSim);
    EXPECT_TRUE(c.salvar());
    // A new all-clients template is stored with CLIENTE 0, not null. CRIACAO is the fixed clock's
    // instant written as digits from year down to seconds.
    EXPECT_EQ(valor(u"select CLIENTE from PADRAO_DUE where REFERENCIA = 'GERAL'"_s), QVariant(0));
    EXPECT_EQ(valor(u"select CRIACAO from PADRAO_DUE where REFERENCIA = 'GERAL'"_s).toString(), u"20240315100000"_s);
}

TEST_F(Padrao, LookupsAreTheDueWindowsOnTheTemplateRow)
{
    // One table of look-ups: every header and capa-item rule, none of the item's own.
    const QList<RegraBusca> regras = ControladorPadraoDue::regras();
    // Counts the shared look-up rules whose target is not Item. The template controller must
    // expose exactly that many.
    int esperadas = 0;
    for (const RegraBusca &r : regrasBusca())
        esperadas += r.alvo != AlvoBusca::Item;
    EXPECT_EQ(regras.size(), esperadas);

    sql(u"insert into PADRAO_DUE (COD_PADRAO_DUE, CLIENTE, REFERENCIA, OBSERVACOES_GERAIS) values (1, 1, 'P', 'Antigo')"_s);
    ControladorPadraoDue c(*dm, prompts, pesquisador());
    ASSERT_TRUE(c.carregar(u"P"_s));
    // While browsing, a look-up is refused and never reaches the searcher.
    EXPECT_FALSE(c.buscar(u"btnObservacoesGerais"_s)) << "only while editing";
    EXPECT_TRUE(pedidos.isEmpty());
    c.padrao().edit();
    // The queued answers are used in order: "2" goes to the general observations look-up and "249"
    // to the destination country. The item's own look-up is refused before asking, so only two
    // requests are recorded.
    respostas = {u"2"_s, u"249"_s};
    EXPECT_TRUE(c.buscar(u"btnObservacoesGerais"_s));
    EXPECT_TRUE(c.buscar(u"btnCapaItemPaisDestino"_s));
    EXPECT_FALSE(c.buscar(u"btnItemJustificativa"_s));
    // The description of text 2 replaces "Antigo". The country search returns CODIGO 249, yet the
    // template stores the SIGLA of that TB_PAISES row.
    EXPECT_EQ(c.padrao().text(u"OBSERVACOES_GERAIS"_s), u"Texto novo"_s) << "replaced, not appended";
    EXPECT_EQ(c.padrao().text(u"PAIS_DESTINO"_s), u"US"_s);
    ASSERT_EQ(pedidos.size(), 2);
    EXPECT_EQ(pedidos[1].de, u"tb_paises"_s);
    EXPECT_EQ(pedidos[1].resultado, u"CODIGO"_s);
}

TEST_F(Padrao, RefazerAtributosAsksOncePerNcmAndAddsNoDuplicate)
{
    // Items 1 and 2 share an NCM that has two attribute rows, item 3's NCM has one row, and item
    // 4's NCM has none.
    for (const char *s : {
             "insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE) values (1, 1)",
             "insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, NFE_NCM, NFE_NCM_CODIGO) "
             "values (1, 1, 1, '84713019', 5)",
             "insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, NFE_NCM) values (1, 1, 2, '84713019')",
             "insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, NFE_NCM) values (1, 1, 3, '09011110')",
             "insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, NFE_NCM) values (1, 1, 4, '00000000')",
             "insert into TB_NCM_ATRIBUTO (CODIGO, NCM, COD_ATT, ATRIBUTO, DESCRICAO, OBRIGATORIO, QTDE_MAXIMA) "
             "values (10, '84713019', 'ATT_1', '01', 'Um', 'Sim', 2)",
             "insert into TB_NCM_ATRIBUTO (CODIGO, NCM, COD_ATT, DESCRICAO, QTDE_MAXIMA) "
             "values (11, '84713019', 'ATT_2', 'Texto livre', 2)",
             "insert into TB_NCM_ATRIBUTO (CODIGO, NCM, COD_ATT, ATRIBUTO, DESCRICAO) values (12, '09011110', 'ATT_3', '7', 'Café')",
         })
        sql(QString::fromUtf8(s));
    // The attribute view is refreshed so it sees the rows just inserted through the connection.
    dm->cdsNCM_Atributo->refresh();
    ControladorDue due(*dm, prompts, pesquisador());
    ASSERT_TRUE(due.carregar(u"EXP-1"_s));
    ASSERT_EQ(due.item().recordCount(), 4);
    // The current item is moved to index 2, so the test can check afterwards that refazerAtributos
    // puts it back.
    due.item().setCurrentIndex(2);

    // Two items of one NCM with two rows: one search, one input box, both items get the value.
    respostas = {u"11"_s};
    prompts.digitar(u"Texto livre"_s, u"ABC"_s);
    EXPECT_EQ(refazerAtributos(*dm, prompts, pesquisador()), 3);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].de, u"TB_NCM_ATRIBUTO"_s);
    EXPECT_EQ(pedidos[0].colunasPesquisa, 4);
    EXPECT_EQ(pedidos[0].igual, (QList<QPair<QString, QVariant>>{{u"NCM"_s, u"84713019"_s}}));
    // Lists each stored attribute as item|COD_ATT|ATRIBUTO|COD_ATRIBUTO|DESCRICAO, ordered by item
    // and then by attribute. COD_ATT and ATRIBUTO are trimmed so trailing blanks do not affect the
    // comparison.
    auto atributos = [this] {
        QStringList r;
        db::Transaction tx(dm->conexao(), db::Transaction::Mode::ReadOnly);
        db::Statement st(tx, u"select COD_PROCESSO_DUE_ITEM, COD_ATT, ATRIBUTO, COD_ATRIBUTO, DESCRICAO from "
                             "PROCESSO_DUE_ITEM_ATRIBUTO order by COD_PROCESSO_DUE_ITEM, COD_ITEM_ATRIBUTO"_s);
        st.execute();
        while (st.fetch())
            r << u"%1|%2|%3|%4|%5"_s.arg(st.value(0).toString(), st.value(1).toString().trimmed(),
                                         st.value(2).toString().trimmed(), st.value(3).toString(), st.value(4).toString());
        tx.commit();
        return r;
    };
    const QStringList esperado{u"1|ATT_2|ABC|11|Texto livre"_s, u"2|ATT_2|ABC|11|Texto livre"_s, u"3|ATT_3|7|12|Café"_s};
    EXPECT_EQ(atributos(), esperado);
    // After the run, the current item, the attribute view's empty filter and its three rows are
    // all as they were before.
    EXPECT_EQ(due.item().currentIndex(), 2);
    EXPECT_TRUE(dm->cdsNCM_Atributo->filter().isEmpty());
    EXPECT_EQ(dm->cdsNCM_Atributo->recordCount(), 3);

    // Again on the third item only: what it holds is not added twice.
    EXPECT_EQ(refazerAtributos(*dm, prompts, pesquisador(), {2}), 0);
    // Nothing chosen leaves the items as they are, and the next item of the NCM asks again.
    EXPECT_EQ(refazerAtributos(*dm, prompts, pesquisador(), {0, 1}), 0);
    // In the {0, 1} run, the first item's empty answer selects nothing, so the second item asks
    // again. That adds two requests to the earlier one and changes no stored row.
    EXPECT_EQ(pedidos.size(), 3);
    EXPECT_EQ(atributos(), esperado);
}
