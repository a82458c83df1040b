/*
 * Tests the data module against a temporary database. Each test builds a fresh TDM over the temp
 * database parameters with a fixed clock and opens its start-up views. It then drives the cached
 * views with append, setValue, post, remove and cancel, and checks the stored rows with direct SQL
 * on the module's own connection. The cases cover the schema against the catalogue, the rule for
 * new keys, how the process view is filtered, defaults and lookups on new rows, column copying,
 * master-detail cascades, deferred change-log deletions, start-up order and write-back failures.
 * Some tests open a second TDM on the same database to stand for another station.
 */
#include "app/core/TDM.h"
#include "schema/Catalogo.h"
#include "schema/Migracoes.h"
#include "testing/TempDatabase.h"
#include "due/core/VisoesDue.h"

#include <gtest/gtest.h>

using namespace vestra;
using db::CachedView;

namespace {

// Fixture shared by every test. Members are built in declaration order, so the temp database and
// the clock exist before SetUp hands them to the module.
class TDMTest : public ::testing::Test {
protected:
    fixtures::TempDatabase temp;
    // Every stamp written during a test comes from this instant unless a test moves it with set;
    // for example ALTERACAO is stored as 20261213094105 for 2026-12-13 09:41:05.
    FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(9, 41, 5))};
    std::unique_ptr<TDM> dm;

    void SetUp() override
    {
        // A new module for each test, so no view state carries over from one test to the next.
        dm = std::make_unique<TDM>(temp.params(), clock);
        dm->abrirVisoesIniciais();
    }

    // Both helpers bypass the cached views and go through the module's connection, so they see
    // only what has actually been written, not pending edits.
    void sql(const QString &text, const QVariantList &params = {}) { dm->conexao().executeDirect(text, params); }
    QVariant scalar(const QString &text, const QVariantList &params = {}) { return dm->conexao().queryValue(text, params); }

    void abrirTodos()
    {
        // Closing and clearing first keeps a parameter from an earlier opening from narrowing this
        // one; NUM_TODOS alone selects every process.
        dm->cdsProcesso->close();
        dm->cdsProcesso->clearParams();
        dm->cdsProcesso->setParam(QStringLiteral("NUM_TODOS"), 0);
        dm->cdsProcesso->open();
    }

    // Appends and posts one process with only the reference, client reference and client set; the
    // empty QVariant defaults leave the last two unset.
    void novoProcesso(const QString &ref, const QVariant &refCliente = {}, const QVariant &cliente = {})
    {
        CachedView &p = *dm->cdsProcesso;
        p.append();
        p.setValue(QStringLiteral("REFERENCIA"), ref);
        p.setValue(QStringLiteral("REF_CLIENTE"), refCliente);
        p.setValue(QStringLiteral("CLIENTE"), cliente);
        p.post();
    }
};

} // namespace

