// The DU-E window's rules without the window: finding the process, new DU-E
// and items, the bonded-area switches, the look-ups and the sub-record panels.

#include "due/core/ControladorDue.h"

#include "app/core/TDM.h"
#include "platform/db/CachedView.h"
#include "schema/Catalogo.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"
#include "due/core/VisoesDue.h"

#include <QSignalSpy>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::due;
using db::CachedView;
using State = CachedView::State;
using Painel = ControladorDue::Painel;
using namespace Qt::StringLiterals;

namespace {

// The fixed "today" of the controller tests. The power-of-attorney expiries are judged against
// this date.
const QDateTime kHoje(QDate(2024, 3, 15), QTime(10, 0));

// Each test starts with a seeded database, a TDM, scripted prompts, and a controller whose search
// callback records each request and answers from a queue.
class Controlador : public ::testing::Test {
protected:
    fixtures::TempDatabase base;
    fixtures::ScriptedPrompts prompts;
    FixedClock relogio{kHoje};
    std::unique_ptr<TDM> dm;
    std::unique_ptr<ControladorDue> c;
    QList<PedidoPesquisa> pedidos; // every search asked for
    QStringList respostas;         // what the searches return, in turn

    void SetUp() override
    {
        // The seed rows go in through a separate connection that is closed before the TDM opens
        // its initial views.
        db::Connection k;
        k.open(base.params());
        // The first and third references follow the mask; 'ABC' does not. Recintos 8931301 and
        // 8931302 belong to unit 0817600, and 9911101 to another unit. NCM attribute 31 has the
        // value 01; attribute 32 has none, only a description.
        const char *const comandos[] = {
            "insert into CONFIGURACOES (NR_SERIE, PROCESSO_MASCARA) values (1, 'EXP-%SEQ%/%ANO%')",
            "insert into CLIENTES (CODIGO, NOME_RES) values (1, 'Com padrão')",
            "insert into CLIENTES (CODIGO, NOME_RES) values (2, 'Sem padrão')",
            "insert into PROCESSO (COD_PROCESSO, REFERENCIA, CLIENTE) values (1, 'EXP-0012/21', 1)",
            "insert into PROCESSO (COD_PROCESSO, REFERENCIA, CLIENTE) values (2, 'ABC', 2)",
            "insert into PROCESSO (COD_PROCESSO, REFERENCIA, CLIENTE) values (3, 'EXP-12345/21', 1)",
            "insert into TB_PAISES (CODIGO, DESCRICAO, SIGLA) values ('249', 'Estados Unidos', 'US')",
            "insert into TB_PAISES (CODIGO, DESCRICAO, SIGLA) values ('105', 'Brasil', 'BR')",
            "insert into TB_TEXTO (COD_TEXTO, REFERENCIA, DESCRICAO) values (1, 'A', 'ABC')",
            "insert into TB_TEXTO (COD_TEXTO, REFERENCIA, DESCRICAO) values (2, 'D', 'DEF')",
            "insert into EXPORTADOR (CODIGO_EXPORTADOR, NOME_RESUMIDO, CNPJ) values (5, 'Exp', '11222333000181')",
            "insert into TB_UNIDADESRF (CODIGO, DESCRICAO) values ('0817600', 'Santos')",
            "insert into TB_RECINTO (CODIGO, DESCRICAO, ORGAO_RF) values ('8931301', 'Terminal 1', '0817600')",
            "insert into TB_RECINTO (CODIGO, DESCRICAO, ORGAO_RF) values ('8931302', 'Terminal 2', '0817600')",
            "insert into TB_RECINTO (CODIGO, DESCRICAO, ORGAO_RF) values ('9911101', 'Outro porto', '0927800')",
            "insert into TB_NCM (CODIGO, NCM, NCM_DESTAQUE, DESCRICAO, UNIDADE_MEDIDA) "
            "values (77, '09011110', '00', 'Café', 10)",
            "insert into TB_NCM_ATRIBUTO (CODIGO, NCM, COD_ATT, ATRIBUTO, DESCRICAO, OBRIGATORIO, QTDE_MAXIMA) "
            "values (31, '09011110', 'ATT_1', '01', 'Tipo', 'Sim', 1)",
            "insert into TB_NCM_ATRIBUTO (CODIGO, NCM, COD_ATT, DESCRICAO) values (32, '09011110', 'ATT_2', 'Safra')",
        };
        for (const char *sql : comandos)
            k.executeDirect(QString::fromUtf8(sql));
        k.close();
        dm = std::make_unique<TDM>(base.params(), relogio);
        dm->abrirVisoesIniciais();
        // Every request is appended to pedidos. With no queued answer the callback returns an
        // empty string, which the tests use as "nothing chosen".
        c = std::make_unique<ControladorDue>(*dm, prompts, [this](const PedidoPesquisa &p) {
            pedidos << p;
            return respostas.isEmpty() ? QString() : respostas.takeFirst();
        });
    }

    void sql(const QString &texto, const QVariantList &params = {}) { dm->conexao().executeDirect(texto, params); }
    QVariant valor(const QString &texto, const QVariantList &params = {})
    {
        return dm->conexao().queryValue(texto, params);
    }

    // Process 1 with a DU-E and one item, the DU-E tree open.
    void dueComItem()
    {
        // The dispatch unit 0817600 is the one the recinto list is ordered by in the bonded-area
        // test.
        sql(u"insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE, UNIDADE_DESPACHO) values (1, 1, '0817600')"_s);
        sql(u"insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM) values (1, 1, 1)"_s);
        sql(u"insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM) values (1, 1, 2)"_s);
        // Two items, so the tests can tell which one is current.
        ASSERT_TRUE(c->carregar(u"EXP-0012/21"_s));
        ASSERT_EQ(c->item().recordCount(), 2);
    }
};

} // namespace

