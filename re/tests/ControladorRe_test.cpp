// The RE window's rules without the window: the process and its covers,
// the enquadramento entries, look-ups, item fields and bulk commands, the
// addition page's commands and sub-grids, and the RE extract program.

#include "re/core/ControladorRe.h"

#include "app/core/TDM.h"
#include "platform/db/CachedView.h"
#include "re/core/VisoesRe.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::re;
using db::CachedView;
using State = CachedView::State;
using namespace Qt::StringLiterals;

namespace {

// The shared instant feeds both the fixed clock and the date and stamp expectations.
const QDateTime kAgora(QDate(2026, 3, 5), QTime(14, 7, 9));

// The fixture seeds configuration, clients, exporters, an importer, four processes, cover
// templates, NCM rows, units of measure and a text, then builds the controller with a scripted
// search and a temporary folder for the extract program.
class ControladorReTest : public ::testing::Test {
protected:
    fixtures::TempDatabase base;
    fixtures::ScriptedPrompts prompts;
    FixedClock relogio{kAgora};
    QTemporaryDir pasta;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<ControladorRe> c;
    QList<PedidoPesquisa> pedidos; // every search asked for
    QStringList respostas;         // what the searches return, in turn

    void SetUp() override
    {
        db::Connection k;
        k.open(base.params());
        // Process 1 has no cover, process 2 has one, process 3 has none, and process 4 has three.
        // Client 1 has a CNPJ and one template; client 2 has no CNPJ and two templates. NCM
        // 09011110 appears with highlight 00 and with highlight 01.
        const char *const comandos[] = {
            "insert into CONFIGURACOES (NR_SERIE, PROCESSO_MASCARA) values (1, 'EX%SEQ%/%ANO%')",
            "insert into CLIENTES (CODIGO, NOME_RES, CNPJ) values (1, 'Cafe', '11222333000181')",
            "insert into CLIENTES (CODIGO, NOME_RES) values (2, 'Dois padroes')",
            "insert into EXPORTADOR (CODIGO_EXPORTADOR, NOME, NOME_RESUMIDO, CNPJ, TIPO_PESSOA) "
            "values (5, 'Cafe Exportadora Ltda', 'Cafe', '11222333000181', 'J')",
            "insert into EXPORTADOR (CODIGO_EXPORTADOR, NOME, NOME_RESUMIDO, CPF, TIPO_PESSOA) "
            "values (6, 'Maria Produtora', 'Maria', '52998224725', 'F')",
            "insert into IMPORTADOR (CODIGO_IMPORTADOR, NOME, NOME_RESUMIDO, ENDERECO, COD_PAIS, NOME_PAIS) "
            "values (7, 'Coffee Inc', 'Coffee', '1 Main St', '249', 'Estados Unidos')",
            "insert into PROCESSO (COD_PROCESSO, REFERENCIA, CLIENTE) values (1, 'EX0012/26', 1)",
            "insert into PROCESSO (COD_PROCESSO, REFERENCIA, CLIENTE) values (2, 'ABCDEFGHIJ', 1)",
            "insert into PROCESSO (COD_PROCESSO, REFERENCIA, CLIENTE) values (3, 'EX12345/26', 2)",
            "insert into PROCESSO (COD_PROCESSO, REFERENCIA, CLIENTE) values (4, 'AB12', 1)",
            "insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, REFERENCIA, NUM_RE, NUM_LOTE, EXP_EXPORTADOR, "
            "ENQ_ENQUADRAMENTO_1, ENQ_NUM_RV) values (2, 1, 'ABCDEFGH-001', '260001234001', 'L1', 'Cafe', '81301', 'RV9')",
            "insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, REFERENCIA) values (4, 1, 'AB12-001')",
            "insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, REFERENCIA) values (4, 2, 'AB12-002')",
            "insert into PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, REFERENCIA) values (4, 3, 'AB12-003')",
            "insert into PADRAO_RE_CAPA (COD_PADRAO_RE_CAPA, CLIENTE, REFERENCIA, EXP_EXPORTADOR, PAIS_COD, OBS_EXP) "
            "values (1, 1, 'CAFE', 'Do padrao', '249', 'Sacas de 60 kg')",
            "insert into PADRAO_RE_CAPA (COD_PADRAO_RE_CAPA, CLIENTE, REFERENCIA, PAIS_COD) values (2, 2, 'A', '105')",
            "insert into PADRAO_RE_CAPA (COD_PADRAO_RE_CAPA, CLIENTE, REFERENCIA, PAIS_COD) values (3, 2, 'B', '158')",
            "insert into TB_NCM (CODIGO, NCM, NCM_DESTAQUE, DESCRICAO, UNIDADE_MEDIDA) "
            "values (77, '09011110', '00', 'Cafe', 10)",
            "insert into TB_NCM (CODIGO, NCM, NCM_DESTAQUE, DESCRICAO, UNIDADE_MEDIDA) "
            "values (78, '09011110', '01', 'Cafe especial', 11)",
            "insert into TB_UNIDADE_MEDIDA (CODIGO, DESCRICAO, CONVERSAO, OPERACAO, BASE, FATOR) "
            "values (901, 'Tonelada', 'Sim', 1, 1, 1000)",
            "insert into TB_UNIDADE_MEDIDA (CODIGO, DESCRICAO, CONVERSAO, OPERACAO, BASE, FATOR) "
            "values (902, 'Duzia', 'Sim', 0, 0, 12)",
            "insert into TB_UNIDADE_MEDIDA (CODIGO, DESCRICAO, CONVERSAO, OPERACAO, BASE, FATOR) "
            "values (903, 'Caixa', 'Não', 0, 0, 12)",
            "insert into TB_TEXTO (COD_TEXTO, REFERENCIA, DESCRICAO) values (1, 'A', ' e mais')",
        };
        for (const char *s : comandos)
            k.executeDirect(QString::fromUtf8(s));
        // The seeding connection is closed before TDM opens the same database.
        k.close();
        dm = std::make_unique<TDM>(base.params(), relogio);
        dm->abrirVisoesIniciais();
        // Every search request is recorded in pedidos. The answer is the next queued respostas
        // entry, or an empty string once the queue is used up, which the tests treat as a search
        // closed without a choice.
        c = std::make_unique<ControladorRe>(
            *dm, prompts,
            [this](const PedidoPesquisa &p) {
                pedidos << p;
                return respostas.isEmpty() ? QString() : respostas.takeFirst();
            },
            pasta.path());
    }

