#pragma once

// The login's data: the database list of the workstation and the check of a
// user against USUARIOS.

#include "platform/db/Database.h"

#include <QList>
#include <QString>

#include <optional>

namespace vestra {

inline const QString kArquivoBases = QStringLiteral("DATABASE.SYS");

struct BaseDados {
    QString nome;     // display name (a line of DATABASE.SYS)
    QString database; // database string (VESTRA.INI, CONEXAO)
};

struct ListaBases {
    QList<BaseDados> bases; // the entries read before any failure
    QString erro;           // why the list stopped early; empty when complete
};

// The key of list entry n: DATABASE for 0, DATABASEn after.
QString chaveBase(int n);

// Keys DATABASE, DATABASE1, ... until the first missing or empty one, each
// named by the same line of DATABASE.SYS.
ListaBases lerBasesDados(const QString &vestraIni, const QString &databaseSys);

struct UsuarioAceito {
    int codigo = 0;
    QString usuario;
};

// The first user (by CODIGO) with this name whose password matches. A
// password still stored in clear is accepted when equal and replaced by its
// hash at once. Throws db::DbError when the database cannot be read.
std::optional<UsuarioAceito> autenticar(db::Connection &conexao, const QString &usuario, const QString &senha);

} // namespace vestra