TEST_F(Controlador, ReferenceMaskAndLoading)
{
    // In 2021 the %ANO% part of the mask becomes "21".
    relogio.set(QDateTime(QDate(2021, 6, 1), QTime(9, 0)));
    // Digits fill %SEQ% padded to four places: "12" and "0012" both give EXP-0012/21, and "12345"
    // keeps all five digits. Anything not purely digits, like "ABC" or "12a", is kept as typed.
    const struct {
        const char *digitado, *esperado;
    } casos[] = {{"12", "EXP-0012/21"}, {"ABC", "ABC"}, {"12345", "EXP-12345/21"}, {"0012", "EXP-0012/21"},
                 {"12a", "12a"}};
    for (const auto &k : casos)
        EXPECT_EQ(c->expandirReferencia(QString::fromLatin1(k.digitado)), QString::fromLatin1(k.esperado)) << k.digitado;

    QSignalSpy abas(c.get(), &ControladorDue::abasHabilitadas);
    QSignalSpy foco(c.get(), &ControladorDue::focarReferencia);
    // Loading filters cdsProcesso down to the one matching process.
    EXPECT_TRUE(c->carregar(c->expandirReferencia(u"12"_s)));
    EXPECT_EQ(dm->cdsProcesso->recordCount(), 1);
    EXPECT_EQ(dm->cdsProcesso->value(u"COD_PROCESSO"_s).toInt(), 1);
    EXPECT_TRUE(c->carregado());
    EXPECT_TRUE(c->carregar(c->expandirReferencia(u"ABC"_s)));
    EXPECT_EQ(dm->cdsProcesso->value(u"COD_PROCESSO"_s).toInt(), 2);

    // An unknown reference shows the message, unloads the current process and asks the window once
    // to focus the reference field.
    prompts.mensagem(u"Processo não encontrado"_s);
    EXPECT_FALSE(c->carregar(u"NADA"_s));
    EXPECT_FALSE(c->carregado());
    EXPECT_EQ(foco.count(), 1);
    // No message is scripted here, so a blank reference returns false without showing any box.
    EXPECT_FALSE(c->carregar(u"  "_s)) << "an empty field does nothing";
    EXPECT_FALSE(abas.last().at(0).toBool()) << "nothing loaded, the pages wait";

    // The search loads what was chosen.
    QSignalSpy escolhida(c.get(), &ControladorDue::referenciaEscolhida);
    // The search lists processes newest first and returns the referencia column. The chosen
    // reference is announced and then loaded, which makes process 3 current.
    respostas << u"EXP-12345/21"_s;
    EXPECT_TRUE(c->pesquisarProcesso());
    EXPECT_EQ(pedidos.last().de, u"processo order by cod_processo desc"_s);
    EXPECT_EQ(pedidos.last().resultado, u"referencia"_s);
    EXPECT_EQ(escolhida.last().at(0).toString(), u"EXP-12345/21"_s);
    EXPECT_EQ(dm->cdsProcesso->value(u"COD_PROCESSO"_s).toInt(), 3);
    // An empty answer returns false and keeps process 3 loaded.
    EXPECT_FALSE(c->pesquisarProcesso()) << "nothing chosen";
    EXPECT_EQ(dm->cdsProcesso->value(u"COD_PROCESSO"_s).toInt(), 3) << "and the process stays";

    // Leaving a loaded process asks the window first; staying keeps the
    // process, its open views and the edit in progress.
    QSignalSpy xml(c.get(), &ControladorDue::xmlLimpo);
    int perguntas = 0;
    bool deixar = false;
    // The callback counts how often the window is asked. Its answer decides whether the loaded
    // process may be left.
    c->definirConfirmacaoTroca([&] {
        ++perguntas;
        return deixar;
    });
    dm->cdsProcesso->edit();
    dm->cdsProcesso->setValue(u"REF_CLIENTE"_s, u"em edição"_s);
    // With the answer "stay", the edit in progress survives and no xmlLimpo is emitted.
    EXPECT_FALSE(c->carregar(u"ABC"_s));
    EXPECT_EQ(perguntas, 1);
    EXPECT_TRUE(c->carregado());
    EXPECT_EQ(dm->cdsProcesso->value(u"COD_PROCESSO"_s).toInt(), 3);
    EXPECT_EQ(dm->cdsProcesso->state(), State::Editing);
    EXPECT_EQ(xml.count(), 0);
    dm->cdsProcesso->cancel();
    deixar = true;
    // With the answer "leave", process 2 loads and xmlLimpo fires once.
    EXPECT_TRUE(c->carregar(u"ABC"_s));
    EXPECT_EQ(perguntas, 2);
    EXPECT_EQ(dm->cdsProcesso->value(u"COD_PROCESSO"_s).toInt(), 2);
    EXPECT_EQ(xml.count(), 1) << "the document of the process left is gone";

    // Closing the window leaves the process view open and unfiltered.
    c.reset();
    EXPECT_TRUE(dm->cdsProcesso->isOpen());
    EXPECT_TRUE(dm->cdsProcesso->filter().isEmpty());
}

TEST_F(Controlador, PowerOfAttorneyWarnings)
{
    // Against today, 15/03/2024: the day before is reported as expired with the advice to check;
    // 25/03 and 15/03 warn that it will expire. 24/04 and a missing date show no box.
    const struct {
        QDate vencimento;
        const char *aviso; // null: no box
    } casos[] = {
        {QDate(2024, 3, 14), "Procuração vencida em 14/03/2024. Verifique no cadastro do cliente."},
        {QDate(2024, 3, 25), "Procuração irá vencer em 25/03/2024. Verifique no cadastro do cliente."},
        {QDate(2024, 3, 15), "Procuração irá vencer em 15/03/2024."},
        {QDate(2024, 4, 24), nullptr},
        {QDate(), nullptr},
    };
    for (const auto &k : casos) {
        // An invalid date is bound as null, so the last case clears the expiry.
        sql(u"update CLIENTES set VENCTO_PROCURACAO = ? where CODIGO = 1"_s,
            {k.vencimento.isValid() ? QVariant(k.vencimento) : QVariant()});
        // The refresh makes the view hold the expiry just written before the process is loaded.
        dm->cdsClientes->refresh();
        if (k.aviso)
            prompts.mensagem(QString::fromUtf8(k.aviso));
        EXPECT_TRUE(c->carregar(u"EXP-0012/21"_s));
        // Passes only if every scripted message was used. A case with a null aviso scripts no box
        // at all.
        EXPECT_TRUE(prompts.atendido()) << k.vencimento.toString().toStdString();
    }
    // The first box seen carries the title "Atenção" and the full expired-date text.
    EXPECT_EQ(prompts.vistos().first(),
              u"Atenção|Procuração vencida em 14/03/2024. Verifique no cadastro do cliente."_s);
}