    // Both helpers run on TDM's own connection, so they see what the controller has saved.
    void sql(const QString &texto, const QVariantList &params = {}) { dm->conexao().executeDirect(texto, params); }
    QVariant valor(const QString &texto, const QVariantList &params = {})
    {
        return dm->conexao().queryValue(texto, params);
    }
    // Process 2 ("ABCDEFGHIJ") loaded with `n` items of its cover, item i
    // in addition (i % 3) + 1.
    void comItens(int n)
    {
        {
            // All rows go in under one transaction. SEPARA_ADICAO starts as 'X' so the bulk
            // commands have a value to change; for i = 4 the row gets addition 2, CV 400 and LE
            // 360.
            db::Transaction tx(dm->conexao());
            db::Statement st(tx, u"insert into PROCESSO_CAPA_ITEM (COD_PROCESSO, COD_CAPA, COD_ITEM, ADICAO, "
                                 u"PT_VALOR_CV, PT_VALOR_LE, SEPARA_ADICAO) values (2, 1, ?, ?, ?, ?, 'X')"_s);
            for (int i = 1; i <= n; ++i) {
                st.bindAll({i, (i % 3) + 1, 100.0 * i, 90.0 * i});
                st.execute();
            }
            tx.commit();
        }
        // carregar reloads process 2 so that the item view holds the rows inserted directly.
        ASSERT_TRUE(c->carregar(u"ABCDEFGHIJ"_s));
        ASSERT_EQ(c->item().recordCount(), n);
    }
    // Three additions of cover 1, plus one manufacturer with key 41 on addition 1, so the key and
    // cascade checks have an existing row to count from.
    void comAdicoes()
    {
        for (int i = 1; i <= 3; ++i)
            sql(u"insert into PROCESSO_CAPA_ADICAO (COD_PROCESSO, COD_CAPA, COD_ADICAO, OBS_EXP) values (2, 1, ?, ?)"_s,
                {i, u"obs %1"_s.arg(i)});
        sql(u"insert into PROCESSO_FABRICANTE (COD_PROCESSO, COD_CAPA, COD_ADICAO, COD_FABRICANTE, CNPJ) "
            u"values (2, 1, 1, 41, '11222333000181')"_s);
        ASSERT_TRUE(c->carregar(u"ABCDEFGHIJ"_s));
        ASSERT_EQ(c->adicao().recordCount(), 3);
    }
};

} // namespace

TEST_F(ControladorReTest, ReferenceMaskStatusAndCoverSearch)
{
    // The mask 'EX%SEQ%/%ANO%' applies to digits only: "12" is padded to four digits and "12345"
    // is kept whole, both with the clock's year 26. "AB12" is left as typed.
    const struct {
        const char *digitado, *esperado;
    } casos[] = {{"12", "EX0012/26"}, {"12345", "EX12345/26"}, {"AB12", "AB12"}};
    for (const auto &k : casos)
        EXPECT_EQ(c->expandirReferencia(QString::fromLatin1(k.digitado)), QString::fromLatin1(k.esperado));

    // The spy keeps each abasHabilitadas emission, so the last one shows whether the tabs are
    // currently enabled.
    QSignalSpy abas(c.get(), &ControladorRe::abasHabilitadas);
    ASSERT_TRUE(c->carregar(c->expandirReferencia(u"12"_s)));
    // Process 1 has no cover, hence a count of 0.
    EXPECT_EQ(c->textoStatus(), u"Há 0 RE\\s cadastradas."_s);
    EXPECT_TRUE(abas.last().at(0).toBool());
    EXPECT_TRUE(pedidos.isEmpty()) << "one cover or none: no cover search";

    // An unknown reference raises a warning titled "Atenção", disables the tabs and empties the
    // status text.
    prompts.mensagem(u"Processo não encontrado"_s);
    EXPECT_FALSE(c->carregar(u"NADA"_s));
    EXPECT_EQ(prompts.ultimoIcone(), Icone::Aviso);
    EXPECT_TRUE(prompts.vistos().last().startsWith(u"Atenção|"_s));
    EXPECT_FALSE(abas.last().at(0).toBool());
    EXPECT_TRUE(c->textoStatus().isEmpty());

    // Three covers: the cover search at once, by value, and only the chosen
    // cover stays visible.
    respostas << u"2"_s;
    ASSERT_TRUE(c->carregar(u"AB12"_s));
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].tabela(), u"processo_capa"_s);
    EXPECT_EQ(pedidos[0].resultado, u"cod_capa"_s);
    ASSERT_EQ(pedidos[0].igual.size(), 1);
    // The search is bounded by a single equality on process 4.
    EXPECT_EQ(pedidos[0].igual[0].second.toInt(), 4);
    EXPECT_EQ(c->capa().recordCount(), 1);
    EXPECT_EQ(c->capa().value(u"REFERENCIA"_s).toString(), u"AB12-002"_s);
    EXPECT_EQ(c->textoStatus(), u"Há 3 RE\\s cadastradas."_s) << "the count is of the process, not the filter";
}