TEST_F(TDMTest, SchemaMatchesTheCatalogue)
{
    // The database must be migrated up to the latest version before its columns are compared.
    EXPECT_EQ(schema::versaoEsquema(dm->conexao()), schema::ultimaVersao());
    for (const schema::TabelaDef &t : schema::catalogo()) {
        // Each table reads its column list from the system tables in position order, so the
        // comparison below also checks column order.
        db::Transaction tx(dm->conexao(), db::Transaction::Mode::ReadOnly);
        db::Statement st(tx, QStringLiteral(
            "SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$CHARACTER_LENGTH, RF.RDB$NULL_FLAG "
            "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
            "WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_POSITION"));
        st.bind(0, t.nome);
        st.execute();
        // Only stored catalogue columns are expected in the table, in catalogue order; calculated
        // ones are skipped wherever they appear in the table.
        QVector<db::FieldDef> stored;
        QStringList calculated; // columns the table has and the view works out
        for (const auto &f : t.colunas)
            if (f.isStored())
                stored << f;
            else if (f.kind == db::FieldKind::Calculated)
                calculated << f.name;
        int i = 0;
        while (st.fetch()) {
            if (calculated.contains(st.value(0).toString()))
                continue;
            // Guards the index so that a table with more columns than the catalogue fails instead
            // of reading past the vector.
            ASSERT_LT(i, stored.size()) << t.nome.toStdString();
            const db::FieldDef &f = stored[i++];
            EXPECT_EQ(st.value(0).toString(), f.name) << t.nome.toStdString();
            const int type = st.value(1).toInt();
            // Maps each catalogue field type to the numeric type code the system table reports; a
            // type missing from the hash yields 0 and fails the comparison.
            static const QHash<db::FieldType, int> codes{{db::FieldType::Integer, 8}, {db::FieldType::Text, 37},
                                                         {db::FieldType::FixedText, 14}, {db::FieldType::Date, 12},
                                                         {db::FieldType::Timestamp, 35}, {db::FieldType::Double, 27},
                                                         {db::FieldType::Memo, 261}};
            EXPECT_EQ(type, codes.value(f.type)) << f.name.toStdString();
            // Length is only compared for the two text kinds.
            if (f.type == db::FieldType::Text || f.type == db::FieldType::FixedText)
                EXPECT_EQ(st.value(2).toInt(), f.size) << f.name.toStdString();
            // A null flag of 1 marks a NOT NULL column, which must match the catalogue's required
            // flag.
            EXPECT_EQ(st.value(3).toInt() == 1, f.required) << f.name.toStdString();
        }
        // Catches tables that lack columns the catalogue lists.
        EXPECT_EQ(i, stored.size()) << t.nome.toStdString();
    }
}

TEST_F(TDMTest, KeyRule)
{
    const QString log = QStringLiteral("LOG");
    // On an empty table the next key is 1. With keys 3, 17 and 41 it is the maximum plus one, 42,
    // and deleting the lower keys leaves it at 42 because only the maximum counts.
    EXPECT_EQ(dm->ProximoCodigo(log, QStringLiteral("COD_LOG")), 1);
    for (int k : {3, 17, 41})
        sql(QStringLiteral("INSERT INTO LOG (COD_LOG) VALUES (?)"), {k});
    EXPECT_EQ(dm->ProximoCodigo(log, QStringLiteral("COD_LOG")), 42);
    sql(QStringLiteral("DELETE FROM LOG WHERE COD_LOG < 41"));
    EXPECT_EQ(dm->ProximoCodigo(log, QStringLiteral("COD_LOG")), 42);

    // Within a parent the count restarts for each parent.
    sql(QStringLiteral("INSERT INTO LOG (COD_LOG) VALUES (7)"));
    // The parent filter restricts the maximum to rows of that parent: LOG 41 has 1 and 2, so it
    // gets 3, while LOG 7 has none, so it gets 1.
    sql(QStringLiteral("INSERT INTO LOG_PRE (LOG, COD_LOG_PRE) VALUES (41, 1)"));
    sql(QStringLiteral("INSERT INTO LOG_PRE (LOG, COD_LOG_PRE) VALUES (41, 2)"));
    const QString pre = QStringLiteral("LOG_PRE");
    EXPECT_EQ(dm->ProximoCodigo(pre, QStringLiteral("COD_LOG_PRE"), {{QStringLiteral("LOG"), 41}}), 3);
    EXPECT_EQ(dm->ProximoCodigo(pre, QStringLiteral("COD_LOG_PRE"), {{QStringLiteral("LOG"), 7}}), 1);
    // A value that would break a statement is only ever a value.
    EXPECT_EQ(dm->ProximoCodigo(log, QStringLiteral("COD_LOG"), {{QStringLiteral("TABELA"), QStringLiteral("x' OR '1'='1")}}), 1);
    // Names come from the catalogue only.
    EXPECT_THROW(dm->ProximoCodigo(log, QStringLiteral("COD_LOG) FROM LOG; --")), db::DbError);
    // A table outside the catalogue is refused too, even with a valid column name.
    EXPECT_THROW(dm->ProximoCodigo(QStringLiteral("RDB$USERS"), QStringLiteral("COD_LOG")), db::DbError);
}