TEST_F(Controlador, NewDueFromTheClientsTemplateOrClientZeros)
{
    // Client 1 has two templates, 2 and 5. Client 0's template 1 serves clients that have none of
    // their own.
    sql(u"insert into PADRAO_DUE (COD_PADRAO_DUE, CLIENTE, REFERENCIA, MOEDA, PAIS_DESTINO, TIPO_DECLARACAO, "
        "UNIDADE_DESPACHO_ALFANDEGADO) values (2, 1, 'Cliente 1', 220, 'US', 'DECL', 'Sim')"_s);
    sql(u"insert into PADRAO_DUE (COD_PADRAO_DUE, CLIENTE, REFERENCIA, MOEDA) values (5, 1, 'Segundo', 978)"_s);
    sql(u"insert into PADRAO_DUE (COD_PADRAO_DUE, CLIENTE, REFERENCIA, FORMA_EXPORTACAO, ENQUADRAMENTO_2) "
        "values (1, 0, 'Geral', '1001', '80000')"_s);

    ASSERT_TRUE(c->carregar(u"EXP-0012/21"_s));
    prompts.mensagem(u"Existe um registro no \"Padrão DU-E\". Deseja importar os dados?"_s, BotaoSim);
    c->inserirDue();
    CachedView &due = c->due();
    EXPECT_EQ(due.state(), State::Editing);
    // Template 2 also carries item defaults, and those start one capa-item row that is written at
    // once.
    EXPECT_EQ(due.value(u"MOEDA"_s).toInt(), 220) << "the first of the client's templates";
    EXPECT_EQ(due.text(u"UNIDADE_DESPACHO_ALFANDEGADO"_s), u"Sim"_s);
    // FORMA_EXPORTACAO is set only in client 0's template, and it is not taken when client 1 has
    // templates.
    EXPECT_TRUE(due.isNull(u"FORMA_EXPORTACAO"_s));
    ASSERT_EQ(c->capaItem().recordCount(), 1);
    EXPECT_EQ(valor(u"select count(*) from PROCESSO_DUE_CAPA_ITEM where COD_PROCESSO = 1"_s).toInt(), 1);
    // The capa-item row receives only the destination country from the template; its other default
    // columns stay null.
    EXPECT_EQ(valor(u"select PAIS_DESTINO || '|' || coalesce(TIPO_DECLARACAO, '-') || '|' || "
                    "coalesce(ENQUADRAMENTO_1, '-') || '|' || coalesce(CONDICAO_VENDA, '-') || '|' || "
                    "coalesce(COMISSAO_AGENTE_PERCENTUAL, '-') || '|' || coalesce(PRIORIDADE_CARGA, '-') "
                    "from PROCESSO_DUE_CAPA_ITEM"_s)
                  .toString(),
              u"US|-|-|-|-|-"_s);
    // The DU-E row is already in the database with the template's currency.
    EXPECT_EQ(valor(u"select MOEDA from PROCESSO_DUE where COD_PROCESSO = 1"_s).toInt(), 220);

    // A second insert edits the DU-E there is and creates nothing.
    due.cancel();
    // With a DU-E already present, inserting only puts the existing one in edit mode.
    c->inserirDue();
    EXPECT_EQ(due.state(), State::Editing);
    EXPECT_EQ(due.recordCount(), 1);
    due.cancel();
    EXPECT_EQ(valor(u"select count(*) from PROCESSO_DUE"_s).toInt(), 1);

    // A client without templates gets client 0's; that one has no item
    // defaults that start a capa-item row (the second enquadramento is not one).
    ASSERT_TRUE(c->carregar(u"ABC"_s));
    prompts.mensagem(u"Deseja importar os dados?"_s, BotaoSim);
    c->inserirDue();
    EXPECT_EQ(due.text(u"FORMA_EXPORTACAO"_s), u"1001"_s);
    EXPECT_EQ(c->capaItem().recordCount(), 0);
    due.post();

    // "Não" leaves the new DU-E empty, being inserted.
    ASSERT_TRUE(c->carregar(u"EXP-12345/21"_s));
    // Answering No leaves the new DU-E inserting, with every column empty.
    prompts.mensagem(u"Deseja importar os dados?"_s, BotaoNao);
    c->inserirDue();
    EXPECT_EQ(due.state(), State::Inserting);
    EXPECT_TRUE(due.isNull(u"MOEDA"_s));
}

TEST_F(Controlador, NewItemTakesTheCapaItemDefaults)
{
    // The DU-E exists but has no capa-item row.
    sql(u"insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE) values (1, 1)"_s);
    ASSERT_TRUE(c->carregar(u"EXP-0012/21"_s));

    // Without a capa-item row: Yes goes to "Capa - Itens", No makes an empty item.
    QSignalSpy aba(c.get(), &ControladorDue::mostrarAba);
    // Yes leaves the item grid browsing and asks the window once to show the Capa - Itens page.
    prompts.mensagem(u"Não existe uma capa padrão para os itens, deseja cadastrar agora?"_s, BotaoSim);
    c->inserirItem();
    EXPECT_EQ(c->item().state(), State::Browsing);
    ASSERT_EQ(aba.count(), 1);
    EXPECT_EQ(aba.at(0).at(0).value<ControladorDue::Aba>(), ControladorDue::Aba::CapaItens);
    // No starts an empty item.
    prompts.mensagem(u"Não existe uma capa padrão"_s, BotaoNao);
    c->inserirItem();
    EXPECT_EQ(c->item().state(), State::Inserting);
    c->item().cancel();

    CachedView &ci = c->capaItem();
    // A capa-item with three defaults; each one is copied into every new item.
    ci.append();
    ci.setValue(u"PAIS_DESTINO"_s, u"US"_s);
    ci.setValue(u"TIPO_DECLARACAO"_s, u"DECL"_s);
    ci.setValue(u"COMISSAO_AGENTE_PERCENTUAL"_s, 5.0);
    ci.post();
    c->inserirItem();
    CachedView &it = c->item();
    EXPECT_EQ(it.state(), State::Inserting);
    EXPECT_EQ(it.text(u"PAIS_DESTINO"_s), u"US"_s);
    EXPECT_EQ(it.text(u"TIPO_DECLARACAO"_s), u"DECL"_s);
    EXPECT_DOUBLE_EQ(it.value(u"COMISSAO_AGENTE_PERCENTUAL"_s).toDouble(), 5.0);
    // The capa-item's cargo-priority date is still null, so the new item's date is null as well.
    EXPECT_TRUE(it.isNull(u"PRIORIDADE_CARGA_DATA"_s));
    it.cancel();

    ci.edit();
    // Once the capa-item has a date, the next new item copies it.
    ci.setValue(u"PRIORIDADE_CARGA_DATA"_s, QDate(2024, 3, 20));
    ci.post();
    c->inserirItem();
    EXPECT_EQ(it.value(u"PRIORIDADE_CARGA_DATA"_s).toDate(), QDate(2024, 3, 20));
    it.post();

    // Double click on the cargo priority clears its three columns.
    c->limparPrioridadeCarga();
    EXPECT_EQ(ci.state(), State::Editing);
    EXPECT_TRUE(ci.isNull(u"PRIORIDADE_CARGA_DATA"_s));
}