// Process 2's only cover is on screen, so the new cover is cloned from it.
TEST_F(ControladorReTest, InsertingASecondCoverClonesTheOneOnScreen)
{
    ASSERT_TRUE(c->carregar(u"ABCDEFGHIJ"_s));
    c->inserirCapa();
    CachedView &capa = c->capa();
    EXPECT_EQ(capa.state(), State::Editing);
    EXPECT_EQ(capa.recordCount(), 1) << "filtered to the new cover";
    EXPECT_EQ(capa.value(u"COD_CAPA"_s).toInt(), 2);
    // The reference is the process reference cut to eight characters plus the three-digit cover
    // number: "ABCDEFGHIJ" becomes "ABCDEFGH-002".
    EXPECT_EQ(capa.text(u"REFERENCIA"_s), u"ABCDEFGH-002"_s);
    EXPECT_EQ(capa.value(u"DATA"_s).toDate(), kAgora.date());
    EXPECT_EQ(capa.text(u"EXP_EXPORTADOR"_s), u"Cafe"_s) << "cloned";
    // The RE number and the lot are not carried over to the clone.
    EXPECT_TRUE(capa.text(u"NUM_RE"_s).isEmpty());
    EXPECT_TRUE(capa.text(u"NUM_LOTE"_s).isEmpty());
    EXPECT_EQ(c->textoStatus(), u"Há 2 RE\\s cadastradas."_s);
    // The cloned enquadramento code gives the same enabled set as the source cover.
    EXPECT_EQ(c->enquadramentoHabilitado(AlvoRe::Capa), QSet<QString>{u"ENQ_NUM_RV"_s});
    EXPECT_EQ(valor(u"select REFERENCIA from PROCESSO_CAPA where COD_PROCESSO = 2 and COD_CAPA = 2"_s).toString(),
              u"ABCDEFGH-002"_s);
    // The stamp is the fixed clock written as year, month, day, hour, minute and second:
    // 20260305140709.
    EXPECT_EQ(valor(u"select ALTERACAO from PROCESSO_CAPA where COD_PROCESSO = 2 and COD_CAPA = 2"_s).toString(),
              u"20260305140709"_s);
}

// Process 1 has no cover, and its client 1 has exactly one template, which is applied without
// asking.
TEST_F(ControladorReTest, FirstCoverTakesTheTemplateAndTheClientsExporter)
{
    ASSERT_TRUE(c->carregar(u"EX0012/26"_s));
    c->inserirCapa();
    CachedView &capa = c->capa();
    EXPECT_EQ(capa.value(u"COD_CAPA"_s).toInt(), 1);
    // "EX0012/26" cut to eight characters gives "EX0012/2", and the cover number makes it
    // "EX0012/2-001".
    EXPECT_EQ(capa.text(u"REFERENCIA"_s), u"EX0012/2-001"_s);
    EXPECT_EQ(capa.text(u"PAIS_COD"_s), u"249"_s);
    EXPECT_EQ(capa.text(u"OBS_EXP"_s), u"Sacas de 60 kg"_s);
    EXPECT_EQ(capa.text(u"EXP_EXPORTADOR"_s), u"Do padrao"_s) << "the template's exporter is kept";
    c->salvarCapa();
    // After salvarCapa the template's observation is in the database, not only on screen.
    EXPECT_EQ(valor(u"select OBS_EXP from PROCESSO_CAPA where COD_PROCESSO = 1"_s).toString(), u"Sacas de 60 kg"_s);
}

TEST_F(ControladorReTest, TwoTemplatesAskAndNoChoiceLeavesTheDefaults)
{
    ASSERT_TRUE(c->carregar(u"EX12345/26"_s));
    // Client 2 has two templates, so the controller warns and then opens a search over
    // padrao_re_capa filtered by client 2.
    prompts.mensagem(u"Existe mais de um padrão para esse cliente. Escolha o padrão desejado!"_s);
    c->inserirCapa();
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].tabela(), u"padrao_re_capa"_s);
    EXPECT_EQ(pedidos[0].igual[0].second.toInt(), 2);
    CachedView &capa = c->capa();
    // With no answer queued, no template applies: the country stays empty and the weight option
    // defaults to "Não".
    EXPECT_TRUE(capa.text(u"PAIS_COD"_s).isEmpty());
    EXPECT_EQ(capa.text(u"PAGTOTAL_PESO_OPCAO"_s), u"Não"_s);
    EXPECT_TRUE(capa.text(u"EXP_EXPORTADOR"_s).isEmpty()) << "client 2 has no CNPJ";
    c->salvarCapa();

    // The second answer of the next process with two templates is taken.
    respostas << u"3"_s;
    sql(u"insert into PROCESSO (COD_PROCESSO, REFERENCIA, CLIENTE) values (5, 'Z5', 2)"_s);
    ASSERT_TRUE(c->carregar(u"Z5"_s));
    prompts.mensagem(u"Existe mais de um padrão"_s);
    c->inserirCapa();
    EXPECT_EQ(c->capa().text(u"PAIS_COD"_s), u"158"_s);
}

TEST_F(ControladorReTest, ExporterComesFromTheClientsCnpj)
{
    // With no template, the exporter is found by the client's CNPJ, 11222333000181, which matches
    // exporter 5.
    sql(u"delete from PADRAO_RE_CAPA"_s);
    ASSERT_TRUE(c->carregar(u"EX0012/26"_s));
    QSignalSpy tipo(c.get(), &ControladorRe::tipoExportadorAlterado);
    c->inserirCapa();
    EXPECT_EQ(c->capa().value(u"EXP_CODIGO_EXPORTADOR"_s).toInt(), 5);
    EXPECT_EQ(c->capa().text(u"EXP_EXPORTADOR"_s), u"Cafe Exportadora Ltda"_s);
    EXPECT_EQ(c->capa().text(u"EXP_CNPJ"_s), u"11222333000181"_s);
    EXPECT_FALSE(c->exportadorPessoaFisica());
    // Filling the exporter emits tipoExportadorAlterado at least once, so the window can switch
    // between CNPJ and CPF.
    EXPECT_GE(tipo.count(), 1);
}

