#pragma once

// Per-register rights applied to a register window's buttons.

#include <QString>

class QWidget;

namespace vestra {

class Shell;

struct BotoesRegistro {
    QWidget *pesquisar = nullptr;
    QWidget *inserir = nullptr;
    QWidget *editar = nullptr;
    QWidget *excluir = nullptr;
    QWidget *salvar = nullptr;
    QWidget *cancelar = nullptr;
};

// Looks up the logged-in user's USUARIOS_PERMISSAO row for `registro`
// ("CLIENTE", "MOEDA", ...): each right holding exactly "N" hides its
// button; save and cancel hide when both inserting and editing are denied.
// No row (or no user logged in), everything stays.
void aplicarDireitos(Shell &shell, const QString &registro, const BotoesRegistro &botoes);

} // namespace vestra