TEST_F(Controlador, ReferencedNfTotalFollowsEveryChange)
{
    dueComItem();
    // The second item is current; the totals below are those of COD_DUE_ITEM 2.
    c->item().setCurrentIndex(1);
    auto total = [&] {
        return valor(u"select NFREF_TOTAL_QTDE from PROCESSO_DUE_ITEM where COD_PROCESSO = 1 and COD_DUE_ITEM = 2"_s)
            .toDouble();
    };
    // A 44-character key.
    const QString chave(44, u'3');
    // The quantity can come as a number or as text ("5"); both are added: 10 + 5 = 15. The total
    // is written to the database and shown in the item view.
    ASSERT_TRUE(c->salvarPainel(Painel::NfReferenciada, {{u"ITEM"_s, 1}, {u"CHAVE"_s, chave}, {u"QTDE_MED_ESTATISTICA"_s, 10.0}}));
    ASSERT_TRUE(c->salvarPainel(Painel::NfReferenciada, {{u"ITEM"_s, 2}, {u"CHAVE"_s, chave}, {u"QTDE_MED_ESTATISTICA"_s, u"5"_s}}));
    EXPECT_DOUBLE_EQ(total(), 15.0);
    EXPECT_DOUBLE_EQ(c->item().value(u"NFREF_TOTAL_QTDE"_s).toDouble(), 15.0);
    EXPECT_EQ(c->item().value(u"COD_DUE_ITEM"_s).toInt(), 2) << "still on the same item";

    CachedView &ref = c->visaoPainel(Painel::NfReferenciada);
    ref.first();
    // Returns the current row's values for the form and puts the panel row in edit mode.
    auto entradas = c->alterarPainel(Painel::NfReferenciada);
    ASSERT_TRUE(entradas);
    EXPECT_EQ(entradas->value(u"CHAVE"_s).toString(), chave);
    EXPECT_DOUBLE_EQ(entradas->value(u"QTDE_MED_ESTATISTICA"_s).toDouble(), 10.0);
    // "Alterar" alone changes nothing; the save writes the new quantity.
    EXPECT_DOUBLE_EQ(total(), 15.0);
    (*entradas)[u"QTDE_MED_ESTATISTICA"_s] = 7.0;
    // Saving the edited row replaces 10 with 7. There are still two rows, and the total is 7 + 5 =
    // 12.
    ASSERT_TRUE(c->salvarPainel(Painel::NfReferenciada, *entradas));
    EXPECT_EQ(ref.recordCount(), 2);
    EXPECT_DOUBLE_EQ(total(), 12.0);

    ref.last();
    // Refusing the confirmation deletes nothing and returns false.
    prompts.mensagem(u"Deseja excluir o registro da NF-Ref?"_s, BotaoNao);
    EXPECT_FALSE(c->excluirPainel(Painel::NfReferenciada));
    prompts.mensagem(u"Deseja excluir o registro da NF-Ref?"_s, BotaoSim);
    // Deleting the last row, the one with 5, leaves 7. The item view follows, and the process view
    // is left without pending changes.
    EXPECT_TRUE(c->excluirPainel(Painel::NfReferenciada));
    EXPECT_DOUBLE_EQ(total(), 7.0);
    EXPECT_DOUBLE_EQ(c->item().value(u"NFREF_TOTAL_QTDE"_s).toDouble(), 7.0);
    EXPECT_FALSE(dm->cdsProcesso->hasPendingChanges());

    // The other item is untouched; a batch (as the imports write) sums too.
    EXPECT_TRUE(valor(u"select NFREF_TOTAL_QTDE from PROCESSO_DUE_ITEM where COD_DUE_ITEM = 1"_s).isNull());
    // A batch append of 4 is summed when the batch ends: 7 + 4 = 11.
    ref.beginBatch();
    ref.append();
    ref.setValue(u"QTDE_MED_ESTATISTICA"_s, 4.0);
    ref.post();
    ref.endBatch();
    EXPECT_DOUBLE_EQ(total(), 11.0);

    // "Procurar" moves to the row holding the answer.
    ref.first();
    // The prompt is the column caption. The answer moves the grid to the row holding 4.
    prompts.digitar(u"Qtde Med Estatistica: "_s, u"4"_s);
    c->procurarNoPainel(Painel::NfReferenciada, u"QTDE_MED_ESTATISTICA"_s);
    EXPECT_DOUBLE_EQ(ref.value(u"QTDE_MED_ESTATISTICA"_s).toDouble(), 4.0);
    // Searching item 1 moves back to the first row, index 0.
    prompts.digitar(u"Item: "_s, u"1"_s);
    c->procurarNoPainel(Painel::NfReferenciada, u"ITEM"_s);
    EXPECT_EQ(ref.currentIndex(), 0);
}