TEST_F(TDMTest, ProcessViewOpensByOneParameter)
{
    // Opened on every process so that the appends land in a view that shows them.
    abrirTodos();
    novoProcesso(QStringLiteral("EXP-001/26"), QStringLiteral("PO-9"), 5);
    novoProcesso(QStringLiteral("EXP-002/26"), QStringLiteral("PO-9"));
    novoProcesso(QStringLiteral("EXP-003/26"), QStringLiteral("PO-1"), 5);
    // Confirms that the three posts reached the table before the filtered openings are counted.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PROCESSO")).toInt(), 3);

    // Each case opens the view with at most one parameter and gives the row count it must yield;
    // with none the view opens empty. PO-9 and client 5 each match two of the processes above, and
    // code 2 matches the second one posted.
    struct Case {
        const char *param;
        QVariant value;
        int rows;
    } cases[] = {
        {nullptr, {}, 0},
        {"NUM_TODOS", 0, 3},
        {"NUM_CODIGO", 2, 1},
        {"NUM_REFERENCIA", QStringLiteral("EXP-003/26"), 1},
        {"NUM_REF_CLIENTE", QStringLiteral("PO-9"), 2},
        {"NUMCLIENTE", 5, 2},
    };
    CachedView &p = *dm->cdsProcesso;
    for (const Case &c : cases) {
        p.close();
        p.clearParams();
        if (c.param)
            p.setParam(QString::fromLatin1(c.param), c.value);
        p.open();
        EXPECT_EQ(p.recordCount(), c.rows) << (c.param ? c.param : "none");
    }
}

TEST_F(TDMTest, NewProcessTakesKeyDateStampAndLooksUpClientAndBroker)
{
    // Client and broker are created first so that the process can look them up by key.
    CachedView &cli = *dm->cdsClientes;
    cli.append();
    cli.setValue(QStringLiteral("NOME"), QStringLiteral("Café Ltda"));
    cli.setValue(QStringLiteral("CNPJ"), QStringLiteral("12345678000195"));
    cli.post();
    // The first client gets key 1, and posting stamps ALTERACAO from the fixed clock as
    // yyyyMMddhhmmss.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ALTERACAO FROM CLIENTES WHERE CODIGO = 1")).toString(), QStringLiteral("20261213094105"));
    CachedView &desp = *dm->cdsDespachante;
    desp.append();
    desp.setValue(QStringLiteral("NOME"), QStringLiteral("Maria Despachante"));
    desp.post();

    abrirTodos();
    CachedView &p = *dm->cdsProcesso;
    p.append();
    // Appending alone fills the next key and today's date from the clock, before any value is set.
    EXPECT_EQ(p.value(QStringLiteral("COD_PROCESSO")).toInt(), 1);
    EXPECT_EQ(p.value(QStringLiteral("DATA")).toDate(), QDate(2026, 12, 13));
    // 21 characters exceed the column size, so setValue throws at once, before any post.
    EXPECT_THROW(p.setValue(QStringLiteral("REFERENCIA"), QString(21, QLatin1Char('R'))), db::DbError);
    p.setValue(QStringLiteral("REFERENCIA"), QStringLiteral("R1"));
    p.setValue(QStringLiteral("CLIENTE"), 1);
    p.setValue(QStringLiteral("DESPACHANTE"), 1);
    // Setting the client and broker keys fills the looked-up fields on the row being inserted,
    // before it is posted.
    EXPECT_EQ(p.value(QStringLiteral("CLIENTE_CNPJ")).toString(), QStringLiteral("12345678000195"));
    EXPECT_EQ(p.value(QStringLiteral("DESPACHANTE_DESC")).toString(), QStringLiteral("Maria Despachante"));
    p.post();
    EXPECT_EQ(scalar(QStringLiteral("SELECT ALTERACAO FROM PROCESSO WHERE COD_PROCESSO = 1")).toString(),
              QStringLiteral("20261213094105"));

    // The manufacturer's CODIGO repeats its key.
    dm->cdsFabricante->append();
    // Checked right after append, before any post.
    EXPECT_EQ(dm->cdsFabricante->value(QStringLiteral("CODIGO")), dm->cdsFabricante->value(QStringLiteral("CODIGO_FABRICANTE")));
    // Cancelling leaves no manufacturer row behind.
    dm->cdsFabricante->cancel();
}

