#include "platform/db/MotorEmbutido.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <unistd.h>

namespace vestra::db {

namespace {

// Where this system's Firebird keeps its configuration and character-set
// modules (from fb_config when the program was built).
#if !defined(VESTRA_FB_CONFDIR) || !defined(VESTRA_FB_INTLDIR)
#error "VESTRA_FB_CONFDIR and VESTRA_FB_INTLDIR come from fb_config (platform/CMakeLists.txt)"
#endif

QByteArray configuracao()
{
    // The first value of a setting wins: the shared mode goes before the
    // system's settings, the cache size after them (an administrator's own
    // size holds).
    QByteArray texto = "# Written by Vestra at each start: its embedded engine shares database files\n"
                       "# with the other local programs that open them.\n"
                       "ServerMode = SuperClassic\n";
    const QString sistema = QStringLiteral(VESTRA_FB_CONFDIR "/firebird.conf");
    if (QFileInfo::exists(sistema))
        texto += "include " + QFile::encodeName(sistema) + '\n';
    // Each process keeps its own page cache in the shared mode, and the lock
    // manager keeps them consistent; the cache is the size the exclusive
    // mode gives one connection, so a session reads no more than before.
    texto += "DefaultDbCachePages = 2048\n";
    return texto;
}

// A symbolic link made under another name and renamed over the old one, so
// that a program starting at the same moment never finds it missing.
bool ligar(const QString &alvo, const QString &link)
{
    if (QFileInfo(link).symLinkTarget() == alvo)
        return true;
    const QString temp = link + QStringLiteral(".%1").arg(::getpid());
    QFile::remove(temp);
    return QFile::link(alvo, temp) && std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(link).constData()) == 0;
}

QString montarPasta()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        return {};
    const QString pasta = base + QStringLiteral("/vestra/firebird");
    if (!QDir().mkpath(pasta))
        return {};
    QFile::setPermissions(pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString conf = pasta + QStringLiteral("/firebird.conf");
    const QByteArray texto = configuracao();
    QFile atual(conf);
    if (!atual.open(QIODevice::ReadOnly) || atual.readAll() != texto) {
        QSaveFile f(conf);
        if (!f.open(QIODevice::WriteOnly) || f.write(texto) != texto.size() || !f.commit())
            return {};
    }
    // The engine looks for these beside its configuration.
    const QString dirConf = QStringLiteral(VESTRA_FB_CONFDIR);
    bool ok = ligar(QStringLiteral(VESTRA_FB_INTLDIR), pasta + QStringLiteral("/intl"));
    for (const char *nome : {"plugins.conf", "databases.conf", "fbtrace.conf"}) {
        const QString alvo = dirConf + QLatin1Char('/') + QLatin1String(nome);
        if (QFileInfo::exists(alvo))
            ok = ligar(QFileInfo(alvo).canonicalFilePath(), pasta + QLatin1Char('/') + QLatin1String(nome)) && ok;
    }
    return ok ? pasta : QString();
}

} // namespace

QString prepararMotorEmbutido()
{
    static std::once_flag uma;
    static QString pasta;
    std::call_once(uma, [] {
        if (qEnvironmentVariableIsSet("FIREBIRD"))
            return;
        pasta = montarPasta();
        if (pasta.isEmpty()) {
            qWarning("Configuração do Firebird embutido não gravada: o banco de dados será aberto só por este programa.");
            return;
        }
        ::setenv("FIREBIRD", QFile::encodeName(pasta).constData(), 1);
    });
    return pasta;
}

bool bancoEmbutido(const QString &database)
{
    const qsizetype doisPontos = database.indexOf(QLatin1Char(':'));
    if (doisPontos <= 0)
        return true;
    // "/pasta:com:dois-pontos/arquivo.fdb" is still a local file.
    return database.startsWith(QLatin1Char('/'));
}

} // namespace vestra::db