TEST_F(Controlador, PanelsWriteCodesAndLoadCaptions)
{
    dueComItem();
    // The drawback kind is chosen by caption and stored as its code; the CNPJ
    // keeps only what the mask stores.
    ASSERT_TRUE(c->salvarPainel(Painel::Drawback, {{u"TIPO"_s, u"Suspensão Genérico"_s},
                                                   {u"CNPJ"_s, u"12.345.678/0001-95"_s},
                                                   {u"NCM"_s, u"09011110"_s},
                                                   {u"ATO_CONCESSORIO"_s, u"20240000001"_s},
                                                   {u"QUANTIDADE"_s, 3.0}}));
    // The caption "Suspensão Genérico" is stored as DSG, and the CNPJ loses its dots, slash and
    // dash.
    EXPECT_EQ(valor(u"select TIPO || '|' || CNPJ || '|' || NCM from PROCESSO_DUE_ITEM_DRAWBACK"_s).toString(),
              u"DSG|12345678000195|09011110"_s);
    // Changing the row maps the stored code back to its caption for the form.
    const auto drawback = c->alterarPainel(Painel::Drawback);
    ASSERT_TRUE(drawback);
    EXPECT_EQ(drawback->value(u"TIPO"_s).toString(), u"Suspensão Genérico"_s);
    EXPECT_EQ(drawback->value(u"NCM"_s).toString(), u"09011110"_s); // shown with its leading zero
    // An NCM typed without its zero gets it back; one that is no NCM is named.
    ASSERT_TRUE(c->salvarPainel(Painel::Drawback, {{u"NCM"_s, u"9011110"_s}}));
    EXPECT_EQ(valor(u"select NCM from PROCESSO_DUE_ITEM_DRAWBACK"_s).toString(), u"09011110"_s);
    // An entry that is not a valid NCM is named in a message, and the save returns false. The row
    // is then cancelled here by hand.
    ASSERT_TRUE(c->alterarPainel(Painel::Drawback));
    prompts.mensagem(u"\"0901x\" não é uma NCM válida"_s);
    EXPECT_FALSE(c->salvarPainel(Painel::Drawback, {{u"NCM"_s, u"0901x"_s}}));
    c->visaoPainel(Painel::Drawback).cancel();

    // Docs. Exp: "DDE" goes out and comes back as "DDE", the quantity as "0,00000" text.
    ASSERT_TRUE(c->salvarPainel(Painel::DocExportacao, {{u"TIPO"_s, u"DDE"_s}, {u"NUMERO"_s, u"2101234567"_s},
                                                 {u"QUANTIDADE"_s, 2.5}}));
    // The quantity is given back as text with a comma and five decimals.
    auto doc = c->alterarPainel(Painel::DocExportacao);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->value(u"TIPO"_s).toString(), u"DDE"_s);
    EXPECT_EQ(doc->value(u"QUANTIDADE"_s).toString(), u"2,50000"_s); // as the window shows numbers
    EXPECT_EQ(c->visaoPainel(Painel::DocExportacao).state(), State::Editing);
    ASSERT_TRUE(c->salvarPainel(Painel::DocExportacao, *doc));
    // The save edited the one row and added none. ITEM was never given, so it stays null.
    EXPECT_EQ(valor(u"select count(*) || '|' || max(TIPO) || '|' || max(QUANTIDADE) || '|' || coalesce(max(ITEM), '-') "
                    "from PROCESSO_DUE_ITEM_DOC_EXP"_s)
                  .toString(),
              u"1|DDE|2.500000000000000|-"_s);

    // A row the database refuses (an import document needs its kind) is
    // reported and stays being edited for the next save.
    prompts.mensagem(u"TIPO"_s);
    // The database refuses the row without TIPO. The message is shown, the save returns false and
    // the row stays inserting.
    EXPECT_FALSE(c->salvarPainel(Painel::DocImportacao, {{u"NUMERO"_s, u"24/0000001-0"_s}}));
    EXPECT_EQ(c->visaoPainel(Painel::DocImportacao).state(), State::Inserting);
    // The next save with TIPO succeeds, and only one row exists, so the refused attempt wrote
    // nothing.
    EXPECT_TRUE(c->salvarPainel(Painel::DocImportacao, {{u"TIPO"_s, u"DI"_s}, {u"NUMERO"_s, u"24/0000001-0"_s}}));
    EXPECT_EQ(valor(u"select count(*) from PROCESSO_DUE_ITEM_DOC_IMP"_s).toInt(), 1);

    // Nothing to change or delete in an empty grid.
    EXPECT_FALSE(c->alterarPainel(Painel::Lpco));
    EXPECT_FALSE(c->excluirPainel(Painel::Lpco));
    prompts.mensagem(u"Deseja excluir o registro do drawback?"_s, BotaoSim);
    EXPECT_TRUE(c->excluirPainel(Painel::Drawback));
    EXPECT_EQ(valor(u"select count(*) from PROCESSO_DUE_ITEM_DRAWBACK"_s).toInt(), 0);
}

// One table of look-up rules: every name it uses is a real table, column
// and view, and each button has a distinct name.
TEST_F(Controlador, LookUpRulesNameRealTablesColumnsAndViews)
{
    // Each rule must be found by its own name, and its table, columns, source view and target
    // column must exist in the schema and in the views.
    QSet<QString> nomes;
    for (const RegraBusca &r : regrasBusca()) {
        EXPECT_FALSE(nomes.contains(r.nome)) << r.nome.toStdString();
        nomes.insert(r.nome);
        const schema::TabelaDef *t = schema::buscarTabela(r.tabela.toUpper());
        ASSERT_TRUE(t) << r.nome.toStdString();
        for (const QString &col : r.colunas.split(u','))
            EXPECT_TRUE(schema::existeColuna(t->nome, col.trimmed().toUpper())) << r.nome.toStdString();
        CachedView *v = dm->visao(r.visao);
        ASSERT_TRUE(v) << r.nome.toStdString();
        EXPECT_EQ(v->table(), t->nome) << r.nome.toStdString();
        EXPECT_GE(v->fieldIndex(r.origem), 0) << r.nome.toStdString();
        // AlvoBusca picks the view the chosen value is written to: the DU-E, the capa-item or the
        // item.
        CachedView &alvo = r.alvo == AlvoBusca::Due ? c->due() : r.alvo == AlvoBusca::CapaItem ? c->capaItem() : c->item();
        EXPECT_GE(alvo.fieldIndex(r.destino), 0) << r.nome.toStdString();
        EXPECT_EQ(regraBusca(r.nome), &r);
    }
    EXPECT_EQ(nomes.size(), 27); // 14 on the header, 6 on the capa-item, 7 on the item
    // An unknown name gives nullptr.
    EXPECT_EQ(regraBusca(u"nada"_s), nullptr);
}

