#include "schema/Migracoes.h"

#include "schema/GatilhosLog.h"

#include "platform/db/MotorEmbutido.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vestra::schema {

namespace {

// Each entry is one schema version, in order. Never edit a script that has
// shipped: add the next one.
const char *const kScripts[] = {
    ":/schema/sql/001_nucleo.sql",
    ":/schema/sql/002_senha_hash.sql",
    ":/schema/sql/003_log_alteracoes.sql",
    ":/schema/sql/004_tabelas_referencia.sql",
    ":/schema/sql/005_referencia_unica.sql",
    ":/schema/sql/006_log_chave.sql",
    ":/schema/sql/007_indices_log.sql",
    ":/schema/sql/008_registro_cliente.sql",
    ":/schema/sql/009_due.sql",
    ":/schema/sql/010_drawback_ncm_texto.sql",
    ":/schema/sql/011_re.sql",
    ":/schema/sql/012_re_rateio_dividido.sql",
    ":/schema/sql/013_de.sql",
    ":/schema/sql/014_followup_numerario.sql",
    ":/schema/sql/015_r_csv.sql",
};

QString lerScript(const char *path)
{
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly))
        throw db::DbError(QStringLiteral("Script do banco de dados não encontrado: %1").arg(QString::fromLatin1(path)));
    return QString::fromUtf8(f.readAll());
}

// Tests kill the upgrading program at chosen moments to show that no moment
// spoils the database: VESTRA_TESTE_INTERROMPER_ATUALIZACAO names the moment
// ("copia", "migrada", "troca", or the count of statements committed).
void pontoDeInterrupcao(const QString &momento)
{
    static const QString alvo = qEnvironmentVariable("VESTRA_TESTE_INTERROMPER_ATUALIZACAO");
    if (!alvo.isEmpty() && alvo == momento)
        std::raise(SIGKILL);
}

int g_comandosFeitos = 0;

bool tabelaExiste(db::Connection &c, const QString &nome)
{
    return c.queryValue(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"), {nome})
               .toInt()
           > 0;
}

} // namespace