TEST_F(TDMTest, ClonarRegistroCopiesColumnsByPosition)
{
    abrirTodos();
    CachedView &p = *dm->cdsProcesso;
    p.append();
    p.setValue(QStringLiteral("REFERENCIA"), QStringLiteral("ORIG"));
    p.setValue(QStringLiteral("REF_CLIENTE"), QStringLiteral("PO-1"));
    p.setValue(QStringLiteral("CLIENTE"), 3);
    p.setValue(QStringLiteral("CLIENTE_DESC"), QStringLiteral("Cliente"));
    p.setValue(QStringLiteral("OPERACAO"), QStringLiteral("2"));
    p.setValue(QStringLiteral("VIA_TRANSPORTE"), 1);
    p.setValue(QStringLiteral("SINDICATO"), 1);
    p.setValue(QStringLiteral("DESPACHANTE"), 4);
    p.setValue(QStringLiteral("SDA_EMITIDO"), QStringLiteral("Sim"));
    p.post();
    // Moving the clock tells copied DATA and ALTERACAO apart from the values a new row would get:
    // a copied field keeps 2026-12-13, a fresh one gets 2027-01-02.
    clock.set(QDateTime(QDate(2027, 1, 2), QTime(10, 0)));

    // Inicio 1 and Fim 4 over the 19 columns copy positions 1 to 15.
    ASSERT_TRUE(dm->ClonarRegistro(QStringLiteral("ORIG"), QString(), p, 1, 4));
    EXPECT_EQ(p.state(), CachedView::State::Inserting);
    EXPECT_EQ(p.value(QStringLiteral("COD_PROCESSO")).toInt(), 2); // from the new-row handler
    // Each listed field of the inserting row must equal the original's, which is the first row of
    // the view. DATA and ALTERACAO are among them, so they carry the original's 2026 values
    // despite the moved clock.
    for (const char *f : {"REFERENCIA", "REF_CLIENTE", "CLIENTE", "CLIENTE_DESC", "OPERACAO", "VIA_TRANSPORTE", "DATA",
                          "ALTERACAO", "SINDICATO", "DESPACHANTE", "SDA_EMITIDO"})
        EXPECT_EQ(p.value(QString::fromLatin1(f)), p.rowValue(*p.allRows()[0], p.fieldIndex(QString::fromLatin1(f)))) << f;
    p.setValue(QStringLiteral("REFERENCIA"), QStringLiteral("COPIA"));
    p.post();
    // Posting the copy with a new reference adds a second process.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PROCESSO")).toInt(), 2);

    // A larger Fim stops earlier: positions 1 to 4 only.
    p.first();
    ASSERT_TRUE(dm->ClonarRegistro(QStringLiteral("ORIG"), QString(), p, 1, 15));
    EXPECT_EQ(p.value(QStringLiteral("REFERENCIA")).toString(), QStringLiteral("ORIG"));
    EXPECT_EQ(p.value(QStringLiteral("CLIENTE")).toInt(), 3);
    EXPECT_FALSE(p.value(QStringLiteral("OPERACAO")).isValid());
    EXPECT_EQ(p.value(QStringLiteral("DATA")).toDate(), QDate(2027, 1, 2)); // today, not copied
    // Cancelling discards this second copy, so two processes stay stored.
    p.cancel();

    // With an empty target the process view is left as it was.
    CachedView &cli = *dm->cdsClientes;
    cli.append();
    cli.setValue(QStringLiteral("NOME"), QStringLiteral("A"));
    cli.post();
    // The process view's row count and its NUM_TODOS parameter are saved to show that a clone with
    // no target leaves that view untouched.
    const int antes = p.recordCount();
    const QVariant params = p.param(QStringLiteral("NUM_TODOS"));
    // With both references empty and Fim 0 the last position is the column count itself, so every
    // client column is copied into a new row of cli.
    ASSERT_TRUE(dm->ClonarRegistro(QString(), QString(), cli, 1, 0));
    EXPECT_EQ(cli.value(QStringLiteral("NOME")).toString(), QStringLiteral("A"));
    cli.post();
    EXPECT_EQ(p.recordCount(), antes);
    EXPECT_EQ(p.param(QStringLiteral("NUM_TODOS")), params);
    // Once posted, the copy is a second stored client.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENTES")).toInt(), 2);

    // With a target reference the copy lands under that process.
    ASSERT_TRUE(dm->ClonarRegistro(QString(), QStringLiteral("copia"), cli, 1, 0));
    EXPECT_EQ(p.recordCount(), 1);
    EXPECT_EQ(p.value(QStringLiteral("REFERENCIA")).toString(), QStringLiteral("COPIA"));
    // Discards the client clone begun by this call.
    cli.cancel();
}