TEST_F(Controlador, LookUpsFillTheirTargetOnlyWhileEditing)
{
    dueComItem();
    CachedView &due = c->due();
    // Browsing: no search at all.
    EXPECT_FALSE(c->podeBuscar(*regraBusca(u"btnDeclarante"_s)));
    EXPECT_FALSE(c->buscar(u"btnDeclarante"_s));
    EXPECT_TRUE(pedidos.isEmpty());

    due.edit();
    // The answer is the exportador's code, and it is stored in DECLARANTE.
    respostas << u"5"_s;
    EXPECT_TRUE(c->buscar(u"btnDeclarante"_s));
    EXPECT_EQ(pedidos.last().de, u"exportador"_s);
    EXPECT_EQ(pedidos.last().resultado, u"CODIGO_EXPORTADOR"_s);
    EXPECT_EQ(due.value(u"DECLARANTE"_s).toInt(), 5);

    // The remarks grow with each text chosen; the rectification reason is replaced.
    respostas << u"1"_s << u"2"_s << u"1"_s << u"2"_s;
    EXPECT_TRUE(c->buscar(u"btnObservacoesGerais"_s));
    EXPECT_TRUE(c->buscar(u"btnObservacoesGerais"_s));
    EXPECT_EQ(due.text(u"OBSERVACOES_GERAIS"_s), u"ABCDEF"_s);
    EXPECT_TRUE(c->buscar(u"btnMotivo"_s));
    EXPECT_TRUE(c->buscar(u"btnMotivo"_s));
    EXPECT_EQ(due.text(u"MOTIVO"_s), u"DEF"_s);
    // Nothing chosen, or a key no longer there: nothing changes.
    respostas << QString() << u"999"_s;
    EXPECT_FALSE(c->buscar(u"btnMotivo"_s));
    EXPECT_FALSE(c->buscar(u"btnMotivo"_s));
    EXPECT_EQ(due.text(u"MOTIVO"_s), u"DEF"_s);
    due.post();

    // The destination country is stored by its two letters.
    CachedView &it = c->item();
    it.edit();
    // Country code 249 is stored as its two letters. The search shows description, letters and
    // code, in that order.
    respostas << u"249"_s;
    EXPECT_TRUE(c->buscar(u"btnItemPaisDestino"_s));
    EXPECT_EQ(pedidos.last().colunas, u"descricao, sigla, codigo"_s);
    EXPECT_EQ(it.text(u"PAIS_DESTINO"_s), u"US"_s);
    it.post();
    // Posting the item writes the letters through to the database.
    EXPECT_EQ(valor(u"select PAIS_DESTINO from PROCESSO_DUE_ITEM where COD_DUE_ITEM = 1"_s).toString(), u"US"_s);
}

TEST_F(Controlador, BondedAreaSwitchesAndRecintos)
{
    dueComItem();
    CachedView &due = c->due();
    QSignalSpy alterados(c.get(), &ControladorDue::recintosAlterados);

    // The recinto list holds the dispatch unit's recintos first, then the
    // others; a unit with none linked (here: no shipment unit yet) lists
    // every recinto.
    auto codigos = [](const QList<QPair<QString, QString>> &lista) {
        QStringList r;
        for (const auto &par : lista)
            r << par.first;
        return r;
    };
    // The dispatch list starts with unit 0817600's two recintos and then the other one. The
    // shipment list has no unit yet, so it holds all three recintos.
    EXPECT_EQ(codigos(c->recintos(true)), (QStringList{u"8931301"_s, u"8931302"_s, u"9911101"_s}));
    EXPECT_EQ(codigos(c->recintos(false)).size(), 3);

    // "Não" while not editing: the controls go off and nothing is asked.
    sql(u"update PROCESSO_DUE set UNIDADE_DESPACHO_ALFANDEGADO = 'Não', UNIDADE_DESPACHO_RECINTO = '8931301'"_s);
    ASSERT_TRUE(c->carregar(u"EXP-0012/21"_s));
    // Outside edit mode: the dispatch recinto is disabled, the shipment one stays enabled, the
    // stored recinto is kept and recintosAlterados fires once.
    c->despachoAlfandegadoAlterado();
    EXPECT_FALSE(c->recintoDespachoHabilitado());
    EXPECT_TRUE(c->recintoEmbarqueHabilitado());
    EXPECT_EQ(due.text(u"UNIDADE_DESPACHO_RECINTO"_s), u"8931301"_s);
    EXPECT_EQ(alterados.count(), 1);

    // While editing, the place outside the bonded area is asked, each box
    // showing what is there.
    due.edit();
    due.setValue(u"UNIDADE_DESPACHO_CNPJ"_s, u"antigo"_s);
    // The answers are scripted per prompt, in the order the boxes appear, and the Longitude box is
    // cancelled.
    prompts.digitar(u"CPF/CNPJ: "_s, u"11222333000181"_s)
        .digitar(u"Latitude: "_s, u"-23.9"_s)
        .cancelarEntrada(u"Longitude: "_s)
        .digitar(u"Endereço: "_s, u"Rua A"_s)
        .digitar(u"Domiciliar: "_s, u"Sim"_s);
    // The dispatch recinto is cleared and its look-up refused, while the shipment look-up still
    // works. The typed CNPJ replaces "antigo".
    c->despachoAlfandegadoAlterado();
    EXPECT_TRUE(due.isNull(u"UNIDADE_DESPACHO_RECINTO"_s));
    EXPECT_FALSE(c->podeBuscar(*regraBusca(u"btnRecintoDespacho"_s)));
    EXPECT_TRUE(c->podeBuscar(*regraBusca(u"btnRecintoEmbarque"_s)));
    EXPECT_EQ(due.text(u"UNIDADE_DESPACHO_CNPJ"_s), u"11222333000181"_s);
    EXPECT_TRUE(due.isNull(u"UNIDADE_DESPACHO_LONGITUDE"_s)) << "a cancelled box keeps the value";
    EXPECT_EQ(due.text(u"UNIDADE_DESPACHO_DOMICILIAR"_s), u"Sim"_s);

    // Switching dispatch back to Sim enables the recinto again and clears the fields of the place
    // outside the bonded area.
    due.setValue(u"UNIDADE_DESPACHO_ALFANDEGADO"_s, u"Sim"_s);
    c->despachoAlfandegadoAlterado();
    EXPECT_TRUE(c->recintoDespachoHabilitado());
    EXPECT_TRUE(due.isNull(u"UNIDADE_DESPACHO_CNPJ"_s));
    EXPECT_TRUE(due.isNull(u"UNIDADE_DESPACHO_ENDERECO"_s));

    // For shipment, No asks only the address reference, and Sim clears it again.
    due.setValue(u"UNIDADE_EMBARQUE_ALFANDEGADO"_s, u"Não"_s);
    prompts.digitar(u"Ref. Endereço: "_s, u"Cais 3"_s);
    c->embarqueAlfandegadoAlterado();
    EXPECT_FALSE(c->recintoEmbarqueHabilitado());
    EXPECT_EQ(due.text(u"UNIDADE_EMBARQUE_REF_ENDERECO"_s), u"Cais 3"_s);
    due.setValue(u"UNIDADE_EMBARQUE_ALFANDEGADO"_s, u"Sim"_s);
    c->embarqueAlfandegadoAlterado();
    EXPECT_TRUE(due.isNull(u"UNIDADE_EMBARQUE_REF_ENDERECO"_s));
}

