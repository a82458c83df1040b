/*
 * Implements the session services of Shell and the free helpers: the version text, running a
 * program to completion, and turning an exception into the error report's text. Shell holds
 * references to the prompts and the clock, and owns an in-memory secret store when none is given.
 * It reads the logged-in user through the data module set with definirDM. GravarLog combines that
 * user with the operating-system user and the host name into one appended record.
 */
#include "app/core/Shell.h"

#include "app/core/TDM.h"
#include "platform/db/MensagemErro.h"
#include "platform/io/CodePage.h"
#include "platform/secrets/Cofre.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include <stdexcept>

#ifndef VESTRA_VERSION
#define VESTRA_VERSION "0.0.0"
#endif
#ifndef VESTRA_BUILD
#define VESTRA_BUILD "0"
#endif

namespace vestra {

Shell::Shell(Prompts &prompts, const Clock &relogio, QString pastaPrograma, QString vestraIni, CofreSegredos *cofre)
    : m_prompts(prompts), m_relogio(relogio), m_pasta(std::move(pastaPrograma)), m_vestraIni(std::move(vestraIni)),
      m_cofre(cofre)
{
    // m_cofreProprio owns the fallback store, and m_cofre always points at the store in use, so
    // cofre() can dereference it.
    if (!m_cofre) {
        m_cofreProprio = std::make_unique<CofreMemoria>();
        m_cofre = m_cofreProprio.get();
    }
    // The trailing "/" lets GravarLog build paths as m_pasta + file name. An empty folder is left
    // empty.
    if (!m_pasta.isEmpty() && !m_pasta.endsWith(QLatin1Char('/')))
        m_pasta += QLatin1Char('/');
}

Shell::~Shell() = default;

QString Shell::usuarioAtual() const
{
    // Returns empty unless a data module is set and its user view is open with at least one row.
    // It reads the current row's USUARIO.
    if (!m_dm || !m_dm->cdsUsuario || !m_dm->cdsUsuario->isOpen() || m_dm->cdsUsuario->recordCount() == 0)
        return {};
    return m_dm->cdsUsuario->text(QStringLiteral("USUARIO"));
}

namespace {

QString usuarioSistema()
{
    QString nome;
    // Takes the effective user's account name from the password database, falls back to the USER
    // variable when that gives nothing, and cuts the result to 128 characters.
    if (const passwd *pw = getpwuid(geteuid()))
        nome = QString::fromLocal8Bit(pw->pw_name);
    if (nome.isEmpty())
        nome = qEnvironmentVariable("USER");
    return nome.left(128);
}

} // namespace

void Shell::GravarLog(const QString &arquivo, const QString &rotina, const QString &observacao,
                      const QString &codigo) const
{
    const QString caminho = m_pasta + arquivo;
    const QDateTime agora = m_relogio.now();
    const QStringList linhas = {
        QStringLiteral("Código: ") + codigo,
        QStringLiteral("Data: ") + agora.date().toString(QStringLiteral("dd/MM/yyyy")).left(10),
        QStringLiteral("Hora: ") + agora.time().toString(QStringLiteral("HH:mm:ss")),
        QStringLiteral("Usuário (Windows): ") + usuarioSistema(),
        QStringLiteral("Nome do PC (Windows): ") + QSysInfo::machineHostName().left(128),
        QStringLiteral("Usuário (Sistema): ") + usuarioAtual(),
        QStringLiteral("Rotina: ") + rotina,
        QStringLiteral("Observação: ") + observacao,
        QString(114, QLatin1Char('*')),
    };
    QByteArray registro;
    for (const QString &l : linhas) {
        // A line break inside a value would split the record.
        QString limpa = l;
        limpa.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        registro += io::paraWindows1252(limpa) + "\r\n";
    }

    // Appended in one write, so records of workstations sharing the folder
    // never overwrite each other.
    QFile f(caminho);
    if (!f.open(QIODevice::ReadWrite | QIODevice::Append))
        throw std::runtime_error(
            QStringLiteral("Não foi possível gravar o log %1: %2").arg(caminho, f.errorString()).toStdString());
    // When the existing file does not end in "\n", CR LF is prepended so the record starts on its
    // own line. A separate read-only handle looks at the last byte, because f is opened for
    // appending.
    if (f.size() > 0) {
        QFile leitura(caminho);
        if (leitura.open(QIODevice::ReadOnly) && leitura.seek(leitura.size() - 1)) {
            char ultimo = 0;
            if (leitura.getChar(&ultimo) && ultimo != '\n')
                registro.prepend("\r\n");
        }
    }
    // A short write or a failed flush throws with the file's error text.
    if (f.write(registro) != registro.size() || !f.flush())
        throw std::runtime_error(
            QStringLiteral("Não foi possível gravar o log %1: %2").arg(caminho, f.errorString()).toStdString());
    f.close();
    // Pending events are processed after each record, and this is skipped when no QCoreApplication
    // exists.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

QString VersaoCompleta()
{
    // Missing parts become "0", so "2.1" gives "2.1.0 (Build n)". Parts after the third are
    // ignored.
    const QStringList v = QString::fromLatin1(VESTRA_VERSION).split(QLatin1Char('.'));
    auto parte = [&](int i) { return i < v.size() ? v[i] : QStringLiteral("0"); };
    return parte(0) + QLatin1Char('.') + parte(1) + QLatin1Char('.') + parte(2) + QStringLiteral(" (Build ")
           + QString::fromLatin1(VESTRA_BUILD) + QLatin1Char(')');
}

bool ExecutarEAguardar(const QString &programa, const QString &argumento)
{
    QProcess p;
    p.setProgram(programa);
    // An empty argument passes no arguments at all rather than one empty string.
    if (!argumento.isEmpty())
        p.setArguments({argumento});
    // The working folder is the program's own folder; a bare program name resolves against the
    // current folder.
    p.setWorkingDirectory(QFileInfo(programa).absolutePath());
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.setInputChannelMode(QProcess::ForwardedInputChannel);
    p.start();
    // A timeout of -1 waits without limit. The result is false only when the start fails, and the
    // exit code is not looked at.
    if (!p.waitForStarted(-1))
        return false;
    p.waitForFinished(-1);
    return true;
}

namespace {

QString textoDe(const std::exception &e)
{
    // The database's common refusals in Portuguese, its own words below.
    if (const auto *db = dynamic_cast<const db::DbError *>(&e))
        return db::textoParaUsuario(*db);
    return QString::fromUtf8(e.what());
}

// Follows the std::nested_exception chain down to the innermost std::exception. When the nested
// error is not a std::exception, the current level's text is used. An error with nothing nested
// falls through to textoDe.
QString maisInterno(const std::exception &e)
{
    try {
        std::rethrow_if_nested(e);
    } catch (const std::exception &interno) {
        return maisInterno(interno);
    } catch (...) {
        return textoDe(e);
    }
    return textoDe(e);
}

} // namespace

QString aplicarPontoFinal(const QString &texto)
{
    // Compares the last UTF-16 code unit with ".". For example, "Falha" becomes "Falha.", while
    // "Falha." and "Falha)" stay unchanged, since ")" has a lower code.
    if (!texto.isEmpty() && texto.back().unicode() > u'.')
        return texto + QLatin1Char('.');
    return texto;
}

QString textoRelatorioErro(const std::exception &erro)
{
    return aplicarPontoFinal(maisInterno(erro));
}

} // namespace vestra
