/*
 * Finds the workstation's configuration file and data folder, and builds the database connection
 * parameters. parametrosConexao calls lerContaBanco, which reads the INI file that
 * caminhoVestraIni picks. Environment variables take priority over the INI values, and the INI
 * values over the built-in defaults.
 */
#include "app/core/Ambiente.h"

#include "platform/io/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vestra {

namespace {
// Account values lerContaBanco falls back to when the CONEXAO section has no USUARIO_BD or
// SENHA_BD.
const char kUsuarioPadrao[] = "SYSDBA";
const char kSenhaPadrao[] = "qv7Rmt2Lp";
} // namespace

QString caminhoVestraIni()
{
    const QString env = qEnvironmentVariable("VESTRA_INI");
    if (!env.isEmpty())
        return env;
    const QString user = QDir::homePath() + QStringLiteral("/.config/vestra/VESTRA.INI");
    if (QFileInfo::exists(user))
        return user;
    const QString system = QStringLiteral("/etc/vestra/VESTRA.INI");
    if (QFileInfo::exists(system))
        return system;
    // When neither file exists, the per-user path is still returned even though nothing is there
    // yet.
    return user;
}

QString pastaDados()
{
    QString dir = qEnvironmentVariable("VESTRA_HOME");
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.local/share/vestra");
    // Adds the trailing "/" so callers can append file names directly, e.g. "/srv/vestra" becomes
    // "/srv/vestra/".
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

ContaBanco lerContaBanco()
{
    const QString ini = caminhoVestraIni();
    ContaBanco conta{io::lerIni(ini, QStringLiteral("CONEXAO"), QStringLiteral("USUARIO_BD"), QString::fromLatin1(kUsuarioPadrao)),
                     io::lerIni(ini, QStringLiteral("CONEXAO"), QStringLiteral("SENHA_BD"), QString::fromLatin1(kSenhaPadrao))};
    // Uses qEnvironmentVariableIsSet rather than an emptiness test, so a variable set to an empty
    // string still replaces the INI value.
    if (qEnvironmentVariableIsSet("VESTRA_DB_USER"))
        conta.usuario = qEnvironmentVariable("VESTRA_DB_USER");
    if (qEnvironmentVariableIsSet("VESTRA_DB_PASSWORD"))
        conta.senha = qEnvironmentVariable("VESTRA_DB_PASSWORD");
    return conta;
}

db::ConnectionParams parametrosConexao(const QString &databaseString)
{
    const ContaBanco conta = lerContaBanco();
    db::ConnectionParams p{databaseString, conta.usuario, conta.senha};
    // Seconds a write waits for a row another workstation holds.
    bool ok = false;
    const int espera = io::lerIni(caminhoVestraIni(), QStringLiteral("CONEXAO"), QStringLiteral("ESPERA_BLOQUEIO"),
                                  QStringLiteral("10"))
                           .trimmed()
                           .toInt(&ok);
    // A non-numeric or non-positive ESPERA_BLOQUEIO leaves the params' own lockTimeoutSeconds;
    // e.g. "0" or "abc" is ignored. An absent key reads as "10" and so sets 10.
    if (ok && espera > 0)
        p.lockTimeoutSeconds = espera;
    return p;
}

} // namespace vestra