TEST_F(Controlador, NcmAndAttributes)
{
    dueComItem();
    CachedView &it = c->item();
    // Leaving the NCM field only looks up while the DU-E and the item are edited.
    it.edit();
    // Leaving the NCM field copies TB_NCM row 77's code and its unit of measure, 10, into the
    // item.
    it.setValue(u"NFE_NCM"_s, u"09011110"_s);
    c->ncmSaiu();
    EXPECT_EQ(it.value(u"NFE_NCM_CODIGO"_s).toInt(), 77);
    EXPECT_EQ(it.value(u"NCM_UNIDADE_MEDIDA"_s).toInt(), 10);
    it.post();

    // The attribute search is restricted to the item's NCM by a bound value.
    respostas << u"31"_s;
    c->incluirAtributo();
    ASSERT_FALSE(pedidos.isEmpty());
    EXPECT_EQ(pedidos.last().de.toUpper(), u"TB_NCM_ATRIBUTO"_s);
    ASSERT_EQ(pedidos.last().igual.size(), 1);
    EXPECT_EQ(pedidos.last().igual.at(0).first, u"NCM"_s);
    EXPECT_EQ(pedidos.last().igual.at(0).second.toString(), u"09011110"_s);
    CachedView &atr = *visoesDue(*dm).cdsProcesso_DUE_Item_Atributo;
    ASSERT_EQ(atr.recordCount(), 1);
    EXPECT_EQ(atr.text(u"COD_ATT"_s), u"ATT_1"_s);
    EXPECT_EQ(atr.text(u"ATRIBUTO"_s), u"01"_s);
    EXPECT_EQ(atr.value(u"COD_ATRIBUTO"_s).toInt(), 31);

    // An attribute without a value asks for it; "Não" changes the current row.
    respostas << u"32"_s;
    prompts.mensagem(u"Deseja incluir um novo atributo no item?"_s, BotaoNao).digitar(u"Safra"_s, u"2024"_s);
    c->incluirAtributo();
    ASSERT_EQ(atr.recordCount(), 1);
    EXPECT_EQ(atr.text(u"COD_ATT"_s), u"ATT_2"_s);
    EXPECT_EQ(atr.text(u"ATRIBUTO"_s), u"2024"_s);

    // Changing asks for the new text and writes it to the database. Deleting needs no scripted box
    // here and removes the row.
    prompts.digitar(u"Digite a descrição do atributo:"_s, u"2025"_s);
    c->alterarAtributo();
    EXPECT_EQ(valor(u"select ATRIBUTO from PROCESSO_DUE_ITEM_ATRIBUTO"_s).toString(), u"2025"_s);
    c->excluirAtributo();
    EXPECT_EQ(valor(u"select count(*) from PROCESSO_DUE_ITEM_ATRIBUTO"_s).toInt(), 0);

    // Going to an item by its number.
    EXPECT_EQ(it.state(), State::Browsing);
    // The typed number moves the grid to item 2.
    prompts.digitar(u"Informe o item:"_s, u"2"_s);
    c->irParaItem();
    EXPECT_EQ(it.value(u"COD_DUE_ITEM"_s).toInt(), 2);
}

TEST_F(Controlador, NfePortalAddressNeedsA44DigitKey)
{
    dueComItem();
    CachedView &it = c->item();
    // A 44-digit key.
    const QString chave = u"35240311222333000181550010000012341000012345"_s;
    it.edit();
    it.setValue(u"CHAVE_NFE"_s, chave);
    it.post();
    // The address uses https, the recaptcha query page, the key as nfe and a complete query type.
    const auto url = c->enderecoConsultaNFe();
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), u"https"_s);
    EXPECT_EQ(url->path(), u"/portal/consultaRecaptcha.aspx"_s);
    EXPECT_EQ(QUrlQuery(*url).queryItemValue(u"nfe"_s), chave);
    EXPECT_EQ(QUrlQuery(*url).queryItemValue(u"tipoConsulta"_s), u"completa"_s);

    // A portal given with http is not kept as given; the stored address starts with https.
    c->definirPortalNFe(u"http://inseguro.example"_s);
    EXPECT_EQ(c->portalNFe().left(8), u"https://"_s);

    it.edit();
    // 43 digits plus "&" is not 44 digits. The message is shown and no address is returned.
    it.setValue(u"CHAVE_NFE"_s, chave.left(43) + u"&"_s);
    prompts.mensagem(u"44 dígitos"_s);
    EXPECT_FALSE(c->enderecoConsultaNFe());
}

