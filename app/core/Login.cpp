/*
 * Reads the workstation's database list by pairing INI keys with lines of DATABASE.SYS.
 * Authenticates a user against USUARIOS, accepting hashed passwords. A password stored in clear is
 * replaced by its hash on the first successful login.
 */
#include "app/core/Login.h"

#include "app/core/Senha.h"
#include "platform/io/CodePage.h"
#include "platform/io/IniFile.h"

#include <QFile>

namespace vestra {

QString chaveBase(int n)
{
    return n == 0 ? QStringLiteral("DATABASE") : QStringLiteral("DATABASE%1").arg(n);
}

ListaBases lerBasesDados(const QString &vestraIni, const QString &databaseSys)
{
    ListaBases lista;
    QFile f(databaseSys);
    if (!f.open(QIODevice::ReadOnly)) {
        lista.erro = QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(databaseSys, f.errorString());
        return lista;
    }
    // Line endings are normalised and one trailing empty line dropped, so a file ending in a
    // newline does not add an empty name.
    QString texto = io::decodificarTexto(f.readAll());
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList nomes = texto.split(QLatin1Char('\n'));
    if (!nomes.isEmpty() && nomes.last().isEmpty())
        nomes.removeLast();

    // Stops at the first empty key. If DATABASE.SYS has fewer lines than there are keys, it
    // records an error and keeps the entries read so far. E.g. keys DATABASE, DATABASE1 and
    // DATABASE2 with two lines give two bases and an error for index 2.
    for (int n = 0;; ++n) {
        const QString database = io::lerIni(vestraIni, QStringLiteral("CONEXAO"), chaveBase(n));
        if (database.isEmpty())
            break;
        if (n >= nomes.size()) {
            lista.erro = QStringLiteral("O arquivo %1 não tem o nome da base %2 (índice fora dos limites: %3)")
                             .arg(databaseSys, chaveBase(n))
                             .arg(n);
            break;
        }
        lista.bases.append({nomes[n], database});
    }
    return lista;
}

std::optional<UsuarioAceito> autenticar(db::Connection &conexao, const QString &usuario, const QString &senha)
{
    struct Candidato {
        int codigo;
        QString usuario;
        QVariant senha;
    };
    QList<Candidato> candidatos;
    {
        // Candidates are collected in a read-only transaction committed before any update, so the
        // password upgrade below runs in its own transaction.
        db::Transaction tx(conexao, db::Transaction::Mode::ReadOnly);
        db::Statement st(tx, QStringLiteral("select CODIGO, USUARIO, SENHA from USUARIOS where USUARIO = ? order by CODIGO"));
        st.bindAll({usuario});
        st.execute();
        while (st.fetch())
            candidatos.append({st.value(0).toInt(), st.value(1).toString(), st.value(2)});
        // The configuration must be readable too before the user is let in.
        db::Statement cfg(tx, QStringLiteral("select count(*) from CONFIGURACOES"));
        cfg.execute();
        tx.commit();
    }
    for (const Candidato &c : candidatos) {
        // A NULL password never matches, not even an empty typed one.
        if (c.senha.isNull())
            continue;
        const QString armazenado = c.senha.toString();
        if (ehHashSenha(armazenado)) {
            if (conferirSenha(senha, armazenado))
                return UsuarioAceito{c.codigo, c.usuario};
            continue;
        }
        if (armazenado != senha)
            continue;
        // A password kept in clear by an older version: replace it by its hash.
        db::Transaction tx(conexao);
        // The update also requires the old clear value, so it changes nothing if another session
        // altered the password meanwhile; the login is accepted either way.
        db::Statement up(tx, QStringLiteral("update USUARIOS set SENHA = ? where CODIGO = ? and SENHA = ?"));
        up.bindAll({gerarHashSenha(senha), c.codigo, armazenado});
        up.execute();
        tx.commit();
        return UsuarioAceito{c.codigo, c.usuario};
    }
    return std::nullopt;
}

} // namespace vestra