TEST_F(TDMTest, DeletedParentsTakeTheirChildrenThroughTheCascade)
{
    // A user and its permissions: the permission rows go with the user.
    CachedView &u = *dm->cdsConfigUsuarios;
    // The user is posted before its permissions so that the detail rows have a parent key, 1.
    u.append();
    u.setValue(QStringLiteral("USUARIO"), QStringLiteral("ana"));
    u.post();
    CachedView &perm = *dm->cdsUsuarioPermissao;
    // Each permission posted through the detail view takes the current user as USUARIOS and the
    // next COD_PERMISSAO, 1 then 2.
    for (const char *t : {"CLIENTE", "NCM"}) {
        perm.append();
        perm.setValue(QStringLiteral("TABELA"), QString::fromLatin1(t));
        perm.post();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM USUARIOS_PERMISSAO WHERE USUARIOS = 1")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT MAX(COD_PERMISSAO) FROM USUARIOS_PERMISSAO")).toInt(), 2);
    // Removing the user also deletes both permission rows in the database.
    u.remove();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM USUARIOS_PERMISSAO")).toInt(), 0);
}

TEST_F(TDMTest, ChangeLogDeletionsWaitForTheProgramsEnd)
{
    // Rows are written straight to the tables so that the log has one earlier value and one later
    // value.
    sql(QStringLiteral("INSERT INTO LOG (COD_LOG, TABELA) VALUES (1, 'CLIENTES')"));
    sql(QStringLiteral("INSERT INTO LOG_PRE (LOG, COD_LOG_PRE, CAMPO, VALOR) VALUES (1, 1, 'NOME', 'a')"));
    sql(QStringLiteral("INSERT INTO LOG_POS (LOG, COD_LOG_POS, CAMPO, VALOR) VALUES (1, 1, 'NOME', 'b')"));
    // Rereads the log; its detail views then hold the one row each that belongs to the current
    // log.
    dm->cdsLog->refresh();
    EXPECT_EQ(dm->cdsLog_PRE->recordCount(), 1);
    EXPECT_EQ(dm->cdsLOG_POS->recordCount(), 1);
    // The removal is kept as a pending change in the view, so the table still holds the row.
    dm->cdsLog->remove();
    EXPECT_TRUE(dm->cdsLog->hasPendingChanges());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM LOG")).toInt(), 1);
    // Destroying the module writes its pending changes, and the check then needs a separate
    // connection because dm is gone.
    dm.reset(); // the program ends
    db::Connection c;
    c.open(temp.params());
    EXPECT_EQ(c.queryValue(QStringLiteral("SELECT COUNT(*) FROM LOG")).toInt(), 0);
    // The earlier-value row is gone too, along with its parent.
    EXPECT_EQ(c.queryValue(QStringLiteral("SELECT COUNT(*) FROM LOG_PRE")).toInt(), 0);
}

