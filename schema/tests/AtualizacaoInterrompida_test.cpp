// An upgrade of a local database killed at any moment: the program that
// upgrades is a child process, killed while it copies, between statements of
// a real migration, after a random time and right after the swap; each next
// start finds a database that opens, and the last one upgrades it with every
// row in place.

#include "schema/Migracoes.h"
#include "testing/TempDatabase.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <ibase.h>

#include <csignal>
#include <map>

using namespace vestra;

namespace {

constexpr int kLimite = 180000;
// The schema the previous release shipped: the migrations after it are the
// real upgrade that gets killed.
constexpr int kVersaoAntiga = 8;

struct Saida {
    bool terminou = false; // false: killed
    int codigo = -1;
    QString saida, erros;
};

Saida iniciar(const QString &banco, const QString &interromperEm = {}, int matarAposMs = -1)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!interromperEm.isEmpty())
        env.insert(QStringLiteral("VESTRA_TESTE_INTERROMPER_ATUALIZACAO"), interromperEm);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VESTRA_ATUALIZAR_FILHO), {banco});
    if (!p.waitForStarted(kLimite))
        return {};
    if (matarAposMs >= 0 && !p.waitForFinished(matarAposMs))
        ::kill(pid_t(p.processId()), SIGKILL);
    p.waitForFinished(kLimite);
    return {p.exitStatus() == QProcess::NormalExit, p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Rows of every table of the old schema, and the texts of two of them.
using Retrato = std::map<QString, QString>;

Retrato retratar(db::Connection &c)
{
    Retrato r;
    db::Transaction tx(c, db::Transaction::Mode::ReadOnly);
    QStringList tabelas;
    {
        db::Statement st(tx, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
                                            "AND RDB$VIEW_BLR IS NULL AND RDB$RELATION_NAME NOT STARTING WITH 'SCHEMA_'"));
        st.execute();
        while (st.fetch())
            tabelas << st.value(0).toString();
    }
    for (const QString &t : tabelas) {
        db::Statement st(tx, QStringLiteral("SELECT COUNT(*) FROM ") + t);
        st.execute();
        st.fetch();
        r[t] = st.value(0).toString();
    }
    for (const char *sql : {"SELECT LIST(REFERENCIA || '/' || COALESCE(REF_CLIENTE, '-'), ',') FROM "
                            "(SELECT REFERENCIA, REF_CLIENTE FROM PROCESSO ORDER BY COD_PROCESSO)",
                            "SELECT LIST(NOME, ',') FROM (SELECT NOME FROM CLIENTES ORDER BY CODIGO)"}) {
        db::Statement st(tx, QString::fromLatin1(sql));
        st.execute();
        st.fetch();
        r[QString::fromLatin1(sql)] = st.value(0).toString();
    }
    tx.commit();
    return r;
}

struct Estado {
    int versao = -1;
    Retrato retrato;
};

Estado ler(const QString &banco)
{
    db::Connection c;
    c.open(fixtures::testAccount(banco));
    Estado e{schema::versaoEsquema(c), retratar(c)};
    c.close();
    return e;
}

} // namespace