TEST_F(ControladorReTest, CoverTotalsOnSave)
{
    ASSERT_TRUE(c->carregar(u"ABCDEFGHIJ"_s));
    // The expectations show total = with-cover + without-cover + surcharge and FOB = total −
    // freight − insurance. With +30: 1000 + 200 + 30 = 1230 and 1230 − 60 = 1170; with −30: 1170
    // and 1110.
    for (double acrescimo : {-30.0, 30.0}) {
        CachedView &capa = c->capa();
        capa.edit();
        capa.setValue(u"PAGTOTAL_COM_COB_CAMBIAL"_s, 1000.0);
        capa.setValue(u"PAGTOTAL_SEM_COB_CAMBIAL"_s, 200.0);
        capa.setValue(u"PAGTOTAL_FRETE_TOTAL"_s, 50.0);
        capa.setValue(u"PAGTOTAL_SEGURO_TOTAL"_s, 10.0);
        capa.setValue(u"PAGTOTAL_ACRESCIMO_TOTAL"_s, acrescimo);
        c->salvarCapa();
        EXPECT_EQ(capa.state(), State::Browsing);
        const double total = acrescimo < 0 ? 1170 : 1230;
        EXPECT_DOUBLE_EQ(
            valor(u"select PAGTOTAL_VALOR_TOTAL from PROCESSO_CAPA where COD_PROCESSO = 2 and COD_CAPA = 1"_s).toDouble(),
            total);
        EXPECT_DOUBLE_EQ(
            valor(u"select PAGTOTAL_VALOR_FOB from PROCESSO_CAPA where COD_PROCESSO = 2 and COD_CAPA = 1"_s).toDouble(),
            total - 60);
    }
}

// Items, additions and a manufacturer all hang on cover 1, so deleting it must cascade.
TEST_F(ControladorReTest, DeletingACoverAsksWithNoPreselected)
{
    comItens(2);
    comAdicoes();
    // Another cover of the process, inserted and on screen.
    c->inserirCapa();
    c->salvarCapa();
    ASSERT_EQ(c->capa().text(u"REFERENCIA"_s), u"ABCDEFGH-002"_s);

    // Answering No keeps both covers; the question names the reference of the cover on screen.
    prompts.mensagem(u"ATENÇÃO!!! deseja remover todo o cadastro dessa RE ('ABCDEFGH-002')?"_s, BotaoNao);
    EXPECT_FALSE(c->excluirCapa());
    EXPECT_EQ(valor(u"select count(*) from PROCESSO_CAPA where COD_PROCESSO = 2"_s).toInt(), 2);

    // Moving back to cover 1 changes which reference the question names.
    ASSERT_TRUE(c->capa().locate(u"COD_CAPA"_s, 1));
    prompts.mensagem(u"('ABCDEFGH-001')"_s, BotaoSim);
    EXPECT_TRUE(c->excluirCapa());
    // The status counts the covers left in the process.
    EXPECT_EQ(c->textoStatus(), u"Há 1 RE\\s cadastradas."_s);
    for (const char *tabela : {"PROCESSO_CAPA_ITEM", "PROCESSO_CAPA_ADICAO", "PROCESSO_FABRICANTE"})
        EXPECT_EQ(valor(u"select count(*) from %1 where COD_PROCESSO = 2 and COD_CAPA = 1"_s.arg(QString::fromLatin1(tabela)))
                      .toInt(),
                  0)
            << tabela;
}

// Cover 1 of process 2 is stored with code 81301 in slot 1 and RV number RV9.
TEST_F(ControladorReTest, EnquadramentoClearsWhatItDisables)
{
    ASSERT_TRUE(c->carregar(u"ABCDEFGHIJ"_s));
    CachedView &capa = c->capa();
    EXPECT_EQ(c->enquadramentoHabilitado(AlvoRe::Capa), QSet<QString>{u"ENQ_NUM_RV"_s});
    EXPECT_EQ(capa.text(u"ENQ_NUM_RV"_s), u"RV9"_s) << "opening changes no stored value";

    capa.edit();
    capa.setValue(u"ENQ_ENQUADRAMENTO_1"_s, u"80000"_s);
    capa.setValue(u"ENQ_ENQUADRAMENTO_3"_s, u"81301"_s);
    capa.setValue(u"ENQ_DSI"_s, u"123"_s);
    // codigoDigitado re-evaluates the enabled boxes after a code is typed. Here RV9 survives,
    // while the DSI box, which this combination disables, is cleared.
    c->codigoDigitado(u"ENQ_ENQUADRAMENTO_3"_s);
    EXPECT_EQ(capa.text(u"ENQ_NUM_RV"_s), u"RV9"_s);
    EXPECT_TRUE(capa.text(u"ENQ_DSI"_s).isEmpty());

    capa.setValue(u"ENQ_ENQUADRAMENTO_3"_s, u"99108"_s);
    c->codigoDigitado(u"ENQ_ENQUADRAMENTO_3"_s);
    // With 99108 replacing the code in slot 3, only DI_RI and DSI stay enabled.
    EXPECT_EQ(c->enquadramentoHabilitado(AlvoRe::Capa), (QSet<QString>{u"ENQ_DI_RI"_s, u"ENQ_DSI"_s}));
    EXPECT_TRUE(capa.text(u"ENQ_NUM_RV"_s).isEmpty()) << "removing 81301 clears the RV number";

    // The apportionment boxes: unchecking clears the total, the weight's
    // excepted.
    capa.setValue(u"PAGTOTAL_FRETE_TOTAL"_s, 50.0);
    capa.setValue(u"PAGTOTAL_PESO_TOTAL"_s, 7.0);
    // Each unchecked apportionment box clears its own total, except the weight box, whose total
    // keeps 7.
    c->opcaoRateioAlterada(u"PAGTOTAL_FRETE_OPCAO"_s, false);
    c->opcaoRateioAlterada(u"PAGTOTAL_PESO_OPCAO"_s, false);
    EXPECT_DOUBLE_EQ(capa.value(u"PAGTOTAL_FRETE_TOTAL"_s).toDouble(), 0);
    EXPECT_DOUBLE_EQ(capa.value(u"PAGTOTAL_PESO_TOTAL"_s).toDouble(), 7);
}