// Two workstations add referenced rows to one item: the total is that of
// the rows in the database, and neither finds the item changed by the other.
TEST(ControladorEstacoes, ReferencedNfTotalCountsTheOtherWorkstationsRows)
{
    // Needs a shared server database and is skipped when none is configured.
    auto banco = fixtures::ServerDatabase::create();
    if (!banco)
        GTEST_SKIP() << "no Firebird server for the tests (VESTRA_TEST_FB_SERVER)";
    FixedClock relogio{kHoje};
    // Two TDMs on the same database stand for the two workstations.
    TDM a(banco->params(), relogio);
    TDM b(banco->params(), relogio);
    a.conexao().executeDirect(u"insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP-1')"_s);
    a.conexao().executeDirect(u"insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE) values (1, 1)"_s);
    a.conexao().executeDirect(
        u"insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM) values (1, 1, 1)"_s);
    fixtures::ScriptedPrompts prompts;
    // No look-ups are made here, so every search answers "nothing chosen".
    auto nada = [](const PedidoPesquisa &) { return QString(); };
    ControladorDue ca(a, prompts, nada);
    ControladorDue cb(b, prompts, nada);
    ASSERT_TRUE(ca.carregar(u"EXP-1"_s));
    ASSERT_TRUE(cb.carregar(u"EXP-1"_s));
    const QString chave(44, u'3');
    // A saves 10 and B saves 5. B's item then shows 15, counting A's row, and the database holds
    // the same 15.
    ASSERT_TRUE(ca.salvarPainel(Painel::NfReferenciada, {{u"CHAVE"_s, chave}, {u"QTDE_MED_ESTATISTICA"_s, 10.0}}));
    relogio.set(kHoje.addSecs(1));
    ASSERT_TRUE(cb.salvarPainel(Painel::NfReferenciada, {{u"CHAVE"_s, chave}, {u"QTDE_MED_ESTATISTICA"_s, 5.0}}));
    EXPECT_FALSE(b.cdsProcesso->hasPendingChanges());
    EXPECT_DOUBLE_EQ(cb.item().value(u"NFREF_TOTAL_QTDE"_s).toDouble(), 15.0);
    EXPECT_EQ(a.conexao().queryValue(u"select NFREF_TOTAL_QTDE from PROCESSO_DUE_ITEM"_s).toDouble(), 15.0);
    // The first workstation goes on editing the item it holds.
    ca.item().edit();
    ca.item().setValue(u"PRODUTO"_s, u"P1"_s);
    EXPECT_NO_THROW(ca.item().post());
    EXPECT_FALSE(a.cdsProcesso->hasPendingChanges());
}

TEST_F(Controlador, TypedRecintoAndEnquadramentoCodesAreCheckedAgainstTheirTables)
{
    // The refresh makes the cached enquadramento view hold the code just inserted.
    sql(u"insert into TB_ENQUADRAMENTO (CODIGO, DESCRICAO) values ('80000', 'Exportação normal')"_s);
    dm->cdsEnquadramento->refresh();
    dueComItem();
    CachedView &due = c->due();
    due.edit();
    // A recinto code missing from TB_RECINTO is refused on post. The error message names the field
    // and the code.
    due.setValue(u"UNIDADE_DESPACHO_RECINTO"_s, u"8931399"_s);
    try {
        due.post();
        FAIL() << "recinto desconhecido gravado";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.message(), u"Recinto de despacho: o código 8931399 não está cadastrado na tabela de recintos."_s);
    }
    due.setValue(u"UNIDADE_DESPACHO_RECINTO"_s, u"8931301"_s);
    due.post();

    CachedView &it = c->item();
    it.edit();
    // Only the second, unknown enquadramento is reported; the first one is valid.
    it.setValue(u"ENQUADRAMENTO_1"_s, u"80000"_s);
    it.setValue(u"ENQUADRAMENTO_2"_s, u"99999"_s);
    try {
        it.post();
        FAIL() << "enquadramento desconhecido gravado";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.message(), u"Enquadramento 2: o código 99999 não está cadastrado na tabela de enquadramentos."_s);
    }
    // A null enquadramento passes the check.
    it.setValue(u"ENQUADRAMENTO_2"_s, QVariant());
    it.post();
    // Applying the updates writes both posts. The result joins recinto 8931301 with enquadramento
    // 80000.
    dm->cdsProcesso->applyUpdates();
    EXPECT_EQ(valor(u"select UNIDADE_DESPACHO_RECINTO || ENQUADRAMENTO_1 from PROCESSO_DUE_ITEM i join PROCESSO_DUE d "
                    "on d.COD_PROCESSO = i.COD_PROCESSO where i.COD_DUE_ITEM = 1"_s)
                  .toString(),
              u"893130180000"_s);
}

// Each sub-record is described once; its columns are those of its view.
TEST_F(Controlador, EverySubRecordDescriptionNamesColumnsOfItsView)
{
    // Each sub-record must list fields, and every field and grid column must exist in its view.
    for (const due::SubRegistroDue tipo : due::subRegistrosDue()) {
        const due::SubRegistroDef &d = due::subRegistroDue(tipo);
        CachedView *v = due::visaoSubRegistro(*dm, tipo);
        // Justificativa has no view of its own, so its columns are checked against the item view.
        // The last check makes it the only such case.
        const CachedView &alvo = v ? *v : *visoesDue(*dm).cdsProcesso_DUE_Item;
        EXPECT_FALSE(d.campos.isEmpty()) << d.titulo.toStdString();
        for (const due::CampoSubRegistro &c : d.campos)
            EXPECT_GE(alvo.fieldIndex(c.coluna), 0) << d.titulo.toStdString() << " " << c.coluna.toStdString();
        for (const auto &[coluna, legenda] : d.grade)
            EXPECT_GE(alvo.fieldIndex(coluna), 0) << d.titulo.toStdString() << " " << coluna.toStdString();
        EXPECT_EQ(v == nullptr, tipo == due::SubRegistroDue::Justificativa);
    }
}