QStringList dividirScript(const QString &script)
{
    QString terminator = QStringLiteral(";");
    const QString firstLine = script.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (firstLine.compare(QStringLiteral("-- terminador ^"), Qt::CaseInsensitive) == 0)
        terminator = QStringLiteral("^");
    QStringList statements;
    QString current;
    for (const QString &line : script.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (current.trimmed().isEmpty() && (trimmed.isEmpty() || trimmed.startsWith(QStringLiteral("--"))))
            continue;
        if (trimmed.endsWith(terminator)) {
            current += line.left(line.lastIndexOf(terminator));
            if (!current.trimmed().isEmpty())
                statements << current.trimmed();
            current.clear();
        } else {
            current += line + QLatin1Char('\n');
        }
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

int ultimaVersao()
{
    return int(std::size(kScripts));
}

int versaoEsquema(db::Connection &c)
{
    if (!tabelaExiste(c, QStringLiteral("SCHEMA_VERSAO")))
        return 0;
    return c.queryValue(QStringLiteral("SELECT COALESCE(MAX(VERSAO), 0) FROM SCHEMA_VERSAO")).toInt();
}

namespace {

// How many statements of an upgrade that stopped half way are already in
// place: each statement commits together with this count, so the next
// upgrade goes on from the statement that failed.
void criarTabelaPassos(db::Connection &c)
{
    if (!tabelaExiste(c, QStringLiteral("SCHEMA_PASSO")))
        c.executeDirect(QStringLiteral("CREATE TABLE SCHEMA_PASSO (VERSAO INTEGER NOT NULL PRIMARY KEY, "
                                       "FEITOS INTEGER NOT NULL)"));
}

int passosFeitos(db::Connection &c, int versao)
{
    return c.queryValue(QStringLiteral("SELECT FEITOS FROM SCHEMA_PASSO WHERE VERSAO = ?"), {versao}).toInt();
}

void aplicarVersao(db::Connection &c, int v)
{
    const QStringList statements = dividirScript(lerScript(kScripts[v - 1]));
    // Firebird needs DDL committed before the new objects are used, so each
    // statement has a transaction of its own, which also records it as done.
    for (int i = passosFeitos(c, v); i < statements.size(); ++i) {
        try {
            db::Transaction tx(c);
            {
                db::Statement st(tx, statements[i]);
                st.execute();
            }
            db::Statement passo(tx, QStringLiteral("UPDATE OR INSERT INTO SCHEMA_PASSO (VERSAO, FEITOS) "
                                                   "VALUES (?, ?) MATCHING (VERSAO)"));
            passo.bindAll({v, i + 1});
            passo.execute();
            tx.commit();
            pontoDeInterrupcao(QString::number(++g_comandosFeitos));
        } catch (const db::DbError &e) {
            throw FalhaAtualizacao(QStringLiteral("Falha ao atualizar o banco de dados para a versão %1: %2")
                                  .arg(v)
                                  .arg(e.message()),
                              e.codes());
        }
    }
    db::Transaction tx(c);
    db::Statement versao(tx, QStringLiteral("INSERT INTO SCHEMA_VERSAO (VERSAO, APLICADA) VALUES (?, ?)"));
    versao.bindAll({v, QDateTime::currentDateTime()});
    versao.execute();
    db::Statement limpar(tx, QStringLiteral("DELETE FROM SCHEMA_PASSO WHERE VERSAO = ?"));
    limpar.bind(0, v);
    limpar.execute();
    tx.commit();
}

} // namespace

bool garantirReferenciaUnica(db::Connection &c)
{
    const QString indice = QStringLiteral("UQ_PROCESSO_REFERENCIA");
    if (c.queryValue(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?"), {indice}).toInt() > 0)
        return true;
    if (!tabelaExiste(c, QStringLiteral("PROCESSO")))
        return false;
    if (c.queryValue(QStringLiteral("SELECT COUNT(*) FROM (SELECT REFERENCIA FROM PROCESSO GROUP BY REFERENCIA "
                                    "HAVING COUNT(*) > 1)"))
            .toInt()
        > 0)
        return false;
    try {
        c.executeDirect(QStringLiteral("CREATE UNIQUE INDEX UQ_PROCESSO_REFERENCIA ON PROCESSO (REFERENCIA)"));
    } catch (const db::DbError &e) {
        // A repeat made meanwhile, or the table in use elsewhere: the program
        // refuses new repeats itself, and the next start tries again.
        qWarning("Índice único das referências ainda não criado: %s", qPrintable(e.message()));
        return false;
    }
    return true;
}

void migrar(db::Connection &c, int ateVersao)
{
    const int alvo = ateVersao < 0 ? ultimaVersao() : std::min(ateVersao, ultimaVersao());
    if (!tabelaExiste(c, QStringLiteral("SCHEMA_VERSAO")))
        c.executeDirect(QStringLiteral("CREATE TABLE SCHEMA_VERSAO (VERSAO INTEGER NOT NULL PRIMARY KEY, "
                                       "APLICADA TIMESTAMP NOT NULL)"));
    const int atual = versaoEsquema(c);
    if (atual > ultimaVersao())
        throw FalhaAtualizacao(QStringLiteral("O banco de dados é de uma versão mais nova do programa (esquema %1).")
                              .arg(atual));
    // The change-log triggers name every column of their tables: they go
    // while the scripts run (which may drop or alter those columns) and are
    // made again from the new columns. Only on upgrades, so that a plain
    // start makes no DDL while other workstations work, unless an upgrade
    // stopped before the triggers were made or the data now allows what an
    // upgrade had to leave for later.
    if (atual >= alvo) {
        if (!gatilhosLogCompletos(c))
            recriarGatilhosLog(c);
        garantirReferenciaUnica(c);
        return;
    }
    criarTabelaPassos(c);
    removerGatilhosLog(c);
    for (int v = atual + 1; v <= alvo; ++v)
        aplicarVersao(c, v);
    recriarGatilhosLog(c);
    garantirReferenciaUnica(c);
}

QString Atualizacao::aviso() const
{
    QString texto;
    if (retomada)
        texto = QStringLiteral("Uma atualização anterior do banco de dados foi interrompida antes do fim (o programa "
                               "foi fechado ou o computador desligado). Ela não chegou a alterar o banco de dados, "
                               "que foi atualizado de novo, desde o início.");
    if (para > de) {
        if (!texto.isEmpty())
            texto += QLatin1Char(' ');
        texto += QStringLiteral("O banco de dados foi atualizado da versão %1 para a versão %2; nenhum dado foi "
                                "perdido.")
                     .arg(de)
                     .arg(para);
    }
    return texto;
}

namespace {

// The whole database file held for this program alone: the engine locks the
// files it opens the same way, so while this lock is held no program (the
// embedded engine of another process, a server on this machine) has the
// file open, and none can open it.
class ArquivoExclusivo {
public:
    explicit ArquivoExclusivo(const QString &arquivo)
    {
        m_fd = ::open(QFile::encodeName(arquivo).constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            throw FalhaAtualizacao(QStringLiteral("Não foi possível abrir o banco de dados %1 para atualizá-lo.").arg(arquivo));
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_fd);
            throw FalhaAtualizacao(
                QStringLiteral("O banco de dados %1 precisa ser atualizado para esta versão do programa, mas está "
                               "aberto em outro programa. Feche o Vestra nas outras janelas (e os outros programas "
                               "que usam este banco de dados) e entre novamente.")
                    .arg(arquivo));
        }
    }
    ~ArquivoExclusivo() { ::close(m_fd); }
    ArquivoExclusivo(const ArquivoExclusivo &) = delete;
    ArquivoExclusivo &operator=(const ArquivoExclusivo &) = delete;

private:
    int m_fd = -1;
};

void gravarEmDisco(const QString &caminho, int flags)
{
    const int fd = ::open(QFile::encodeName(caminho).constData(), flags | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        if (fd >= 0)
            ::close(fd);
        throw FalhaAtualizacao(QStringLiteral("Não foi possível gravar em disco %1.").arg(caminho));
    }
    ::close(fd);
}

// Straight into the copy's own name (a copy cut short is overwritten by the
// next upgrade, never left under another name).
bool copiarArquivo(const QString &origem, const QString &destino)
{
    QFile de(origem), para(destino);
    if (!de.open(QIODevice::ReadOnly) || !para.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray bloco(4 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 lidos = de.read(bloco.data(), bloco.size());
        if (lidos < 0)
            return false;
        if (lidos == 0)
            return para.flush();
        if (para.write(bloco.constData(), lidos) != lidos)
            return false;
    }
}

// Upgrades a copy of the file and renames it over the file once every
// statement committed. The caller has no connection to the file.
Atualizacao atualizarCopia(const db::ConnectionParams &params, int versao, bool sobra)
{
    const QString arquivo = QFileInfo(params.database).absoluteFilePath();
    const QString copia = arquivo + QStringLiteral(".atualizacao");
    ArquivoExclusivo exclusivo(arquivo);
    if (!copiarArquivo(arquivo, copia)) {
        QFile::remove(copia);
        throw FalhaAtualizacao(QStringLiteral("Não foi possível copiar o banco de dados %1 para atualizá-lo (verifique o "
                                         "espaço livre no disco).")
                              .arg(arquivo));
    }
    QFile::setPermissions(copia, QFileInfo(arquivo).permissions());
    gravarEmDisco(copia, O_RDONLY);
    pontoDeInterrupcao(QStringLiteral("copia"));

    db::ConnectionParams daCopia = params;
    daCopia.database = copia;
    {
        db::Connection c;
        c.open(daCopia);
        migrar(c);
        // Every script ran to its end on the copy, or the file is left alone.
        if (versaoEsquema(c) != ultimaVersao()
            || c.queryValue(QStringLiteral("SELECT COUNT(*) FROM SCHEMA_PASSO")).toInt() != 0)
            throw FalhaAtualizacao(QStringLiteral("A atualização do banco de dados %1 não terminou; ele não foi alterado.")
                                  .arg(arquivo));
        c.close();
    }
    gravarEmDisco(copia, O_RDONLY);
    pontoDeInterrupcao(QStringLiteral("migrada"));
    if (std::rename(QFile::encodeName(copia).constData(), QFile::encodeName(arquivo).constData()) != 0)
        throw FalhaAtualizacao(QStringLiteral("Não foi possível substituir o banco de dados %1 pela cópia atualizada; ele "
                                         "não foi alterado.")
                              .arg(arquivo));
    gravarEmDisco(QFileInfo(arquivo).absolutePath(), O_RDONLY | O_DIRECTORY);
    pontoDeInterrupcao(QStringLiteral("troca"));
    return {versao, ultimaVersao(), sobra};
}

} // namespace

Atualizacao atualizarBanco(const db::ConnectionParams &params)
{
    g_comandosFeitos = 0;
    const bool embutido = db::bancoEmbutido(params.database);
    const QString copia = QFileInfo(params.database).absoluteFilePath() + QStringLiteral(".atualizacao");
    const bool sobra = embutido && QFileInfo::exists(copia);
    int versao = 0;
    {
        db::Connection c;
        c.open(params);
        versao = versaoEsquema(c);
        if (!embutido || versao >= ultimaVersao()) {
            migrar(c);
            return {versao, versaoEsquema(c), false};
        }
    }
    return atualizarCopia(params, versao, sobra);
}

void criarBanco(const db::ConnectionParams &params)
{
    db::Connection::createDatabase(params);
    db::Connection c;
    c.open(params);
    migrar(c);
    c.close();
}

} // namespace vestra::schema