TEST_F(ControladorReTest, LookupsFillTheirColumns)
{
    ASSERT_TRUE(c->carregar(u"ABCDEFGHIJ"_s));
    // buscar returns false while the cover is only browsed, and no search is issued.
    EXPECT_FALSE(c->buscar(u"btnCapaImportador"_s)) << "only while the cover is edited";
    EXPECT_TRUE(pedidos.isEmpty());
    c->capa().edit();
    // Choosing importer 7 fills its code and copies the country code and name from the importer
    // row.
    respostas << u"7"_s;
    ASSERT_TRUE(c->buscar(u"btnCapaImportador"_s));
    // The search lists these columns in this order.
    EXPECT_EQ(pedidos.last().colunas, u"nome_resumido, endereco, nome_pais, codigo_importador"_s);
    EXPECT_EQ(c->capa().value(u"IMP_CODIGO_IMPORTADOR"_s).toInt(), 7);
    EXPECT_EQ(c->capa().text(u"IMP_PAIS_COD"_s), u"249"_s);
    EXPECT_EQ(c->capa().text(u"IMP_PAIS_NOME"_s), u"Estados Unidos"_s);

    // Exporter 6 is TIPO_PESSOA 'F', so its CPF is filled and exportadorPessoaFisica turns true.
    respostas << u"6"_s;
    ASSERT_TRUE(c->buscar(u"btnCapaExportador"_s));
    EXPECT_EQ(c->capa().text(u"EXP_CPF"_s), u"52998224725"_s);
    EXPECT_TRUE(c->exportadorPessoaFisica());

    // No answer is queued, so the search returns empty and buscar reports false.
    EXPECT_FALSE(c->buscar(u"btnCapaPais"_s)) << "a search closed without a choice changes nothing";
}

TEST_F(ControladorReTest, ItemNcmQuantityAndPost)
{
    comItens(1);
    CachedView &it = c->item();
    it.edit();
    it.setValue(u"NCM"_s, u"09011110"_s);
    // Leaving the NCM box looks it up in TB_NCM. The description and unit shown are those of the
    // 00 highlight row.
    c->ncmSaiu();
    EXPECT_EQ(it.text(u"NCM_DESCRICAO"_s), u"Cafe"_s);
    EXPECT_EQ(it.value(u"NCM_UNIDADE_MEDIDA"_s).toInt(), 10);
    it.setValue(u"NCM_DESTAQUE"_s, u"01"_s);
    // Leaving the highlight box looks up the NCM with that highlight: 01 gives row 78.
    c->destaqueSaiu();
    EXPECT_EQ(it.text(u"NCM_DESCRICAO"_s), u"Cafe especial"_s);
    prompts.mensagem(u"NCM Inválida !! Digite novamente."_s);
    // Highlight 02 has no row, and an unknown NCM fails the same way; each raises the invalid-NCM
    // message.
    it.setValue(u"NCM_DESTAQUE"_s, u"02"_s);
    c->destaqueSaiu();
    prompts.mensagem(u"NCM Inválida !! Digite novamente."_s);
    it.setValue(u"NCM"_s, u"99999999"_s);
    c->ncmSaiu();

    const struct {
        int unidade;
        double comercial, peso;
        QVariant esperado;
    } conversoes[] = {{901, 7, 2500, 2.5}, {902, 10, 0, 120.0}, {903, 10, 0, QVariant()}};
    for (const auto &k : conversoes) {
        // Each case starts from a null quantity, because a quantity already present is never
        // replaced.
        it.setValue(u"ME_QUANTIDADE"_s, QVariant());
        it.setValue(u"ME_COMERCIALIZACAO"_s, k.unidade);
        it.setValue(u"ME_COM_QUANTIDADE"_s, k.comercial);
        it.setValue(u"PL_QUANTIDADE"_s, k.peso);
        c->quantidadeEstatisticaEntrou();
        EXPECT_EQ(it.value(u"ME_QUANTIDADE"_s).isNull(), k.esperado.isNull()) << k.unidade;
        if (!k.esperado.isNull())
            EXPECT_DOUBLE_EQ(it.value(u"ME_QUANTIDADE"_s).toDouble(), k.esperado.toDouble()) << k.unidade;
    }
    it.setValue(u"ME_QUANTIDADE"_s, 3.0);
    it.setValue(u"ME_COMERCIALIZACAO"_s, 902);
    c->quantidadeEstatisticaEntrou();
    EXPECT_DOUBLE_EQ(it.value(u"ME_QUANTIDADE"_s).toDouble(), 3) << "a quantity already there stays";

    // Post: from the cover split when there is one, else the totals stay.
    it.setValue(u"PT_VALOR_COM_COBERTURA_CV"_s, 700.0);
    it.setValue(u"PT_VALOR_SEM_COBERTURA_CV"_s, 300.0);
    it.setValue(u"PT_VALOR_COM_COBERTURA_LE"_s, 650.0);
    it.setValue(u"PT_VALOR_SEM_COBERTURA_LE"_s, 280.0);
    c->salvarItem();
    EXPECT_DOUBLE_EQ(valor(u"select PT_VALOR_CV from PROCESSO_CAPA_ITEM where COD_PROCESSO = 2"_s).toDouble(), 1000);
    EXPECT_DOUBLE_EQ(valor(u"select PT_VALOR_LE from PROCESSO_CAPA_ITEM where COD_PROCESSO = 2"_s).toDouble(), 930);

    // A new item with no split keeps its typed total of 500.
    c->inserirItem();
    ASSERT_EQ(it.state(), State::Inserting);
    it.setValue(u"PT_VALOR_CV"_s, 500.0);
    c->salvarItem();
    EXPECT_DOUBLE_EQ(valor(u"select PT_VALOR_CV from PROCESSO_CAPA_ITEM where COD_PROCESSO = 2 and COD_ITEM = 2"_s)
                         .toDouble(),
                     500);
}