TEST_F(TDMTest, ReadingTheLogAgainWritesItsPendingDeletionsFirst)
{
    // Two log rows written directly, with keys 1 and 2.
    for (int k : {1, 2})
        sql(QStringLiteral("INSERT INTO LOG (COD_LOG, TABELA) VALUES (%1, 'CLIENTES')").arg(k));
    dm->abrirLog();
    // The log opens with the highest key as the current row.
    ASSERT_EQ(dm->cdsLog->value(QStringLiteral("COD_LOG")).toInt(), 2); // newest first
    dm->cdsLog->remove();
    // Reopening writes the pending removal before reading, so the table and the view both hold one
    // row and nothing is left pending.
    dm->abrirLog();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM LOG")).toInt(), 1);
    ASSERT_EQ(dm->cdsLog->recordCount(), 1);
    EXPECT_FALSE(dm->cdsLog->hasPendingChanges());
}

TEST_F(TDMTest, StartUpViewsOpenInOrderWithProgress)
{
    // A second module is needed because the fixture's dm already opened its start-up views in
    // SetUp.
    TDM outro(temp.params(), clock);
    QStringList vistas;
    // The progress callback gets a zero-based index that counts the views already reported, the
    // size of the start-up list, and the view's name.
    outro.abrirVisoesIniciais([&](int i, int total, const QString &nome) {
        EXPECT_EQ(total, outro.visoesIniciais().size());
        EXPECT_EQ(i, vistas.size());
        vistas << nome;
    });
    EXPECT_EQ(vistas.first(), QStringLiteral("cdsImportador"));
    // The NCM attribute lists and the fiscal document kinds come after the
    // users' rights, the last of the data module's own tables.
    EXPECT_EQ(vistas.mid(vistas.indexOf(QStringLiteral("cdsUsuarioPermissao"))),
              QStringList({"cdsUsuarioPermissao", "cdsNCM_Atributo", "cdsNCM_Destaque", "cdsTipoDocumentoFiscal"}));
    // Every view in the start-up list is open after the call.
    for (CachedView *v : outro.visoesIniciais())
        EXPECT_TRUE(v->isOpen()) << v->objectName().toStdString();
    // The process tree and the templates are read when a window asks for them.
    EXPECT_FALSE(outro.cdsProcesso->isOpen());
    // The change log grows with every change: its views wait for the analyzer.
    for (CachedView *v : {outro.cdsLog, outro.cdsLog_PRE, outro.cdsLOG_POS})
        EXPECT_FALSE(v->isOpen()) << v->objectName().toStdString();
    // The DUE process and template views on the same module stay closed as well.
    EXPECT_FALSE(visoesDue(outro).cdsProcesso_DUE->isOpen());
    EXPECT_FALSE(visoesDue(outro).cdsPadrao_DUE->isOpen());
}

TEST_F(TDMTest, CancelledNewUserLeavesNoRightForTheNextOne)
{
    // A new user gets a permission posted through the detail view before the user itself is
    // posted.
    CachedView &u = *dm->cdsConfigUsuarios;
    CachedView &perm = *dm->cdsUsuarioPermissao;
    u.append();
    u.setValue(QStringLiteral("USUARIO"), QStringLiteral("estagiario"));
    perm.append();
    perm.setValue(QStringLiteral("TABELA"), QStringLiteral("CLIENTE"));
    perm.setValue(QStringLiteral("EXCLUIR"), QStringLiteral("S"));
    perm.post();
    // Cancelling the unposted user must also drop the permission posted under it.
    u.cancel();

    u.append();
    u.setValue(QStringLiteral("USUARIO"), QStringLiteral("gerente"));
    u.post();
    // Only the second user is stored, and no permission reached the table or stays in the detail
    // view, so the new user inherits nothing.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM USUARIOS")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM USUARIOS_PERMISSAO")).toInt(), 0);
    EXPECT_EQ(perm.recordCount(), 0);
}

