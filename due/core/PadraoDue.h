#pragma once

// The rules of the DU-E template window ("Cadastro Padrão da DU-E"), without
// widgets: the reference field, the template search, loading, a new
// template, saving with its checks in order, and the look-up buttons, which
// are the DU-E window's own rules applied to the template row.

#include "due/core/ControladorDue.h"

#include <QObject>
#include <QString>

namespace vestra {

class TDM;
class Prompts;
namespace db {
class CachedView;
}
} // namespace vestra

namespace vestra::due {

class ControladorPadraoDue : public QObject {
    Q_OBJECT
public:
    ControladorPadraoDue(TDM &dm, Prompts &prompts, Pesquisador pesquisar, QObject *parent = nullptr);
    // Drops the filter it set on the template view.
    ~ControladorPadraoDue() override;

    db::CachedView &padrao() const;

    // The reference field got the focus: the view shows nothing and the
    // pages are disabled.
    void entrarReferencia();
    // The search button: the template search, then carregar.
    bool pesquisar();
    // The template of that reference; warns "Nenhuma referencia encontrada"
    // when there is none. Nothing happens for an empty reference.
    bool carregar(const QString &referencia);
    // A new template named through an input box pre-filled with
    // `textoCampo`; false (and the new row dropped) for an empty name.
    bool inserir(const QString &textoCampo);
    // Saves the row being edited or inserted after its checks; false, with
    // the row still in editing, when one refuses.
    bool salvar();

    // The DU-E window's look-up buttons that fill template columns (the
    // header's and the capa-item's), by button name.
    static QList<RegraBusca> regras();
    bool podeBuscar() const;
    // The rule named `nome` on the row being edited; the general remarks
    // are replaced, not appended to. True when a value was copied.
    bool buscar(const QString &nome);

signals:
    void abasHabilitadas(bool habilitadas);
    void mostrarCapa();
    void referenciaDefinida(const QString &referencia); // the field's text
    void selecionarReferencia();
    void focarDeclarante();
    void focarCliente();

private:
    void reabrir(const QString &referencia);

    TDM &m_dm;
    Prompts &m_prompts;
    Pesquisador m_pesquisar;
};

inline const QString kSemPadrao = QStringLiteral("!0!"); // a reference no template has

} // namespace vestra::due