// Process 1 has no cover, so inserting an item is refused: the item view stays browsing and
// mostrarAba asks for the cover tab. Inserting an addition is refused the same way.
TEST_F(ControladorReTest, ItemInsertNeedsACover)
{
    ASSERT_TRUE(c->carregar(u"EX0012/26"_s));
    QSignalSpy aba(c.get(), &ControladorRe::mostrarAba);
    prompts.mensagem(u"Dados da capa não informado. Informe primeiramente os dados na capa."_s);
    c->inserirItem();
    EXPECT_EQ(c->item().state(), State::Browsing);
    EXPECT_EQ(aba.last().at(0).value<ControladorRe::Aba>(), ControladorRe::Aba::Capa);
    prompts.mensagem(u"Dados da capa não informado."_s);
    c->inserirAdicao();
}

TEST_F(ControladorReTest, FilterByAdditionReadsWholeNumbers)
{
    // Items 1 to 6 fall in additions 2, 3, 1, 2, 3, 1. Asking for additions 1 and 3, ended by an
    // empty answer, keeps items 2, 3, 5 and 6, which is four rows.
    comItens(6);
    prompts.digitar(u"Filtro"_s, u"1"_s).digitar(u"Filtro"_s, u"3"_s).digitar(u"Filtro"_s, u""_s);
    c->filtrarPorAdicao();
    CachedView &it = c->item();
    ASSERT_EQ(it.recordCount(), 4);
    for (int r = 0; r < it.recordCount(); ++r)
        EXPECT_NE(it.value(r, it.fieldIndex(u"ADICAO"_s)).toInt(), 2);

    // "1' OR 1=1" is no number: asked again, never part of a filter.
    prompts.digitar(u"Filtro"_s, u"2' OR ADICAO=1"_s).mensagem(u""_s).digitar(u"Filtro"_s, u"2"_s).digitar(u"Filtro"_s, u""_s);
    c->filtrarPorAdicao();
    EXPECT_EQ(it.recordCount(), 2);

    // An answer of 0 lifts the filter and shows all six items.
    prompts.digitar(u"Filtro"_s, u"1"_s).digitar(u"Filtro"_s, u"0"_s);
    c->filtrarPorAdicao();
    EXPECT_EQ(it.recordCount(), 6) << "0 shows every item";
}

// 261 items each receive their own SEPARA_ADICAO code; the test samples items 1, 11 and 261 and
// checks that all 261 codes differ.
TEST_F(ControladorReTest, OneAdditionPerItem)
{
    comItens(261);
    EXPECT_TRUE(c->itemUnicoTodos());
    EXPECT_EQ(valor(u"select SEPARA_ADICAO from PROCESSO_CAPA_ITEM where COD_PROCESSO = 2 and COD_ITEM = 1"_s).toString(),
              u"A0"_s);
    EXPECT_EQ(valor(u"select SEPARA_ADICAO from PROCESSO_CAPA_ITEM where COD_PROCESSO = 2 and COD_ITEM = 11"_s).toString(),
              u"B0"_s);
    EXPECT_EQ(valor(u"select SEPARA_ADICAO from PROCESSO_CAPA_ITEM where COD_PROCESSO = 2 and COD_ITEM = 261"_s).toString(),
              u"0A"_s);
    EXPECT_EQ(valor(u"select count(distinct SEPARA_ADICAO) from PROCESSO_CAPA_ITEM where COD_PROCESSO = 2"_s).toInt(), 261);
}

// With 1197 items the command is refused with a message mentioning 1196, and every row keeps its
// 'X'.
TEST_F(ControladorReTest, OneAdditionPerItemRefusesBeyondItsCodes)
{
    comItens(1197);
    prompts.mensagem(u"1196"_s);
    EXPECT_FALSE(c->itemUnicoTodos());
    EXPECT_EQ(valor(u"select count(*) from PROCESSO_CAPA_ITEM where SEPARA_ADICAO = 'X'"_s).toInt(), 1197)
        << "nothing changed";
}

