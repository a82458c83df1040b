#pragma once

// First start of a workstation: the default embedded database, the database
// list pointing at it, and the first administrator.

#include "platform/db/Database.h"

#include <QString>

#include <functional>
#include <optional>

namespace vestra {

// True when VESTRA.INI names no database.
bool precisaPrimeiroInicio(const QString &vestraIni);

// Creates the program folder, the embedded database "VESTRA.FDB" in it with
// the whole schema and the public reference data in its code tables (kept
// when the file already exists), the key DATABASE of
// VESTRA.INI and the line "Local" of DATABASE.SYS. Returns the database
// string. `andamento` hears each long step as it starts ("Criando o banco de
// dados...", "Carregando as tabelas de código..."), for the splash.
QString prepararBancoPadrao(const QString &vestraIni, const QString &pastaPrograma,
                            const std::function<void(const QString &)> &andamento = {});

bool existeUsuario(db::Connection &conexao);

// Why a name and password cannot make an administrator; nothing when they can.
std::optional<QString> validarAdministrador(const QString &nome, const QString &senha, const QString &confirmacao);

// Adds a user with every right. Returns its CODIGO. Throws db::DbError when a
// user of that name already exists or the database refuses the row.
int criarAdministrador(db::Connection &conexao, const QString &nome, const QString &senha);

} // namespace vestra
