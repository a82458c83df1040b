// The windows where a new user fills the product catalogue and the cover
// templates: typed rows are stored, templates belong to the client chosen.

#include "re/ui/TfrmCadastrosRe.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace vestra;

namespace {

// Fixture: a temporary database seeded with two clients and one template for the second, then a
// data module and shell built over it with the fixed clock. Because the clock is fixed, every
// stamp the windows write can be compared with a known string.
class CadastrosRe : public ::testing::Test {
protected:
    fixtures::TempDatabase base;
    QTemporaryDir pasta;
    fixtures::ScriptedPrompts prompts;
    // The stamps expected in CRIACAO and ALTERACAO are this moment written as fourteen digits,
    // from the year down to the seconds.
    FixedClock relogio{QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))};
    std::unique_ptr<TDM> dm;
    std::unique_ptr<Shell> shell;

    void SetUp() override
    {
        {
            // The seed goes through its own connection inside a block. The connection is destroyed
            // before the data module opens its views, so those views read the seeded rows.
            db::Connection c;
            c.open(base.params());
            c.executeDirect(QStringLiteral("insert into CLIENTES (CODIGO, NOME) values (4, 'CAFE BRASIL LTDA')"));
            c.executeDirect(QStringLiteral("insert into CLIENTES (CODIGO, NOME) values (9, 'SOJA SUL SA')"));
            c.executeDirect(QStringLiteral("insert into PADRAO_RE_CAPA (COD_PADRAO_RE_CAPA, CLIENTE, REFERENCIA) "
                                           "values (3, 9, 'SOJA GRANEL')"));
        }
        dm = std::make_unique<TDM>(base.params(), relogio);
        dm->abrirVisoesIniciais();
        shell = std::make_unique<Shell>(prompts, relogio, pasta.path() + QLatin1Char('/'), QString());
        // The data module is handed to the shell after both exist, so the windows built in the
        // tests reach the same views the fixture opened.
        shell->definirDM(dm.get());
    }

    QVariant scalar(const char *sql) { return dm->conexao().queryValue(QString::fromLatin1(sql)); }

    template <class T>
    static T *filho(QWidget *janela, const char *nome)
    {
        // EXPECT rather than ASSERT: a missing widget is reported with its name, but the caller
        // still receives nullptr and goes on with it.
        T *f = janela->findChild<T *>(QString::fromLatin1(nome));
        EXPECT_TRUE(f) << nome;
        return f;
    }
    // As typed: the whole text at once, as the edit reports it.
    static void digitar(QWidget *janela, const char *campo, const QString &texto)
    {
        QLineEdit *e = filho<QLineEdit>(janela, campo);
        e->setText(texto);
        // QLineEdit::setText does not emit textEdited, so the signal is emitted by hand. This
        // reaches the slots that react only to a user's edit.
        emit e->textEdited(texto);
    }
};

} // namespace

TEST_F(CadastrosRe, AProductTypedIsStoredWithItsKey)
{
    TfrmProdutos janela(*shell, *dm);
    janela.show();
    // A new row is started before any field is typed; the edits write into that row.
    filho<QAbstractButton>(&janela, "btnInserir")->click();
    digitar(&janela, "dbPRODUTO", QStringLiteral("CAFE-60"));
    digitar(&janela, "dbNCM", QStringLiteral("09011110"));
    // PT_VALOR_CV 100 and ME_COM_QUANTIDADE 4 are the inputs of the unit value checked after the
    // save.
    digitar(&janela, "dbPT_VALOR_CV", QStringLiteral("100"));
    digitar(&janela, "dbME_COM_QUANTIDADE", QStringLiteral("4"));
    // Unit values are shown, never typed.
    EXPECT_EQ(janela.findChild<QLineEdit *>(QStringLiteral("dbME_COM_VALOR_CV")), nullptr);
    filho<QAbstractButton>(&janela, "btnSalvar")->click();
    // Key 1 shows that the first product in an empty table is numbered 1. PT_VALOR_CV is cast to
    // integer so that 100 compares without a decimal part.
    EXPECT_EQ(scalar("select COD_PRODUTOS || '|' || PRODUTO || '|' || NCM || '|' || cast(PT_VALOR_CV as integer) "
                     "from PRODUTOS")
                  .toString()
                  .toStdString(),
              "1|CAFE-60|09011110|100");
    // The unit value is derived after the save: PT_VALOR_CV 100 divided by ME_COM_QUANTIDADE 4
    // gives 25.
    EXPECT_EQ(janela.visao().value(QStringLiteral("ME_COM_VALOR_CV")).toDouble(), 25.0);
}

TEST_F(CadastrosRe, TemplatesAreThoseOfTheClientChosen)
{
    TfrmPadrao_RE janela(*shell, *dm);
    janela.show();
    QComboBox *cliente = filho<QComboBox>(&janela, "cbCliente");
    // The two seeded clients: index 0 is client 4, which has no template, and index 1 is client 9,
    // which holds template 3.
    ASSERT_EQ(cliente->count(), 2);
    EXPECT_EQ(janela.visao().recordCount(), 0); // the first client has none yet

    // Changing the combo reloads the view with the templates of client 9.
    cliente->setCurrentIndex(1);
    ASSERT_EQ(janela.visao().recordCount(), 1);
    EXPECT_EQ(janela.visao().value(QStringLiteral("REFERENCIA")).toString(), QStringLiteral("SOJA GRANEL"));

    // Client 4 is chosen again before inserting, so the new template takes CLIENTE 4.
    cliente->setCurrentIndex(0);
    filho<QAbstractButton>(&janela, "btnInserir")->click();
    digitar(&janela, "dbREFERENCIA", QStringLiteral("CAFE SANTOS"));
    digitar(&janela, "dbEXP_CNPJ", QStringLiteral("11222333000181"));
    filho<QAbstractButton>(&janela, "btnSalvar")->click();
    // Key 4 is one above the seeded template 3. The clock never moves, so CRIACAO and ALTERACAO
    // carry the same stamp.
    EXPECT_EQ(scalar("select CLIENTE || '|' || REFERENCIA || '|' || EXP_CNPJ || '|' || CRIACAO || '|' || ALTERACAO "
                     "from PADRAO_RE_CAPA where COD_PADRAO_RE_CAPA = 4")
                  .toString()
                  .toStdString(),
              "4|CAFE SANTOS|11222333000181|20260305140709|20260305140709");
}