TEST_F(ControladorReTest, BulkItemCommands)
{
    comItens(3);
    const auto contar = [this](const QString &onde) {
        return valor(u"select count(*) from PROCESSO_CAPA_ITEM where COD_PROCESSO = 2 and "_s + onde).toInt();
    };
    // Answering Yes nulls SEPARA_ADICAO on all three items.
    prompts.mensagem(u"Deseja remover os caracteres do \"Separa Adição\"?"_s, BotaoSim);
    EXPECT_TRUE(c->removerSeparaAdicao());
    EXPECT_EQ(contar(u"SEPARA_ADICAO is null"_s), 3);

    // The manufacturer chosen through the search, 9, is written to every item.
    respostas << u"9"_s;
    EXPECT_TRUE(c->fabricanteTodosItens());
    EXPECT_EQ(pedidos.last().resultado, u"CODIGO_FABRICANTE"_s);
    EXPECT_EQ(contar(u"FABRICANTE = 9"_s), 3);
    // With no answer queued the search is empty, so the command asks to remove all manufacturers;
    // Yes nulls the column on every item.
    prompts.mensagem(u"ATENÇÃO!!! Você não selecionou nenhum cadastro, deseja remover todos os fabricantes?"_s, BotaoSim);
    EXPECT_TRUE(c->fabricanteTodosItens());
    EXPECT_EQ(contar(u"FABRICANTE is null"_s), 3);

    // The act and the item are asked for in turn and written to all items.
    prompts.digitar(u"Drawback Ato: "_s, u"20260001234"_s).digitar(u"Drawback Item: "_s, u"001"_s);
    EXPECT_TRUE(c->drawbackTodosItens());
    EXPECT_EQ(contar(u"DRAWBACK_ATO = '20260001234' and DRAWBACK_ITEM = '001'"_s), 3);

    // "Valor CV - C/Cob": Yes to the first and the last question.
    prompts.mensagem(u"CV com cobertura?"_s, BotaoSim)
        .mensagem(u"LE com cobertura?"_s, BotaoNao)
        .mensagem(u"CV sem cobertura?"_s, BotaoNao)
        .mensagem(u"LE sem cobertura?"_s, BotaoSim);
    c->copiarCobertura();
    EXPECT_EQ(contar(u"PT_VALOR_COM_COBERTURA_CV = PT_VALOR_CV and PT_VALOR_SEM_COBERTURA_LE = PT_VALOR_LE "
                     u"and PT_VALOR_COM_COBERTURA_LE is null"_s),
              3);

    // The label "Frete" clears the current item's freight.
    sql(u"update PROCESSO_CAPA_ITEM set PT_VALOR_FRETE = 5"_s);
    ASSERT_TRUE(c->carregar(u"ABCDEFGHIJ"_s));
    c->limparItem(u"PT_VALOR_FRETE"_s);
    EXPECT_EQ(contar(u"PT_VALOR_FRETE is null"_s), 1);

    prompts.mensagem(u"Deseja apagar todos os itens?"_s, BotaoNao);
    EXPECT_FALSE(c->apagarTodosItens());
    prompts.mensagem(u"Deseja apagar todos os itens?"_s, BotaoSim);
    EXPECT_TRUE(c->apagarTodosItens());
    EXPECT_EQ(contar(u"1 = 1"_s), 0);
}

TEST_F(ControladorReTest, CoverLabelCommands)
{
    ASSERT_TRUE(c->carregar(u"ABCDEFGHIJ"_s));
    CachedView &capa = c->capa();
    capa.edit();
    // perguntarLotes asks for the internal lot, the lot and the RE number in turn; a cancelled
    // prompt leaves that column as it was.
    prompts.digitar(u"Lote Interno:"_s, u"LI-7"_s).cancelarEntrada(u"Lote:"_s).digitar(u"Num RE:"_s, u"260009999001"_s);
    c->perguntarLotes();
    EXPECT_EQ(capa.text(u"NUM_LOTE_INTERNO"_s), u"LI-7"_s);
    EXPECT_EQ(capa.text(u"NUM_LOTE"_s), u"L1"_s) << "a cancel keeps the value";
    EXPECT_EQ(capa.text(u"NUM_RE"_s), u"260009999001"_s);

    capa.setValue(u"PAGTOTAL_VALOR_TOTAL"_s, 2000.0);
    // No prompt is scripted for this call, since the freight option is "Não".
    c->porcentagemFrete(); // option "Não": nothing asked
    capa.setValue(u"PAGTOTAL_FRETE_OPCAO"_s, u"Sim"_s);
    prompts.digitar(u"Porcentagem do frete"_s, u"2,5"_s);
    // 2,5% of a total of 2000 gives a freight of 50.
    c->porcentagemFrete();
    EXPECT_DOUBLE_EQ(capa.value(u"PAGTOTAL_FRETE_TOTAL"_s).toDouble(), 50);
}

TEST_F(ControladorReTest, AdditionCommands)
{
    comAdicoes();
    CachedView &a = c->adicao();
    // The text starts with " / 3" for three additions.
    EXPECT_EQ(c->textoAdicoes(), u" / 3"_s);
    a.setCurrentIndex(1);
    a.edit();
    a.setValue(u"OBS_EXP"_s, u"Comum"_s);
    // The observation of the current addition is copied to all three additions.
    c->replicarObservacao();
    EXPECT_EQ(valor(u"select count(*) from PROCESSO_CAPA_ADICAO where OBS_EXP = 'Comum'"_s).toInt(), 3);

    a.edit();
    respostas << u"1"_s;
    prompts.mensagem(u"Deseja apagar o texto anterior?"_s, BotaoNao);
    // Text 1 is " e mais". Answering No appends it to "Comum"; answering Yes replaces the old text
    // with it.
    EXPECT_TRUE(c->buscarTextoObservacao());
    EXPECT_EQ(a.text(u"OBS_EXP"_s), u"Comum e mais"_s);
    respostas << u"1"_s;
    prompts.mensagem(u"Deseja apagar o texto anterior?"_s, BotaoSim);
    EXPECT_TRUE(c->buscarTextoObservacao());
    EXPECT_EQ(a.text(u"OBS_EXP"_s), u" e mais"_s);
    a.post();

    prompts.mensagem(u"Deseja apagar todos as adições?"_s, BotaoSim);
    // Deleting all additions also removes their manufacturers.
    EXPECT_TRUE(c->apagarTodasAdicoes());
    EXPECT_EQ(valor(u"select count(*) from PROCESSO_CAPA_ADICAO"_s).toInt(), 0);
    EXPECT_EQ(valor(u"select count(*) from PROCESSO_FABRICANTE"_s).toInt(), 0);
}

