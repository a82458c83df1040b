// Two workstations sharing one database through a Firebird server.

#include "app/core/TDM.h"
#include "testing/TempDatabase.h"

#include <gtest/gtest.h>

using namespace vestra;
using db::CachedView;

namespace {

// Two TDM instances over one server database act as two stations sharing a clock. Without a
// configured server, GTEST_SKIP in SetUp skips the test body.
class EstacoesTest : public ::testing::Test {
protected:
    std::unique_ptr<fixtures::ServerDatabase> banco;
    FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    std::unique_ptr<TDM> a, b;

    void SetUp() override
    {
        banco = fixtures::ServerDatabase::create();
        if (!banco)
            GTEST_SKIP() << "no Firebird server for the tests (VESTRA_TEST_FB_SERVER)";
        a = std::make_unique<TDM>(banco->params(), clock);
        b = std::make_unique<TDM>(banco->params(), clock);
        a->abrirVisoesIniciais();
        b->abrirVisoesIniciais();
    }
};

} // namespace

// Both appends propose the same CODIGO. A posts first and keeps it. B's post must not fail; its
// row is stored under the next key, 2.
TEST_F(EstacoesTest, SimultaneousInsertsAreBothStored)
{
    CachedView &ca = *a->cdsClientes;
    CachedView &cb = *b->cdsClientes;
    // Both take the same key before either writes.
    ca.append();
    cb.append();
    EXPECT_EQ(ca.value(QStringLiteral("CODIGO")), cb.value(QStringLiteral("CODIGO")));
    ca.setValue(QStringLiteral("NOME"), QStringLiteral("da estação A"));
    cb.setValue(QStringLiteral("NOME"), QStringLiteral("da estação B"));
    ca.post();
    cb.post();
    EXPECT_FALSE(cb.hasPendingChanges());
    EXPECT_EQ(cb.value(QStringLiteral("CODIGO")).toInt(), 2);
    db::Connection &c = a->conexao();
    EXPECT_EQ(c.queryValue(QStringLiteral("SELECT COUNT(*) FROM CLIENTES")).toInt(), 2);
    EXPECT_EQ(c.queryValue(QStringLiteral("SELECT NOME FROM CLIENTES WHERE CODIGO = 2")).toString(), QStringLiteral("da estação B"));
}

// B refreshes before A's edit, so B edits a stale row. B's post must throw WriteBackError naming
// the other station and keep B's value pending in the view, while the database keeps A's value.
TEST_F(EstacoesTest, SecondEditOfTheSameRowIsRefusedNotLost)
{
    CachedView &ca = *a->cdsClientes;
    ca.append();
    ca.setValue(QStringLiteral("NOME"), QStringLiteral("original"));
    ca.post();
    CachedView &cb = *b->cdsClientes;
    cb.refresh();
    ASSERT_EQ(cb.recordCount(), 1);

    ca.edit();
    ca.setValue(QStringLiteral("NOME"), QStringLiteral("de A"));
    ca.post();

    cb.edit();
    cb.setValue(QStringLiteral("NOME"), QStringLiteral("de B"));
    try {
        cb.post();
        FAIL() << "the second edit overwrote the first";
    } catch (const db::WriteBackError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("outra estação"))) << e.message().toStdString();
    }
    EXPECT_TRUE(cb.hasPendingChanges());
    EXPECT_EQ(cb.value(QStringLiteral("NOME")).toString(), QStringLiteral("de B"));
    EXPECT_EQ(a->conexao().queryValue(QStringLiteral("SELECT NOME FROM CLIENTES")).toString(), QStringLiteral("de A"));
    // At the end the still-refused change is reported, not dropped in silence.
    EXPECT_EQ(b->gravarPendentes().size(), 1);
}

// B creates admin and ze, so ze gets code 2, and after ze is deleted gerente reuses code 2. The
// right that A then posts for its stale ze must be refused with a parent-record error rather than
// land on gerente, so no permission row may exist.
TEST_F(EstacoesTest, ARightIsNeverGivenToAUserNobodyChose)
{
    db::Connection &c = a->conexao();
    for (const char *nome : {"admin", "ze"}) {
        b->cdsConfigUsuarios->append();
        b->cdsConfigUsuarios->setValue(QStringLiteral("USUARIO"), QString::fromLatin1(nome));
        b->cdsConfigUsuarios->post();
    }
    CachedView &usuariosA = *a->cdsConfigUsuarios;
    usuariosA.refresh();
    ASSERT_TRUE(usuariosA.locate(QStringLiteral("USUARIO"), QStringLiteral("ze")));

    // B deletes "ze", whose key the next user takes.
    CachedView &usuariosB = *b->cdsConfigUsuarios;
    ASSERT_TRUE(usuariosB.locate(QStringLiteral("USUARIO"), QStringLiteral("ze")));
    usuariosB.remove();
    usuariosB.append();
    usuariosB.setValue(QStringLiteral("USUARIO"), QStringLiteral("gerente"));
    usuariosB.post();
    ASSERT_EQ(c.queryValue(QStringLiteral("SELECT CODIGO FROM USUARIOS WHERE USUARIO = 'gerente'")).toInt(), 2);

    // A, still showing "ze", gives him a right.
    CachedView &direitos = *a->cdsUsuarioPermissao;
    direitos.append();
    direitos.setValue(QStringLiteral("TABELA"), QStringLiteral("CLIENTES"));
    direitos.setValue(QStringLiteral("EDITAR"), QStringLiteral("S"));
    try {
        direitos.post();
        FAIL() << "the right went to whoever holds the key now";
    } catch (const db::WriteBackError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("O registro pai em USUARIOS foi"))) << e.message().toStdString();
    }
    EXPECT_EQ(c.queryValue(QStringLiteral("SELECT COUNT(*) FROM USUARIOS_PERMISSAO")).toInt(), 0);
}
