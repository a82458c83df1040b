#pragma once

// Where this workstation keeps its files, and the database account.

#include "platform/db/Database.h"

#include <QString>

namespace vestra {

// VESTRA.INI: VESTRA_INI when set, else the user's configuration folder,
// else the system-wide one.
QString caminhoVestraIni();

// The data folder (VESTRA_HOME when set), with a trailing separator.
QString pastaDados();

// The fixed database account of every connection. The password is a setting
// (VESTRA.INI, section CONEXAO, keys USUARIO_BD and SENHA_BD; or the
// environment variables VESTRA_DB_USER and VESTRA_DB_PASSWORD) whose default is
// the program's usual account.
struct ContaBanco {
    QString usuario;
    QString senha;
};
ContaBanco lerContaBanco();

db::ConnectionParams parametrosConexao(const QString &databaseString);

} // namespace vestra