TEST_F(ControladorReTest, ManufacturerAndDrawbackLines)
{
    comAdicoes();
    ASSERT_TRUE(c->adicao().locate(u"COD_ADICAO"_s, 2));
    // A CNPJ made only of spaces and a tab counts as no CNPJ; "1,5" is the weight.
    ControladorRe::Entradas e{{u"CNPJ"_s, u" \t"_s}, {u"UF"_s, u"SP"_s}, {u"PESO"_s, u"1,5"_s}};
    EXPECT_FALSE(c->salvarFabricante(e)) << "only while the addition is edited";
    c->adicao().edit();
    EXPECT_FALSE(c->salvarFabricante(e)) << "a CNPJ is needed";
    // Surrounding whitespace is trimmed before the CNPJ is stored.
    e[u"CNPJ"_s] = u" 11222333000181\n"_s;
    ASSERT_TRUE(c->salvarFabricante(e));
    // The key is taken over the whole table, not per addition: the existing 41 on addition 1 makes
    // the next key 42.
    EXPECT_EQ(valor(u"select COD_FABRICANTE from PROCESSO_FABRICANTE where COD_ADICAO = 2"_s).toInt(), 42)
        << "the key over the whole table";
    EXPECT_EQ(valor(u"select CNPJ from PROCESSO_FABRICANTE where COD_ADICAO = 2"_s).toString(), u"11222333000181"_s);
    EXPECT_DOUBLE_EQ(valor(u"select PESO from PROCESSO_FABRICANTE where COD_ADICAO = 2"_s).toDouble(), 1.5);

    // Duplicate: the values without editing, so the next save adds a copy.
    const auto copia = c->duplicarFabricante();
    ASSERT_TRUE(copia);
    EXPECT_EQ(c->fabricante().state(), State::Browsing);
    ASSERT_TRUE(c->salvarFabricante(*copia));
    EXPECT_EQ(valor(u"select count(*) from PROCESSO_FABRICANTE where COD_ADICAO = 2 and PESO = 1.5"_s).toInt(), 2);

    // Alter puts the line into editing; the save changes it.
    auto alterar = c->alterarFabricante();
    ASSERT_TRUE(alterar);
    EXPECT_EQ((*alterar)[u"UF"_s], u"SP"_s);
    (*alterar)[u"UF"_s] = u"MG"_s;
    ASSERT_TRUE(c->salvarFabricante(*alterar));
    EXPECT_EQ(valor(u"select count(*) from PROCESSO_FABRICANTE where COD_ADICAO = 2 and UF = 'MG'"_s).toInt(), 1);
    prompts.mensagem(u"Deseja excluir esse Fabricante?"_s, BotaoSim);
    // Yes removes one of the two rows, leaving one.
    EXPECT_TRUE(c->excluirFabricante());
    EXPECT_EQ(valor(u"select count(*) from PROCESSO_FABRICANTE where COD_ADICAO = 2"_s).toInt(), 1);

    // "1.500" has a dot and no comma, so it is refused and the message naming it is expected;
    // "1.234,56" elsewhere is accepted because the comma settles which mark is decimal.
    prompts.mensagem(u"1.500"_s);
    EXPECT_FALSE(c->salvarDrawback({{u"CNPJ"_s, u"11222333000181"_s}, {u"QUANTIDADE"_s, u"1.500"_s}}))
        << "an ambiguous number is refused";
    ASSERT_TRUE(c->salvarDrawback({{u"CNPJ"_s, u"11222333000181"_s}, {u"NCM"_s, u"9011110"_s},
                                   {u"QUANTIDADE"_s, u"10"_s}, {u"ATO_CONCESSORIO"_s, u"20260001234"_s}}));
    ASSERT_TRUE(c->salvarDrawback({{u"CNPJ"_s, u"11222333000181"_s}, {u"QUANTIDADE"_s, u"20"_s}}));
    // The two saved drawback lines of addition 2 get keys 1 and 2.
    EXPECT_EQ(valor(u"select max(COD_DRAWBACK) from PROCESSO_CAPA_ADICAO_DRAWBACK where COD_ADICAO = 2"_s).toInt(), 2);
    prompts.mensagem(u"Deseja excluir esse registro do Drawback?"_s, BotaoNao);
    // Answering No keeps the drawback line.
    EXPECT_FALSE(c->excluirDrawback());
}

TEST_F(ControladorReTest, ExtractProgramGetsTwoArguments)
{
    // programaExtrato stays empty until a file named modExtratoRE exists in the folder given to
    // the controller.
    ASSERT_TRUE(c->carregar(u"ABCDEFGHIJ"_s));
    EXPECT_TRUE(c->programaExtrato().isEmpty());
    EXPECT_FALSE(c->abrirBrowserAutomatico()) << "no program: nothing happens here";

    QFile programa(pasta.filePath(u"modExtratoRE"_s));
    ASSERT_TRUE(programa.open(QIODevice::WriteOnly));
    programa.write("#!/bin/sh\n");
    programa.close();
    // The owner execute bit is set so that the written file can be found as a program.
    programa.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_FALSE(c->programaExtrato().isEmpty());

    QList<QStringList> chamadas;
    // definirIniciador replaces the launch: the stub records each argument list and reports
    // success without running anything.
    c->definirIniciador([&](const QString &p, const QStringList &args) {
        EXPECT_EQ(p, c->programaExtrato());
        chamadas << args;
        return true;
    });
    // Process 2's cover has no CNPJ, so the launch is refused with a warning that mentions "12
    // dígitos".
    prompts.mensagem(u"12 dígitos"_s);
    EXPECT_FALSE(c->abrirBrowserAutomatico()) << "the cover has no CNPJ";
    EXPECT_EQ(prompts.ultimoIcone(), Icone::Aviso);
    c->capa().edit();
    c->capa().setValue(u"EXP_CNPJ"_s, u"11222333000181"_s);
    c->capa().post();
    EXPECT_TRUE(c->abrirBrowserAutomatico());
    ASSERT_EQ(chamadas.size(), 1);
    // The two arguments are the cover's RE number and its exporter CNPJ, in that order.
    EXPECT_EQ(chamadas[0], QStringList({u"260001234001"_s, u"11222333000181"_s}));
}