TEST(AtualizacaoInterrompida, KilledAtAnyMomentTheNextStartUpgradesWithEveryRow)
{
    fixtures::TempDatabase temp(fixtures::TempDatabase::Schema::Empty);
    const QString banco = temp.path();
    {
        db::Connection c;
        c.open(temp.params());
        schema::migrar(c, kVersaoAntiga);
        ASSERT_EQ(schema::versaoEsquema(c), kVersaoAntiga);
        db::Transaction tx(c);
        db::Statement processo(tx, QStringLiteral("INSERT INTO PROCESSO (COD_PROCESSO, REFERENCIA, REF_CLIENTE) "
                                                  "VALUES (?, ?, ?)"));
        for (int i = 1; i <= 300; ++i) {
            processo.bindAll({i, QStringLiteral("EXP-%1/26").arg(i, 4, 10, QLatin1Char('0')),
                              i % 3 ? QVariant(QStringLiteral("PED-%1").arg(i)) : QVariant()});
            processo.execute();
        }
        db::Statement cliente(tx, QStringLiteral("INSERT INTO CLIENTES (CODIGO, NOME) VALUES (?, ?)"));
        for (int i = 1; i <= 40; ++i) {
            cliente.bindAll({i, QStringLiteral("Exportadora %1 Ltda").arg(i)});
            cliente.execute();
        }
        tx.commit();
    }
    const Estado antes = ler(banco);
    ASSERT_EQ(antes.retrato.at(QStringLiteral("PROCESSO")), QStringLiteral("300"));

    // Each moment leaves the file exactly as it was: the old version, every
    // row, and a database the next start can open.
    const QString momentos[] = {QStringLiteral("copia"), QStringLiteral("1"), QStringLiteral("2"),
                                QStringLiteral("14"), QStringLiteral("migrada")};
    for (const QString &momento : momentos) {
        const Saida s = iniciar(banco, momento);
        ASSERT_FALSE(s.terminou) << momento.toStdString() << ": " << s.saida.toStdString() << s.erros.toStdString();
        const Estado depois = ler(banco);
        EXPECT_EQ(depois.versao, kVersaoAntiga) << momento.toStdString();
        EXPECT_EQ(depois.retrato, antes.retrato) << momento.toStdString();
    }
    // Killed at random times, mid-statement included: the file is the old one
    // or the finished one, never something between.
    for (int i = 0; i < 3; ++i) {
        const int ms = QRandomGenerator::global()->bounded(50, 1500);
        const Saida s = iniciar(banco, {}, ms);
        const Estado depois = ler(banco);
        if (s.terminou) {
            ASSERT_EQ(s.codigo, 0) << s.erros.toStdString();
            break; // upgraded before the kill came
        }
        EXPECT_EQ(depois.versao, kVersaoAntiga) << ms << " ms";
        EXPECT_EQ(depois.retrato, antes.retrato) << ms << " ms";
    }

    // Killed right after the swap: the upgrade is whole.
    const bool jaAtualizado = ler(banco).versao == schema::ultimaVersao();
    if (!jaAtualizado) {
        const Saida s = iniciar(banco, QStringLiteral("troca"));
        EXPECT_FALSE(s.terminou);
    }
    Saida s = iniciar(banco);
    ASSERT_TRUE(s.terminou);
    ASSERT_EQ(s.codigo, 0) << s.erros.toStdString();
    EXPECT_FALSE(QFile::exists(banco + QStringLiteral(".atualizacao")));
    const Estado final = ler(banco);
    EXPECT_EQ(final.versao, schema::ultimaVersao());
    for (const auto &[chave, valor] : antes.retrato)
        EXPECT_EQ(final.retrato.at(chave), valor) << chave.toStdString();

    // The new tables work, primary keys included.
    db::Connection c;
    c.open(temp.params());
    c.executeDirect(QStringLiteral("INSERT INTO PROCESSO_DUE (COD_PROCESSO, COD_DUE) VALUES (1, 1)"));
    EXPECT_THROW(c.executeDirect(QStringLiteral("INSERT INTO PROCESSO_DUE (COD_PROCESSO, COD_DUE) VALUES (1, 1)")),
                 db::DbError);
}

TEST(AtualizacaoInterrompida, TheUserIsToldWhatHappened)
{
    fixtures::TempDatabase temp(fixtures::TempDatabase::Schema::Empty);
    {
        db::Connection c;
        c.open(temp.params());
        schema::migrar(c, kVersaoAntiga);
        c.executeDirect(QStringLiteral("INSERT INTO PROCESSO (COD_PROCESSO, REFERENCIA) VALUES (1, 'EXP-1')"));
    }
    // Open in another program: refused, in Portuguese, and left alone.
    {
        db::Connection outra;
        outra.open(temp.params());
        const Saida s = iniciar(temp.path());
        ASSERT_TRUE(s.terminou);
        EXPECT_EQ(s.codigo, 3);
        EXPECT_TRUE(s.erros.contains(QStringLiteral("está aberto em outro programa"))) << s.erros.toStdString();
        EXPECT_EQ(schema::versaoEsquema(outra), kVersaoAntiga);
    }
    ASSERT_FALSE(iniciar(temp.path(), QStringLiteral("3")).terminou);
    const Saida s = iniciar(temp.path());
    ASSERT_EQ(s.codigo, 0) << s.erros.toStdString();
    EXPECT_TRUE(s.saida.contains(QStringLiteral("Uma atualização anterior do banco de dados foi interrompida")))
        << s.saida.toStdString();
    EXPECT_TRUE(s.saida.contains(QStringLiteral("atualizado da versão %1 para a versão %2")
                                     .arg(kVersaoAntiga)
                                     .arg(schema::ultimaVersao())))
        << s.saida.toStdString();
    // A start with nothing to do says nothing.
    EXPECT_EQ(iniciar(temp.path()).saida.trimmed(), QString());
}

// A machine switched off keeps what was committed only with forced writes:
// new databases have them, and a database found without them gets them.
TEST(AtualizacaoInterrompida, DatabasesAreWrittenWithForcedWrites)
{
    const auto escritaForcada = [](db::Connection &c) {
        const char item = isc_info_forced_writes;
        char buffer[16] = {};
        ISC_STATUS_ARRAY status;
        isc_database_info(status, static_cast<isc_db_handle *>(c.handlePtr()), 1, &item, sizeof buffer, buffer);
        EXPECT_EQ(buffer[0], isc_info_forced_writes);
        return isc_vax_integer(buffer + 3, short(isc_vax_integer(buffer + 1, 2))) != 0;
    };
    fixtures::TempDatabase temp(fixtures::TempDatabase::Schema::Empty);
    {
        db::Connection c;
        c.open(temp.params());
        EXPECT_TRUE(escritaForcada(c));
    }
    QProcess gfix;
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"), temp.path(),
                                        QStringLiteral("-user"), temp.params().user});
    ASSERT_TRUE(gfix.waitForFinished(kLimite));
    ASSERT_EQ(gfix.exitCode(), 0) << gfix.readAllStandardError().toStdString();
    db::Connection c;
    c.open(temp.params());
    EXPECT_TRUE(escritaForcada(c));
}
