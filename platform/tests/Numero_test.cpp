/*
 * Checks how numbers are read from typed text and written for display, for XML and in a data view.
 * Typed text takes the comma as the decimal mark; a point is a thousands mark only where that is
 * the sole reading, and text that reads both ways is refused as ambiguous. Rounding goes half away
 * from zero and never yields a negative zero. Display uses Brazilian marks, while the XML forms
 * always use a point and no thousands mark, whatever the locale. A CachedView column and its
 * ViewModel grid apply the same rules and report refusals.
 */
#include "platform/db/CachedView.h"
#include "platform/db/Database.h"
#include "platform/db/ViewModel.h"
#include "platform/io/Numero.h"
#include "testing/LocalePtBr.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <gtest/gtest.h>

using namespace vestra;

TEST(Numero, DecimalTextKeepsItsScale)
{
    // A single point followed by exactly three digits, as in "12.345", could be either mark and is
    // ambiguous. Any other count of digits after it, a leading 0 before it, more than one group of
    // three or a comma after it settles the reading.
    const struct {
        const char *texto;
        std::optional<double> valor;
        bool ambiguo = false;
    } casos[] = {
        {"1.234,56", 1234.56},
        {"1234,56", 1234.56},
        {"0.125", 0.125},
        {"1.5", 1.5},
        {"1234.5678", 1234.5678},
        {"0.1234", 0.1234},
        {".5", 0.5},
        {",5", 0.5},
        {"-1.234,5", -1234.5},
        {" 42 ", 42},
        {"1.234.567", 1234567},
        {"1.234.567,8", 1234567.8},
        {"012.345", 12.345}, // a group of thousands never starts with 0
        {"12.345", std::nullopt, true},
        {"1.234", std::nullopt, true},
        {"-123.456", std::nullopt, true},
        {"1.23,4", std::nullopt},
        {"1,2,3", std::nullopt},
        {"12.34.5", std::nullopt},
        {"12.", std::nullopt},
        {"1e5", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
    };
    // `valor` is empty both for text that is not a number and for ambiguous text; only `ambiguo`
    // tells them apart.
    for (const auto &c : casos) {
        const io::LeituraNumero l = io::lerNumero(QString::fromUtf8(c.texto));
        EXPECT_EQ(l.valor, c.valor) << c.texto;
        EXPECT_EQ(l.ambiguo, c.ambiguo) << c.texto;
    }
}

TEST(Numero, TypedNumbersAreRefusedWithTheRulesMessageAndAskedAgain)
{
    // The refusal names both readings of the ambiguous text, and an empty refusal means the text
    // is accepted.
    EXPECT_EQ(io::recusaNumero(u"1.500"), QStringLiteral("\"1.500\" é ambíguo: escreva 1500 ou 1,500 (a vírgula separa os decimais)."));
    EXPECT_TRUE(io::recusaNumero(u"12x3").startsWith(QStringLiteral("\"12x3\" não é um número válido")));
    EXPECT_TRUE(io::recusaNumero(u"1.234,56").isEmpty());

    // Each typed answer is followed by the message it must cause, until a valid answer ends the
    // prompt.
    fixtures::ScriptedPrompts p;
    p.digitar("Valor", "1.500")
        .mensagem("\"1.500\" é ambíguo")
        .digitar("Valor", "12x3")
        .mensagem("\"12x3\" não é um número válido")
        .digitar("Valor", " 1,5 ");
    const auto n = p.entradaNumero(QStringLiteral("T"), QStringLiteral("Valor"));
    ASSERT_TRUE(n && n->valor);
    // The value comes from the trimmed text, which is also the text kept.
    EXPECT_EQ(*n->valor, 1.5);
    EXPECT_EQ(n->texto, QStringLiteral("1,5"));
    // Each time the box shows what was typed, to be corrected.
    EXPECT_EQ(p.propostos(), (QStringList{"", "1.500", "12x3"}));

    // An empty answer ends the prompt with no value, while a cancel gives no result at all.
    p.digitar("Valor", "").cancelarEntrada("Valor");
    const auto vazio = p.entradaNumero(QStringLiteral("T"), QStringLiteral("Valor"));
    ASSERT_TRUE(vazio);
    EXPECT_FALSE(vazio->valor);
    EXPECT_FALSE(p.entradaNumero(QStringLiteral("T"), QStringLiteral("Valor")));

    // The integer prompt refuses a decimal the same way and then returns 2.
    p.digitar("Item", "1,5").mensagem("\"1,5\" não é um número inteiro válido.").digitar("Item", "2");
    EXPECT_EQ(p.entradaInteiro(QStringLiteral("T"), QStringLiteral("Item")), std::optional<std::optional<int>>(2));
}

// 2.675 is stored just below its decimal value and 12 × 2.72875 is 32.745 in decimal, yet they
// show as 2,68 and 32,75. -2.5 gives -3, half away from zero, and 999.995 carries into a new group
// of thousands.
TEST(Numero, RoundingRuleAndDisplay)
{
    const struct {
        double valor;
        const char *formato;
        const char *texto;
    } casos[] = {
        {2.675, "#,##0.00", "2,68"},
        {12 * 2.72875, "#,##0.00", "32,75"},
        {0.125, "0.00", "0,13"},
        {-0.125, "0.00", "-0,13"},
        {-0.001, "#,##0.00", "0,00"}, // never "-0,00"
        {1234567.891, "#,##0.00", "1.234.567,89"},
        {1234567.891, "0.00", "1234567,89"},
        {1.000005, "#0.00000", "1,00001"},
        {999.995, "#,##0.00", "1.000,00"},
        {12.34567, "", "12,34567"},
        {0.1 + 0.2, "", "0,3"},
        {-2.5, "#0", "-3"},
    };
    // An empty mask shows 0.1 + 0.2 as 0,3 and keeps 12,34567 whole.
    for (const auto &c : casos)
        EXPECT_EQ(io::formatarComMascara(c.valor, QString::fromUtf8(c.formato)), QString::fromUtf8(c.texto))
            << c.valor << " " << c.formato;
    EXPECT_DOUBLE_EQ(io::arredondar(12 * 2.72875, 2), 32.75);
    EXPECT_DOUBLE_EQ(io::arredondar(2.675, 2), 2.68);
    // -0.001 rounds to a zero without the sign bit.
    EXPECT_EQ(std::signbit(io::arredondar(-0.001, 2)), false);
}

// XML and web texts keep "." under a Brazilian locale, in C and in Qt.
TEST(Numero, XmlFormsIgnoreTheLocale)
{
    fixtures::LocalePtBr ptBr;
    // The rest proves nothing without the pt_BR locale, so the test stops here if that locale is
    // missing.
    ASSERT_TRUE(ptBr.ativo()) << "no pt_BR locale under " << ptBr.locpath();
    const struct {
        double valor;
        const char *formato; // "#0.00", "#0.00000" or "" for "as text"
        const char *texto;
    } casos[] = {
        {1234.5, "#0.00", "1234.50"},
        {3, "#0.00000", "3.00000"},
        {2.5, "", "2.5"},
        {5, "", "5"},
        {0.125, "#0.00", "0.13"},
        {12 * 2.72875, "#0.00", "32.75"},
        {-0.004, "#0.00", "0.00"}, // never "-0.00"
        {-0.000001, "#0.00000", "0.00000"},
        {-1.005, "#0.00", "-1.01"}, // half away from zero
        {0.3, "#0.00", "0.30"},
        {0.1 + 0.2, "", "0.3"},
        {1234567.891, "#0.00", "1234567.89"}, // no thousands mark
        {99999999999.995, "#0.00", "100000000000.00"},
        {0.000012345, "", "0.000012345"},
        {-7.25, "", "-7.25"},
        {1e15, "", "1000000000000000"},
        {0, "#0.00", "0.00"},
        {0.5, "#0.00000", "0.50000"},
        {0.000005, "#0.00000", "0.00001"},
    };
    for (const auto &c : casos) {
        const QString formato = QString::fromUtf8(c.formato);
        const QString esperado = QString::fromUtf8(c.texto);
        EXPECT_EQ(io::formatarComMascara(c.valor, formato, io::Separador::Ponto), esperado) << c.valor << " " << c.formato;
        // Each mask has a shortcut: xml2 for two decimals, xml5 for five and xmlTexto for plain
        // text. Each must match formatarComMascara with the point.
        if (formato == u"#0.00")
            EXPECT_EQ(io::xml2(c.valor), esperado) << c.valor;
        else if (formato == u"#0.00000")
            EXPECT_EQ(io::xml5(c.valor), esperado) << c.valor;
        else
            EXPECT_EQ(io::xmlTexto(c.valor), esperado) << c.valor;
    }
    // R2 and R5 are the formatted value read back.
    EXPECT_DOUBLE_EQ(io::R2(12 * 2.72875), 32.75);
    EXPECT_DOUBLE_EQ(io::R5(1.000005), 1.00001);
    // The read-back value has no negative zero either.
    EXPECT_FALSE(std::signbit(io::R2(-0.001)));
    // The display keeps the comma.
    EXPECT_EQ(io::formatarComMascara(1234.5, QStringLiteral("#,##0.00")), QStringLiteral("1.234,50"));
}

// Each test gets a scratch table V with one row (ID 1, VALOR 0), opened through a view whose VALOR
// column is displayed with "#,##0.00".
class NumeroNaVisao : public ::testing::Test {
protected:
    fixtures::TempDatabase temp{fixtures::TempDatabase::Schema::Empty};
    db::Connection c;
    std::unique_ptr<db::CachedView> v;

    void SetUp() override
    {
        c.open(temp.params());
        c.executeDirect(QStringLiteral("CREATE TABLE V (ID INTEGER NOT NULL PRIMARY KEY, VALOR DOUBLE PRECISION)"));
        c.executeDirect(QStringLiteral("INSERT INTO V VALUES (1, 0)"));
        db::FieldDef valor = db::storedField(QStringLiteral("VALOR"), db::FieldType::Double);
        valor.displayFormat = QStringLiteral("#,##0.00");
        v = std::make_unique<db::CachedView>(c, QStringLiteral("cdsV"), QStringLiteral("V"),
                                             QStringLiteral("select * from V order by ID"),
                                             QVector<db::FieldDef>{db::storedField(QStringLiteral("ID"), db::FieldType::Integer, 0, true), valor});
        v->open();
    }
};

TEST_F(NumeroNaVisao, TextSetIntoANumericColumnFollowsTheRule)
{
    v->edit();
    const struct {
        const char *texto;
        double valor; // 0 with `recusado`
        bool recusado = false;
    } casos[] = {
        {"0.125", 0.125}, {"1.5", 1.5}, {"1.234,56", 1234.56}, {"1234,56", 1234.56},
        {"12.345", 0, true}, {"x", 0, true},
    };
    for (const auto &caso : casos) {
        // VALOR is set to 7.0 before each case, so a refused text shows by leaving 7.0 in place.
        v->setValue(QStringLiteral("VALOR"), 7.0);
        if (caso.recusado) {
            try {
                // Text set into a Double field is read with the typed-number rules. A refused text
                // throws DbError, and for ambiguous text the message points to the comma.
                v->setValue(QStringLiteral("VALOR"), QString::fromUtf8(caso.texto));
                ADD_FAILURE() << caso.texto << " aceito";
            } catch (const db::DbError &e) {
                if (QByteArray(caso.texto) == "12.345")
                    EXPECT_TRUE(e.message().contains(QStringLiteral("use a vírgula"))) << e.message().toStdString();
            }
            EXPECT_EQ(v->value(QStringLiteral("VALOR")).toDouble(), 7.0) << caso.texto;
        } else {
            v->setValue(QStringLiteral("VALOR"), QString::fromUtf8(caso.texto));
            EXPECT_DOUBLE_EQ(v->value(QStringLiteral("VALOR")).toDouble(), caso.valor) << caso.texto;
        }
    }
    v->cancel();
}

TEST_F(NumeroNaVisao, GridShowsTheRoundingRuleAndEditsThatFailAreReported)
{
    db::ViewModel modelo(*v);
    const QModelIndex celula = modelo.index(0, modelo.columnOf(QStringLiteral("VALOR")));
    v->edit();
    v->setValue(QStringLiteral("VALOR"), 12 * 2.72875);
    // The grid shows the value through the field's mask, so 12 × 2.72875 appears as 32,75.
    EXPECT_EQ(modelo.data(celula).toString(), QStringLiteral("32,75"));
    v->setValue(QStringLiteral("VALOR"), 2.675);
    EXPECT_EQ(modelo.data(celula).toString(), QStringLiteral("2,68"));

    // A refused value ends in a report, not in an exception thrown through
    // the event loop of the view that called setData.
    QStringList erros;
    QObject::connect(&modelo, &db::ViewModel::editFailed, [&erros](const QString &m) { erros << m; });
    // setData returns false and emits editFailed with the refusal, and the stored value stays
    // 2.675.
    EXPECT_FALSE(modelo.setData(celula, QStringLiteral("12.345")));
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros[0].contains(QStringLiteral("vírgula")));
    EXPECT_DOUBLE_EQ(v->value(QStringLiteral("VALOR")).toDouble(), 2.675);
    v->cancel();
}
