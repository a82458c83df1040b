/*
 * Installs change-log triggers on each table listed by tabelasAuditadas. The column metadata and
 * primary key are read from the RDB$ system tables, each in its own read-only transaction.
 * Computed, array, secret and binary columns are filtered out. One AFTER trigger is generated for
 * insert, update and delete, calling LOG_ANOTAR once per logged column with the old and new values
 * as text. The L and N variables are passed into each call and replaced by its returned values, so
 * the calls of one trigger run share them. Trigger names come from nomeGatilho, so creating,
 * dropping and the completeness check all agree.
 */
#include "schema/GatilhosLog.h"

namespace vestra::schema {

namespace {

// Values are kept as text of at most this many characters (LOG_PRE.VALOR).
constexpr int kTamanhoValor = 1000;

// RDB$FIELDS.RDB$FIELD_TYPE codes that need more than a plain cast.
constexpr int kTipoChar = 14;
constexpr int kTipoVarchar = 37;
constexpr int kTipoCstring = 40;
constexpr int kTipoQuad = 9;
constexpr int kTipoBlobId = 45;
constexpr int kTipoBlob = 261;
constexpr int kSubTipoTexto = 1;
constexpr int kCharsetOctets = 1;

// Picks the trigger name prefix, the event, the one-letter code passed to LOG_ANOTAR and which of
// the old and new values are logged.
enum class Acao { Inclusao, Alteracao, Exclusao };

struct Coluna {
    QString nome;
    int tipo, subTipo, charset; // of RDB$FIELDS
};

// Double-quotes a name and doubles any inner quote, keeping its case exactly: My"T becomes
// "My""T".
QString identificador(const QString &nome)
{
    return QLatin1Char('"') + QString(nome).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Single-quotes a text for SQL and doubles any inner single quote.
QString literal(const QString &texto)
{
    return QLatin1Char('\'') + QString(texto).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// For Alteracao on PROCESSO this gives LOGU_PROCESSO.
QString nomeGatilho(Acao acao, const QString &tabela)
{
    const char *prefixo = acao == Acao::Inclusao ? "LOGI_" : acao == Acao::Alteracao ? "LOGU_" : "LOGD_";
    return QString::fromLatin1(prefixo) + tabela;
}

// Binary values (blobs other than text, strings of octets) are not logged.
bool registravel(const Coluna &c)
{
    // Text types are logged unless their character set is octets. Blobs are logged only when they
    // are of the text subtype and not octets. Quad and blob id columns are never logged, and any
    // other type is.
    switch (c.tipo) {
    case kTipoChar:
    case kTipoVarchar:
    case kTipoCstring:
        return c.charset != kCharsetOctets;
    case kTipoBlob:
        return c.subTipo == kSubTipoTexto && c.charset != kCharsetOctets;
    case kTipoQuad:
    case kTipoBlobId:
        return false;
    default:
        return true;
    }
}

// The text of `valor` (OLD."X" or NEW."X"), cut before any cast so that no
// length of value can fail the write.
QString expressaoTexto(const Coluna &c, const QString &valor)
{
    const QString tam = QString::number(kTamanhoValor);
    switch (c.tipo) {
    case kTipoChar:
    case kTipoVarchar:
    case kTipoCstring:
        return QStringLiteral("LEFT(%1, %2)").arg(valor, tam);
    case kTipoBlob:
        return QStringLiteral("CAST(SUBSTRING(%1 FROM 1 FOR %2) AS VARCHAR(%2))").arg(valor, tam);
    default: // numbers, dates, times, booleans: as the engine prints them
        return QStringLiteral("CAST(%1 AS VARCHAR(%2))").arg(valor, tam);
    }
}

// Columns come in table position order. The fifth field is 1 only for plain stored columns.
// `existe` is set by any row, even one filtered out, so a table whose columns are all filtered
// returns an empty list instead of throwing.
QVector<Coluna> colunasRegistradas(db::Connection &c, const QString &tabela)
{
    db::Transaction tx(c, db::Transaction::Mode::ReadOnly);
    db::Statement st(tx, QStringLiteral(
        "SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, COALESCE(F.RDB$FIELD_SUB_TYPE, 0), "
        "COALESCE(F.RDB$CHARACTER_SET_ID, 0), "
        "CASE WHEN F.RDB$COMPUTED_BLR IS NULL AND COALESCE(F.RDB$DIMENSIONS, 0) = 0 THEN 1 ELSE 0 END "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_POSITION"));
    st.bind(0, tabela);
    st.execute();
    QVector<Coluna> colunas;
    bool existe = false;
    while (st.fetch()) {
        existe = true;
        // Computed columns and arrays are left out with the secrets.
        const Coluna col{st.value(0).toString(), st.value(1).toInt(), st.value(2).toInt(), st.value(3).toInt()};
        if (st.value(4).toInt() == 1 && !colunaSecreta(col.nome) && registravel(col))
            colunas.append(col);
    }
    tx.commit();
    if (!existe)
        throw db::DbError(QStringLiteral("Tabela do registro de alterações não encontrada: %1").arg(tabela));
    return colunas;
}

// The columns of the table's primary key, in key order.
QStringList colunasChave(db::Connection &c, const QString &tabela)
{
    db::Transaction tx(c, db::Transaction::Mode::ReadOnly);
    db::Statement st(tx, QStringLiteral(
        "SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS RC "
        "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
        "WHERE RC.RDB$RELATION_NAME = ? AND RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' ORDER BY S.RDB$FIELD_POSITION"));
    st.bind(0, tabela);
    st.execute();
    QStringList chave;
    while (st.fetch())
        chave << st.value(0).toString();
    tx.commit();
    return chave;
}

// Every record says which row changed: the key columns come first, in the
// before and the after lists alike, even when they did not change; the
// other columns follow when they changed. A write that changes no logged
// column still leaves no trace.
QString sqlGatilho(Acao acao, const QString &tabela, const QVector<Coluna> &colunas, const QStringList &chave)
{
    const char *momento = acao == Acao::Inclusao ? "INSERT" : acao == Acao::Alteracao ? "UPDATE" : "DELETE";
    // POSITION 32000 orders this trigger after triggers of lower position on the same event. L and
    // N start unset and are carried through each LOG_ANOTAR call.
    QString sql = QStringLiteral("CREATE OR ALTER TRIGGER %1 FOR %2 ACTIVE AFTER %3 POSITION 32000\n"
                                 "AS\n"
                                 "DECLARE VARIABLE L INTEGER;\n"
                                 "DECLARE VARIABLE N INTEGER;\n"
                                 "BEGIN\n")
                      .arg(identificador(nomeGatilho(acao, tabela)), identificador(tabela),
                           QString::fromLatin1(momento));
    const QString tabelaLiteral = literal(tabela);
    const QString codigo = acao == Acao::Inclusao ? QStringLiteral("'I'")
                           : acao == Acao::Alteracao ? QStringLiteral("'U'")
                                                     : QStringLiteral("'D'");
    auto anotar = [&](const Coluna &col) {
        const QString id = identificador(col.nome);
        const QString antes = expressaoTexto(col, QStringLiteral("OLD.") + id);
        const QString depois = expressaoTexto(col, QStringLiteral("NEW.") + id);
        // An insert logs NULL before and the new value after, a delete logs the old value and
        // NULL, and an update logs both.
        const QString valores = acao == Acao::Inclusao ? QStringLiteral("NULL, ") + depois
                                : acao == Acao::Exclusao ? antes + QStringLiteral(", NULL")
                                                         : antes + QStringLiteral(", ") + depois;
        return QStringLiteral("EXECUTE PROCEDURE LOG_ANOTAR(%1, :L, :N, %2, %3, %4) RETURNING_VALUES :L, :N;\n")
            .arg(tabelaLiteral, codigo, literal(col.nome), valores);
    };
    auto condicao = [&](const Coluna &col) {
        const QString id = identificador(col.nome);
        switch (acao) {
        case Acao::Inclusao:
            return QStringLiteral("NEW.%1 IS NOT NULL").arg(id);
        case Acao::Alteracao:
            return QStringLiteral("OLD.%1 IS DISTINCT FROM NEW.%1").arg(id);
        case Acao::Exclusao:
            break;
        }
        return QStringLiteral("OLD.%1 IS NOT NULL").arg(id);
    };

    // daChave follows key order. A key column missing from `colunas` (secret or binary) is
    // skipped, and the other columns keep their table order.
    QVector<Coluna> daChave, demais;
    for (const QString &nome : chave)
        for (const Coluna &col : colunas)
            if (col.nome == nome)
                daChave.append(col);
    for (const Coluna &col : colunas)
        if (!chave.contains(col.nome))
            demais.append(col);

    if (!daChave.isEmpty()) {
        QString chaveAnotada;
        for (const Coluna &col : daChave)
            chaveAnotada += QStringLiteral("    ") + anotar(col);
        // On update the key block runs only if any logged column, key or not, is distinct from
        // before. On insert and delete the key is always logged.
        if (acao == Acao::Alteracao) {
            QStringList mudou;
            for (const Coluna &col : colunas)
                mudou << condicao(col);
            sql += QStringLiteral("  IF (%1) THEN\n  BEGIN\n%2  END\n")
                       .arg(mudou.join(QStringLiteral("\n      OR ")), chaveAnotada);
        } else {
            sql += chaveAnotada;
        }
    }
    // Other columns are logged on insert and delete only when non-null, and on update only when
    // changed.
    for (const Coluna &col : demais)
        sql += QStringLiteral("  IF (%1) THEN\n    %2").arg(condicao(col), anotar(col));
    sql += QStringLiteral("END");
    return sql;
}

bool gatilhoExiste(db::Connection &c, const QString &nome)
{
    return c.queryValue(QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?"), {nome}).toInt()
           > 0;
}

// Rewraps a database error with the table's name while keeping the engine's error codes.
void executar(db::Connection &c, const QString &sql, const QString &tabela)
{
    try {
        c.executeDirect(sql);
    } catch (const db::DbError &e) {
        throw db::DbError(QStringLiteral("Falha ao criar o registro de alterações de %1: %2").arg(tabela, e.message()),
                          e.codes());
    }
}

} // namespace

const QStringList &tabelasAuditadas()
{
    // Eight tables; creation, removal and the completeness check all walk this list in this order.
    static const QStringList tabelas{
        QStringLiteral("PROCESSO"),    QStringLiteral("CLIENTES"),    QStringLiteral("EXPORTADOR"),
        QStringLiteral("IMPORTADOR"),  QStringLiteral("FABRICANTE"),  QStringLiteral("DESPACHANTE"),
        QStringLiteral("CONFIGURACOES"), QStringLiteral("USUARIOS"),
    };
    return tabelas;
}

bool colunaSecreta(const QString &coluna)
{
    // The long words match anywhere in the upper-cased name. For example, "USER_PASSWORD" is
    // secret.
    const QString nome = coluna.toUpper();
    for (const char *trecho : {"SENHA", "PASSWORD", "PASSWD", "PASSPHRASE", "SECRET", "SEGREDO"})
        if (nome.contains(QLatin1String(trecho)))
            return true;
    // Short words only as whole parts of the name: "CERT_PASS", not "PASSAPORTE".
    for (const QString &parte : nome.split(QLatin1Char('_')))
        for (const char *palavra : {"PASS", "PWD", "PIN", "TOKEN"})
            if (parte == QLatin1String(palavra))
                return true;
    return false;
}

// Checks each of the three names first, so tables without some triggers do not make the drop fail.
void removerGatilhosLog(db::Connection &c)
{
    for (const QString &tabela : tabelasAuditadas())
        for (Acao acao : {Acao::Inclusao, Acao::Alteracao, Acao::Exclusao}) {
            const QString nome = nomeGatilho(acao, tabela);
            if (gatilhoExiste(c, nome))
                executar(c, QStringLiteral("DROP TRIGGER ") + identificador(nome), tabela);
        }
}

// CREATE OR ALTER lets this run again over existing triggers. The metadata is read once per table
// and used for all three triggers.
void recriarGatilhosLog(db::Connection &c)
{
    for (const QString &tabela : tabelasAuditadas()) {
        const QVector<Coluna> colunas = colunasRegistradas(c, tabela);
        const QStringList chave = colunasChave(c, tabela);
        for (Acao acao : {Acao::Inclusao, Acao::Alteracao, Acao::Exclusao})
            executar(c, sqlGatilho(acao, tabela, colunas, chave), tabela);
    }
}

bool gatilhosLogCompletos(db::Connection &c)
{
    QStringList marcadores;
    QVariantList nomes;
    for (const QString &tabela : tabelasAuditadas())
        for (Acao acao : {Acao::Inclusao, Acao::Alteracao, Acao::Exclusao}) {
            marcadores << QStringLiteral("?");
            nomes << nomeGatilho(acao, tabela);
        }
    // One query with 24 placeholders, three names for each of the eight tables, counts the
    // triggers found.
    const int existentes = c.queryValue(QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME IN (%1)")
                                            .arg(marcadores.join(QLatin1Char(','))),
                                        nomes)
                               .toInt();
    // True only when every expected trigger exists; one missing name makes the count fall short.
    return existentes == nomes.size();
}

} // namespace vestra::schema
