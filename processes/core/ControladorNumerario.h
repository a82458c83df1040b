#pragma once

// The rules of the cash-advance window, without widgets: finding the
// process, the cash advances (a new one with its control number and the
// values imported from the process's DU-E, deletion after a question), the
// client and the standard texts, and the expense lines with their value in
// reais and the total. Questions go through the prompts, searches through
// the Pesquisador the window gives.

#include "app/core/Pesquisa.h"

#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>

#include <optional>

namespace vestra {

class TDM;
class Prompts;
namespace db {
class CachedView;
}

// A line's value in reais: the rate times the amount, rounded to two
// decimals; null when either is null.
QVariant valorReal(const QVariant &taxa, const QVariant &valor);

// What a new cash advance takes from the process's DU-E: its value at the
// condition of sale as CIF, freight and insurance, and FOB = CIF - freight -
// insurance when CIF is above zero (null otherwise).
struct ValoresDue {
    QVariant cif, frete, seguro, fob;
};
ValoresDue valoresDaDue(const QVariant &totalCv, const QVariant &frete, const QVariant &seguro);

// "Deseja excluir o numerário, controle ( 2 ) ?"
QString perguntaExclusaoNumerario(const QString &controle);

class ControladorNumerario : public QObject {
    Q_OBJECT
public:
    // The entries of the " Despesas " box, as typed.
    struct EntradaDespesa {
        QString codigo, descricao, historico, moeda, taxa, valor;
        bool operator==(const EntradaDespesa &) const = default;
    };
    enum class Texto { Observacao, Descricao };

    ControladorNumerario(TDM &dm, Prompts &prompts, Pesquisador pesquisar, QObject *parent = nullptr);
    // Leaves the process view unfiltered.
    ~ControladorNumerario() override;

    db::CachedView &numerario() const;
    db::CachedView &despesas() const;

    // ---------------------------------------------------------- the process
    QString expandirReferencia(const QString &digitado) const;
    bool carregar(const QString &referencia);
    bool pesquisarProcesso();
    // Closes the process view; a cash advance still being typed is saved
    // first (the window asks about it before). False when the user chose to
    // stay with changes the database refused.
    bool descarregar();
    bool carregado() const;

    // -------------------------------------------------------- cash advances
    void inserir();
    void editar();
    void salvar();
    bool excluir();
    bool buscarCliente();
    bool buscarTexto(Texto alvo);
    // At least one cash advance to print.
    bool podeGerar() const;

    // -------------------------------------------------------- expense lines
    std::optional<QPair<QString, QString>> buscarDespesa(); // code and description
    std::optional<QString> buscarMoeda();
    QString descricaoDespesa(const QString &codigo) const;
    // Checks the entries, then stores them in a new line (or the line taken
    // by alterarDespesa) and posts it; true when it was written, so the
    // window clears the entries. An entry that is not a number is told and
    // nothing is made.
    bool salvarDespesa(const EntradaDespesa &e);
    // The selected line into editing, its values for the entries.
    std::optional<EntradaDespesa> alterarDespesa();
    void excluirDespesa();
    // VALOR_TOTAL = the sum of the lines' VALOR_REAL, posted.
    void recalcularTotal();

signals:
    void caixaHabilitada(bool habilitada);
    void focarReferencia();
    void focarControle();
    void focarDespesas();
    void referenciaEscolhida(const QString &referencia);

private:
    bool aviso(const QString &texto);
    bool pergunta(const QString &texto);
    void importarDoProcesso();
    void somarLinhas();

    TDM &m_dm;
    Prompts &m_prompts;
    Pesquisador m_pesquisar;
    bool m_carregado = false;
};

} // namespace vestra
