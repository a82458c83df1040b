/*
 * Hides the buttons of a register window that the logged-in user may not use. It reads the user
 * code from the data module's user row, looks up that user's rights for the register, and hides
 * each given button whose right is denied; it never shows a button.
 */
#include "app/ui/Direitos.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/core/Usuarios.h"

#include <QWidget>

namespace vestra {

void aplicarDireitos(Shell &shell, const QString &registro, const BotoesRegistro &botoes)
{
    TDM *dm = shell.dm();
    // Without a data module, a user table or a row in it, every button stays as it is.
    if (!dm || !dm->cdsUsuario || dm->cdsUsuario->recordCount() == 0)
        return;
    const int usuario = dm->cdsUsuario->value(QStringLiteral("CODIGO")).toInt();
    const Direitos d = direitosDoRegistro(dm->conexao(), usuario, registro);
    // Null buttons are skipped, so a window may pass only the ones it has.
    auto esconder = [](QWidget *w, bool permitido) {
        if (w && !permitido)
            w->setVisible(false);
    };
    esconder(botoes.pesquisar, d.consultar);
    esconder(botoes.inserir, d.inserir);
    esconder(botoes.editar, d.editar);
    esconder(botoes.excluir, d.excluir);
    esconder(botoes.salvar, d.salvarCancelar());
    esconder(botoes.cancelar, d.salvarCancelar());
}

} // namespace vestra
