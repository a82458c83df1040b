#pragma once

// Users and their rights: the per-register rights that register windows
// apply, and the administrator's shortcuts of the users window.

#include <QString>
#include <QStringList>

namespace vestra {

class TDM;
namespace db {
class Connection;
}

// The registers "Acesso total" grants, in order ("RECINTO" twice).
const QStringList &registrosAcessoTotal();

struct Direitos {
    bool consultar = true;
    bool inserir = true;
    bool editar = true;
    bool excluir = true;
    bool salvarCancelar() const { return inserir || editar; }
};

// The user's USUARIOS_PERMISSAO row for the register: each right holding
// exactly "N" is withheld; no row, every right.
Direitos direitosDoRegistro(db::Connection &conexao, int codigoUsuario, const QString &registro);

// Replaces the permission rows of the current user of cdsConfigUsuarios by
// one row per register of registrosAcessoTotal(), each with every right, and
// sets every ACESSO_ flag of that user; the user row is left posted.
void acessoTotal(TDM &dm);

// Inserts a new user (left being inserted, for the administrator to name
// and save) with a copy of the permission rows of user `codigoOrigem`.
void duplicarAcesso(TDM &dm, int codigoOrigem);

// Sets every ACESSO_ flag of the current row of a users view to "N".
void negarTodosAcessos(TDM &dm);

} // namespace vestra
