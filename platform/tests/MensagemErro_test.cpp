/*
 * Checks that engine errors are turned into Portuguese messages for the user. Most cases are real
 * refusals from a scratch database: a parent table with a check rule, a child table that
 * references it, and one row in each. That setup lets a duplicate key, a delete of a referenced
 * row, a dangling reference, a text too long, a broken rule and a missing required value each be
 * provoked. Two more errors are built directly from status codes of ibase.h. Each translated
 * message keeps the engine's text as its details.
 */
#include "platform/db/MensagemErro.h"
#include "testing/TempDatabase.h"

#include <ibase.h>

#include <gtest/gtest.h>

using namespace vestra;
using db::DbError;

namespace {

// The error the engine gives for `sql`, or a failed test.
DbError recusa(db::Connection &c, const QString &sql, const QVariantList &params = {})
{
    // Returns the engine's error; a statement that runs anyway is recorded as a failure and gives
    // an empty error, so the table of cases can still be built.
    try {
        c.executeDirect(sql, params);
    } catch (const DbError &e) {
        return e;
    }
    ADD_FAILURE() << "aceito: " << sql.toStdString();
    return DbError(QString());
}

} // namespace

TEST(MensagemErro, CommonRefusalsInPortugueseWithTheEnginesTextAsDetails)
{
    fixtures::TempDatabase temp(fixtures::TempDatabase::Schema::Empty);
    db::Connection c;
    c.open(temp.params());
    c.executeDirect(QStringLiteral("CREATE TABLE PAI (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(10) NOT NULL)"));
    c.executeDirect(QStringLiteral("CREATE TABLE FILHO (ID INTEGER NOT NULL PRIMARY KEY, PAI INTEGER REFERENCES PAI (ID))"));
    c.executeDirect(QStringLiteral("ALTER TABLE PAI ADD CONSTRAINT CK_NOME CHECK (NOME <> 'x')"));
    // These rows make the duplicate key and the delete of a referenced row fail; the length case
    // sends 11 characters into VARCHAR(10).
    c.executeDirect(QStringLiteral("INSERT INTO PAI VALUES (1, 'a')"));
    c.executeDirect(QStringLiteral("INSERT INTO FILHO VALUES (1, 1)"));

    const struct {
        const char *caso;
        DbError erro;
        QString texto;
    } casos[] = {
        {"chave repetida", recusa(c, QStringLiteral("INSERT INTO PAI VALUES (1, 'b')")),
         QStringLiteral("Já existe um registro com ID = 1 na tabela PAI.")},
        {"referenciado", recusa(c, QStringLiteral("DELETE FROM PAI WHERE ID = 1")),
         QStringLiteral("O registro com ID = 1 não pode ser excluído nem ter a chave alterada: há registros na tabela "
                        "FILHO que dependem dele.")},
        {"referência a nada", recusa(c, QStringLiteral("INSERT INTO FILHO VALUES (2, 9)")),
         QStringLiteral("O registro pai foi excluído por outra estação de trabalho: o valor PAI = 9 na tabela FILHO "
                        "se refere a um registro que não existe.")},
        {"longo demais", recusa(c, QStringLiteral("INSERT INTO PAI VALUES (2, ?)"), {QStringLiteral("12345678901")}),
         QStringLiteral("Um texto é longo demais para o seu campo: o campo aceita 10 caracteres e o texto tem 11.")},
        {"regra", recusa(c, QStringLiteral("INSERT INTO PAI VALUES (4, 'x')")),
         QStringLiteral("Um valor não atende à regra CK_NOME na tabela PAI.")},
        {"vazio", recusa(c, QStringLiteral("INSERT INTO PAI (ID) VALUES (3)")),
         QStringLiteral("O campo NOME da tabela PAI precisa ser preenchido.")},
        {"alterado por outra estação",
         DbError(QStringLiteral("deadlock\n-update conflicts with concurrent update"), {isc_deadlock, isc_update_conflict}),
         QStringLiteral("O registro foi alterado ou está em uso por outra estação de trabalho. Atualize os dados e tente "
                        "de novo.")},
        {"conexão perdida", DbError(QStringLiteral("Error writing data to the connection."), {isc_network_error, isc_net_write_err}),
         QStringLiteral("A conexão com o banco de dados foi perdida. Verifique a rede e o servidor e abra o sistema de novo.")},
    };
    // For every case the text is translated and the details are the engine's message word for
    // word. The text for the user joins both with a blank line and "Detalhes: ".
    for (const auto &caso : casos) {
        const db::MensagemErro m = db::mensagemErro(caso.erro);
        EXPECT_TRUE(m.traduzida) << caso.caso;
        EXPECT_EQ(m.texto, caso.texto) << caso.caso << ": " << caso.erro.message().toStdString();
        EXPECT_EQ(m.detalhes, caso.erro.message()) << caso.caso;
        EXPECT_EQ(db::textoParaUsuario(caso.erro), caso.texto + QStringLiteral("\n\nDetalhes: ") + caso.erro.message());
    }
    // Anything else keeps the engine's text.
    const DbError outro(QStringLiteral("Dynamic SQL Error"), {335544569L});
    EXPECT_FALSE(db::mensagemErro(outro).traduzida);
    // Without a translation the user gets the engine's message alone, with no details part.
    EXPECT_EQ(db::textoParaUsuario(outro), outro.message());
}
