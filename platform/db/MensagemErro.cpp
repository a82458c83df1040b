/*
 * Turns a DbError into a MensagemErro holding a Portuguese sentence for the user, the engine's own
 * text as details, and a flag saying whether the refusal was recognised. mensagemErro tests the
 * error's codes in a fixed order and pulls the table and the problematic key value out of the
 * engine's message with regular expressions. A WriteBackError skips the matching because its
 * message is already in Portuguese. textoParaUsuario joins the sentence and the details for
 * display.
 */
#include "platform/db/MensagemErro.h"

#include "platform/db/CachedView.h"

#include <ibase.h>

#include <QRegularExpression>

namespace vestra::db {

namespace {

// Returns the first capture group of the first match, or an empty string when nothing matches;
// every pattern passed here has exactly one group.
QString capturar(const QString &texto, const QString &padrao)
{
    const QRegularExpressionMatch m = QRegularExpression(padrao).match(texto);
    return m.hasMatch() ? m.captured(1) : QString();
}

// ("CODIGO" = 5, "ITEM" = 2) -> CODIGO = 5, ITEM = 2
QString valorChave(const QString &texto)
{
    // The greedy ".*" runs to the last ")" on that line of the message, so every column = value
    // pair of a composite key is kept.
    QString v = capturar(texto, QStringLiteral(R"(Problematic key value is \((.*)\))"));
    v.remove(QLatin1Char('"'));
    return v;
}

QString tabela(const QString &texto)
{
    // Example: `on table "ITEM"` gives ITEM, and the result is empty when the message names no
    // table.
    return capturar(texto, QStringLiteral(R"(on table "([^"]+)\")"));
}

QString naTabela(const QString &tab)
{
    // With no table the sentence closes straight after its key text instead of ending in a
    // dangling " na tabela ".
    return tab.isEmpty() ? QString() : QStringLiteral(" na tabela %1").arg(tab);
}

} // namespace

MensagemErro mensagemErro(const DbError &erro)
{
    // A write-back has put each row's refusal in Portuguese already; the
    // engine's words it kept are the details.
    if (const auto *gravacao = dynamic_cast<const WriteBackError *>(&erro))
        return {gravacao->message(), gravacao->engineText(), !gravacao->engineText().isEmpty()};
    const QString motor = erro.message();
    // Both fields start as the engine's text and traduzida starts true; only the final else clears
    // the flag.
    MensagemErro m{motor, motor, true};
    const QString tab = tabela(motor);
    const QString chave = valorChave(motor);

    // The branches are tried in order and the first matching code wins. Example: `("CODIGO" = 5,
    // "ITEM" = 2)` on table "ITEM" reads "Já existe um registro com CODIGO = 5, ITEM = 2 na tabela
    // ITEM."
    if (erro.isUniqueViolation()) {
        m.texto = chave.isEmpty() ? QStringLiteral("Já existe um registro com a mesma chave%1.").arg(naTabela(tab))
                                  : QStringLiteral("Já existe um registro com %1%2.").arg(chave, naTabela(tab));
    } else if (erro.hasCode(isc_foreign_key_references_present)) {
        m.texto = QStringLiteral("O registro%1 não pode ser excluído nem ter a chave alterada: há registros%2 que "
                                 "dependem dele.")
                      .arg(chave.isEmpty() ? QString() : QStringLiteral(" com ") + chave, naTabela(tab));
    } else if (erro.hasCode(isc_foreign_key_target_doesnt_exist) || erro.hasCode(isc_foreign_key)) {
        // Rows are written under parents read before: a parent gone is one
        // another workstation deleted.
        m.texto = QStringLiteral("O registro pai foi excluído por outra estação de trabalho: o valor%1%2 se refere a "
                                 "um registro que não existe.")
                      .arg(chave.isEmpty() ? QString() : QStringLiteral(" ") + chave, naTabela(tab));
    } else if (erro.hasCode(isc_check_constraint)) {
        // The rule's name may be quoted or bare and stops at a quote or whitespace; the next line
        // takes the table the same way.
        const QString regra = capturar(motor, QStringLiteral(R"re(CHECK constraint "?([^"\s]+)"? on view or table)re"));
        const QString tabRegra = capturar(motor, QStringLiteral(R"re(on view or table "?([^"\s]+))re"));
        m.texto = QStringLiteral("Um valor não atende à regra%1%2.")
                      .arg(regra.isEmpty() ? QString() : QStringLiteral(" ") + regra, naTabela(tabRegra));
    } else if (erro.isUpdateConflict() || erro.isLockTimeout()) {
        // A lock conflict, a deadlock and a wait that ran out alike.
        m.texto = QStringLiteral("O registro foi alterado ou está em uso por outra estação de trabalho. "
                                 "Atualize os dados e tente de novo.");
    } else if (erro.hasCode(isc_network_error) || erro.hasCode(isc_net_read_err) || erro.hasCode(isc_net_write_err)
               || erro.hasCode(isc_lost_db_connection) || erro.hasCode(isc_conn_lost) || erro.hasCode(isc_shutdown)
               || erro.hasCode(isc_att_shutdown)) {
        m.texto = QStringLiteral("A conexão com o banco de dados foi perdida. Verifique a rede e o servidor e "
                                 "abra o sistema de novo.");
    } else if (erro.hasCode(isc_string_truncation)) {
        // Example: "expected length 10, actual 12" gives "o campo aceita 10 caracteres e o texto
        // tem 12".
        const QRegularExpressionMatch n =
            QRegularExpression(QStringLiteral(R"(expected length (\d+), actual (\d+))")).match(motor);
        m.texto = n.hasMatch() ? QStringLiteral("Um texto é longo demais para o seu campo: o campo aceita %1 "
                                                "caracteres e o texto tem %2.")
                                     .arg(n.captured(1), n.captured(2))
                               : QStringLiteral("Um texto é longo demais para o seu campo.");
    } else if (erro.hasCode(isc_not_valid) || erro.hasCode(isc_not_valid_for)) {
        const QRegularExpressionMatch n =
            QRegularExpression(QStringLiteral(R"re(column "([^"]+)"\."([^"]+)", value "\*\*\* null \*\*\*")re"))
                .match(motor);
        // Group 1 is the table and group 2 the column, so they are passed swapped to fit "campo %1
        // da tabela %2".
        if (n.hasMatch())
            m.texto = QStringLiteral("O campo %1 da tabela %2 precisa ser preenchido.").arg(n.captured(2), n.captured(1));
        else
            m.texto = QStringLiteral("Um valor não é aceito pelo seu campo.");
    } else {
        // An unknown refusal keeps the engine's text as texto.
        m.traduzida = false;
    }
    return m;
}

QString textoParaUsuario(const DbError &erro)
{
    const MensagemErro m = mensagemErro(erro);
    // An untranslated message already is the engine's text, so adding details would only repeat
    // it.
    if (!m.traduzida)
        return m.texto;
    return m.texto + QStringLiteral("\n\nDetalhes: ") + m.detalhes;
}

} // namespace vestra::db
