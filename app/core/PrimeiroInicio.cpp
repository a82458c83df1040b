/*
 * Sets up a workstation's first start: it checks whether VESTRA.INI already names a database,
 * builds the default embedded database with its reference data when the file is missing, records
 * it in VESTRA.INI and the database list file, and adds the first administrator.
 * prepararBancoPadrao has to run before anything can connect to the database path it returns.
 * validarAdministrador screens the form's input, while criarAdministrador trims the name again and
 * refuses a duplicate inside its own transaction.
 */
#include "app/core/PrimeiroInicio.h"

#include "app/core/Ambiente.h"
#include "app/core/Login.h"
#include "app/core/Senha.h"
#include "platform/io/Arquivo.h"
#include "platform/io/IniFile.h"
#include "schema/Catalogo.h"
#include "schema/DadosReferencia.h"
#include "schema/Migracoes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace vestra {

namespace {

// The database is made under another name and renamed into place once it
// holds the reference data, so that a first start cut short leaves no
// half-filled database behind.
void criarBancoPadrao(const QString &database, const std::function<void(const QString &)> &andamento)
{
    const QString novo = database + QStringLiteral(".novo");
    // A ".novo" file left by an earlier interrupted attempt is removed first, so
    // schema::criarBanco always starts from nothing.
    QFile::remove(novo);
    if (andamento)
        andamento(QStringLiteral("Criando o banco de dados..."));
    schema::criarBanco(parametrosConexao(novo));
    {
        // The connection lives in its own block and is closed before the rename, so the file is
        // not held open while it is moved.
        db::Connection c;
        c.open(parametrosConexao(novo));
        if (andamento)
            andamento(QStringLiteral("Carregando as tabelas de código..."));
        schema::carregarDadosReferencia(c);
        c.close();
    }
    // QFile::rename does not overwrite an existing target. The caller only gets here when
    // VESTRA.FDB was absent.
    if (!QFile::rename(novo, database))
        throw std::runtime_error(QStringLiteral("Não foi possível criar %1").arg(database).toStdString());
}

} // namespace

bool precisaPrimeiroInicio(const QString &vestraIni)
{
    // Only the first database key, chaveBase(0), of section CONEXAO is read. An empty value means
    // the first start is still due.
    return io::lerIni(vestraIni, QStringLiteral("CONEXAO"), chaveBase(0)).isEmpty();
}

QString prepararBancoPadrao(const QString &vestraIni, const QString &pastaPrograma,
                            const std::function<void(const QString &)> &andamento)
{
    // mkpath also succeeds when the folder already exists, so running the first start again passes
    // this step.
    if (!QDir().mkpath(pastaPrograma))
        throw std::runtime_error(QStringLiteral("Não foi possível criar a pasta %1").arg(pastaPrograma).toStdString());
    const QString database = QDir(pastaPrograma).absoluteFilePath(QStringLiteral("VESTRA.FDB"));
    // An existing VESTRA.FDB is reused untouched: neither the schema nor the reference data is
    // loaded again.
    if (!QFileInfo::exists(database))
        criarBancoPadrao(database, andamento);

    const QString sys = QDir(pastaPrograma).absoluteFilePath(kArquivoBases);
    // The database list file is written only when absent, so any entries already in it are kept.
    if (!QFileInfo::exists(sys))
        io::gravarArquivoOuFalhar(sys, "Local\r\n");
    // The INI key is written on every call with the absolute path, the same string the function
    // returns.
    io::gravarIni(vestraIni, QStringLiteral("CONEXAO"), chaveBase(0), database);
    return database;
}

bool existeUsuario(db::Connection &conexao)
{
    // Any row in USUARIOS counts, administrator or not.
    return conexao.queryValue(QStringLiteral("select count(*) from USUARIOS")).toInt() > 0;
}

std::optional<QString> validarAdministrador(const QString &nome, const QString &senha, const QString &confirmacao)
{
    // The checks run in this order and the first failure's message is returned. The name is
    // measured after trimming, so "  " counts as empty. The password is not trimmed, so its spaces
    // count.
    if (nome.trimmed().isEmpty())
        return QStringLiteral("Informe o nome do administrador.");
    if (nome.trimmed().size() > 50)
        return QStringLiteral("O nome do administrador deve ter no máximo 50 caracteres.");
    if (senha.isEmpty())
        return QStringLiteral("Informe a senha.");
    if (senha != confirmacao)
        return QStringLiteral("As senhas informadas não conferem.");
    return std::nullopt;
}

int criarAdministrador(db::Connection &conexao, const QString &nome, const QString &senha)
{
    const QString usuario = nome.trimmed();
    // The column list is the fixed three plus every ACESSO_ column of the catalogue, in catalogue
    // order.
    QStringList colunas{QStringLiteral("CODIGO"), QStringLiteral("USUARIO"), QStringLiteral("SENHA")};
    for (const auto &c : schema::tabela(QStringLiteral("USUARIOS")).colunas)
        if (c.name.startsWith(QStringLiteral("ACESSO_")))
            colunas << c.name;

    // The duplicate check, the read of the highest code and the insert all share this one
    // transaction, committed only at the end.
    db::Transaction tx(conexao);
    {
        db::Statement existe(tx, QStringLiteral("select count(*) from USUARIOS where USUARIO = ?"));
        existe.bindAll({usuario});
        existe.execute();
        if (existe.fetch() && existe.value(0).toInt() > 0)
            throw db::DbError(QStringLiteral("Já existe um usuário com o nome %1.").arg(usuario));
    }
    // The new code is the highest CODIGO plus one, and coalesce makes an empty table give 1. For
    // example, codes 1 and 4 give 5.
    int codigo = 1;
    {
        db::Statement max(tx, QStringLiteral("select coalesce(max(CODIGO), 0) + 1 from USUARIOS"));
        max.execute();
        if (max.fetch())
            codigo = max.value(0).toInt();
    }
    QVariantList valores{codigo, usuario, gerarHashSenha(senha)};
    // valores starts with three entries, and one "S" is added per ACESSO_ column. For example, six
    // columns give three "S".
    while (valores.size() < colunas.size())
        valores << QStringLiteral("S");
    QStringList marcas;
    // There is one placeholder per column, so every value is bound rather than spliced into the
    // SQL.
    for (qsizetype i = 0; i < colunas.size(); ++i)
        marcas << QStringLiteral("?");
    db::Statement ins(tx, QStringLiteral("insert into USUARIOS (%1) values (%2)")
                              .arg(colunas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))));
    ins.bindAll(valores);
    ins.execute();
    tx.commit();
    return codigo;
}

} // namespace vestra