TEST_F(TDMTest, CfopKeyChangeThenLinkEditIsWritten)
{
    // A CFOP with one link row for exporter 0.
    CachedView &cfop = *dm->cdsCFOP;
    CachedView &vinculo = *dm->cdsCFOP_Enquadramento;
    cfop.append();
    cfop.setValue(QStringLiteral("CFOP"), QStringLiteral("7101"));
    cfop.post();
    vinculo.append();
    vinculo.setValue(QStringLiteral("EXPORTADOR"), 0);
    vinculo.setValue(QStringLiteral("ENQUADRAMENTO"), 80000);
    vinculo.post();
    ASSERT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CFOP_ENQUADRAMENTO WHERE CFOP = '7101'")).toInt(), 1);

    // Changing the CFOP key carries the new value into the link row.
    cfop.edit();
    cfop.setValue(QStringLiteral("CFOP"), QStringLiteral("7102"));
    cfop.post();
    EXPECT_EQ(vinculo.value(QStringLiteral("CFOP")).toString(), QStringLiteral("7102"));
    // The link row then takes an ordinary edit. Posting it must not fail on the old key, and the
    // CFOP view has nothing left to write.
    vinculo.edit();
    vinculo.setValue(QStringLiteral("ENQUADRAMENTO"), 80001);
    EXPECT_NO_THROW(vinculo.post());
    EXPECT_FALSE(cfop.hasPendingChanges());
    // The stored link holds both the new key and the new value.
    EXPECT_EQ(scalar(QStringLiteral("SELECT CFOP || '/' || ENQUADRAMENTO FROM CFOP_ENQUADRAMENTO")).toString(),
              QStringLiteral("7102/80001"));
}

TEST_F(TDMTest, RefusedProcessChangeIsReportedAtExit)
{
    abrirTodos();
    novoProcesso(QStringLiteral("P-1"));
    // The row is changed behind the view, as another station would do, so the view's copy is out
    // of date.
    sql(QStringLiteral("UPDATE PROCESSO SET REF_CLIENTE = 'de outra estação'"));
    CachedView &p = *dm->cdsProcesso;
    p.edit();
    p.setValue(QStringLiteral("REF_CLIENTE"), QStringLiteral("minha"));
    // The view's post of its own change is refused with WriteBackError.
    EXPECT_THROW(p.post(), db::WriteBackError);
    // Returns one message for each write that could not be made: the view name, the kind of change
    // with its key, then the database's text, which here carries the other station's value.
    const QStringList falhas = dm->gravarPendentes();
    ASSERT_EQ(falhas.size(), 1);
    EXPECT_TRUE(falhas.first().startsWith(QStringLiteral("cdsProcesso (alteração COD_PROCESSO 1): "))) << falhas.first().toStdString();
    EXPECT_TRUE(falhas.first().contains(QStringLiteral("outra estação")));
}

TEST_F(TDMTest, SimultaneousManufacturersKeepCodigoEqualToTheirKeys)
{
    // A second module on the same database stands for another station.
    TDM outro(temp.params(), clock);
    outro.abrirVisoesIniciais();
    CachedView &a = *dm->cdsFabricante;
    CachedView &b = *outro.cdsFabricante;
    // Both appends happen before either post.
    a.append();
    b.append();
    a.setValue(QStringLiteral("NOME"), QStringLiteral("A"));
    b.setValue(QStringLiteral("NOME"), QStringLiteral("B"));
    a.post();
    b.post();
    // Both stored rows have CODIGO equal to their key, and the second row posted ends with key 2.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FABRICANTE WHERE CODIGO = CODIGO_FABRICANTE")).toInt(), 2);
    EXPECT_EQ(b.value(QStringLiteral("CODIGO")).toInt(), 2);
}
