#pragma once

// The rules of the follow-up window, without widgets: finding the process,
// the follow-up rows (a new one from the process's client and booking, the
// count label), and "Salvar", which also writes the RE cover and DE fields
// the window shows and copies the cover's total into its exchange-cover
// column. Questions go through the prompts, searches through the Pesquisador
// the window gives.

#include "app/core/Pesquisa.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

namespace vestra {

class TDM;
class Prompts;
namespace db {
class CachedView;
}

// "Há n FollowUps cadastrados."
QString textoFollowUps(int n);
// The control text of a new follow-up row: the client's name cut to the
// column's ten characters.
QString controleFollowUp(const QString &clienteDesc);
// The exchange-cover column of an RE cover that receives its total on
// "Salvar": the column with cover when it holds more than zero, else the
// one without.
QString colunaCobertura(const QVariant &comCobertura);

class ControladorFollowUp : public QObject {
    Q_OBJECT
public:
    ControladorFollowUp(TDM &dm, Prompts &prompts, Pesquisador pesquisar, QObject *parent = nullptr);
    // Leaves the process view unfiltered.
    ~ControladorFollowUp() override;

    db::CachedView &followUp() const;
    db::CachedView &capa() const; // the RE covers of the process
    db::CachedView &dde() const;  // its DEs

    // ---------------------------------------------------------- the process
    QString expandirReferencia(const QString &digitado) const;
    // Opens the process: its follow-up row in edit (a new one when it has
    // none), its RE cover and DE rows in edit where it has them.
    bool carregar(const QString &referencia);
    bool pesquisarProcesso();
    // Entering the reference: what was typed is saved first, then the
    // process view closes. False when the save was refused (the process
    // stays, with the typing).
    bool descarregar();
    bool carregado() const;
    QString textoQuantidade() const; // empty while no process is loaded

    // ------------------------------------------------------ follow-up rows
    void inserir();
    void editar();
    // The cover's total into its exchange-cover column, then the cover, the
    // DE and the follow-up row posted (each written back through the tree).
    void salvar();
    void cancelar();
    void excluir();
    // Typing into a field of the RE cover or the DE of a process that has
    // none: the row is made now, so opening and closing the window never
    // leaves an empty one behind. The follow-up row goes into edit too.
    void prepararLinha(db::CachedView &v);
    // Some view holds typing not yet posted.
    bool pendente() const;

signals:
    void paginaHabilitada(bool habilitada);
    void focarReferencia();
    void focarControle();
    void focarEta();
    void referenciaEscolhida(const QString &referencia);
    void quantidadeAlterada();

private:
    TDM &m_dm;
    Prompts &m_prompts;
    Pesquisador m_pesquisar;
    bool m_carregado = false;
    QVector<QVariant> m_valoresNovos; // a new row as inserir left it
};

} // namespace vestra
