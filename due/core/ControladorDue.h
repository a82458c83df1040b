#pragma once

// The rules of the DU-E window, without widgets: finding the process, a new
// DU-E from the client's template, a new item from the capa-item defaults,
// the bonded-area switches, the look-up buttons, the NCM and CFOP look-ups,
// the item attributes and the sub-record panels. The window binds its fields
// to the data module's views and calls these for every command; questions go
// through the prompts, searches through the Pesquisador the window gives.

#include "app/core/Pesquisa.h"
#include "due/core/SubRegistrosDue.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <optional>

namespace vestra {

class TDM;
class Prompts;
namespace db {
class CachedView;
}
} // namespace vestra

namespace vestra::due {

// The row a look-up button fills.
enum class AlvoBusca { Due, CapaItem, Item };

// One look-up button: search `tabela` showing `colunas` (the last one is the
// key returned), find the key in the data module's view `visao`, copy its
// `origem` column into `destino` of the target row; `acrescentar` appends to
// the text already there instead of replacing it.
struct RegraBusca {
    QString nome; // the button's object name, e.g. "btnDeclarante"
    AlvoBusca alvo;
    QString tabela;
    QString colunas;
    QString visao; // e.g. "cdsExportador"
    QString origem;
    QString destino;
    bool acrescentar = false;
};
// Every look-up button of the window, the capa-item's and the item's own
// rows included; the template window reuses them.
const QList<RegraBusca> &regrasBusca();
const RegraBusca *regraBusca(const QString &nome); // null when unknown

class ControladorDue : public QObject {
    Q_OBJECT
public:
    enum class Aba { Capa, CapaItens, Itens, Observacoes, Xml, Acompanhamento };
    // The item's sub-records (their columns and questions: SubRegistrosDue);
    // the justification has no panel of rows.
    using Painel = due::SubRegistroDue;
    // Entry-field values of a panel by column name, as the fields show them:
    // the drawback kind as its caption, the CNPJ as typed (the mask's
    // characters allowed), numbers as numbers, the documents' quantity as
    // text with five decimals ("12,50000") when loaded by alterarPainel.
    using Entradas = QMap<QString, QVariant>;

    ControladorDue(TDM &dm, Prompts &prompts, Pesquisador pesquisar, QObject *parent = nullptr);
    // Reopens the process view unfiltered and drops any DU-E filter.
    ~ControladorDue() override;

    db::CachedView &due() const;
    db::CachedView &capaItem() const;
    db::CachedView &item() const;
    db::CachedView &visaoPainel(Painel painel) const;

    // ---------------------------------------------------------- the process
    // The process stays loaded until the user confirms another reference
    // (Enter or the search): the focus moving about never unloads it. Before
    // the loaded process is left, `confirmar` settles the unsaved edits of
    // the window (asking the user); false keeps the process and its edits.
    void definirConfirmacaoTroca(std::function<bool()> confirmar) { m_confirmarTroca = std::move(confirmar); }
    // Enter in the field: with the configuration's mask and a whole number
    // typed, the mask with "%SEQ%" (at least four digits) and "%ANO%" (two);
    // the text itself otherwise.
    QString expandirReferencia(const QString &digitado) const;
    // Loads the process with that reference, leaving the loaded one first
    // (unsaved edits settled, pending changes written or dropped as the user
    // answers, the DU-E XML document cleared); warns "Processo não
    // encontrado" when there is none, the pages then disabled. True when a
    // process is loaded; false with the old one still loaded when the user
    // chose to stay with its changes.
    bool carregar(const QString &referencia);
    // The search button: the process search, then carregar. The reference
    // chosen (empty when none) is announced by referenciaEscolhida.
    bool pesquisarProcesso();
    bool carregado() const;

    // ------------------------------------------------------- new rows
    void inserirDue();  // " Capa " insert
    void inserirItem(); // "Itens" insert

    // ----------------------------------------------------- bonded areas
    // After the radio group changed (its column already holds the word);
    // asks for the place outside a bonded area only while the DU-E is edited.
    void despachoAlfandegadoAlterado();
    void embarqueAlfandegadoAlterado();
    bool recintoDespachoHabilitado() const;
    bool recintoEmbarqueHabilitado() const;
    // (code, description) of the recintos of the DU-E's dispatch (or
    // shipment) unit.
    QList<QPair<QString, QString>> recintos(bool despacho) const;

    // ---------------------------------------------------------- look-ups
    bool podeBuscar(const RegraBusca &regra) const;
    bool buscar(const RegraBusca &regra); // true when a value was copied
    bool buscar(const QString &nome);

    // ------------------------------------------------------- item fields
    void ncmSaiu();   // leaving the NCM field
    bool buscarNcm(); // the NCM search button
    void cfopSaiu();  // leaving the CFOP field
    void incluirAtributo(); // "Atributo" button and the grid's "Incluir"
    void alterarAtributo(); // "Alterar Atributo/Descrição"
    void excluirAtributo(); // "&Excluir"
    void irParaItem();      // double click on "Item: "
    void limparPrioridadeCarga(); // double click on " PRIORIDADE DE CARGA "

    // ------------------------------------------------- sub-record panels
    // Save: a new row, or the row being changed; false when nothing was
    // written (no DU-E tree open, or the row refused). The caller clears
    // its entry fields on true.
    bool salvarPainel(Painel painel, const Entradas &entradas);
    // "Alterar": the current row into editing, its values for the fields;
    // nothing when there is no row.
    std::optional<Entradas> alterarPainel(Painel painel);
    // "Excluir": after a Yes to the panel's question.
    bool excluirPainel(Painel painel);
    // The grid's "Procurar": asks for the value of `coluna` and moves to the
    // first row holding it.
    void procurarNoPainel(Painel painel, const QString &coluna);

    // The national NF-e portal's full consultation page for the item's key;
    // nothing (and a message) when the key is not 44 digits.
    std::optional<QUrl> enderecoConsultaNFe() const;
    // The portal's https address (setting NFE/PORTAL_CONSULTA of VESTRA.INI,
    // read by the constructor); anything but an https address keeps the
    // national portal.
    void definirPortalNFe(const QString &endereco);
    const QString &portalNFe() const { return m_portalNFe; }

signals:
    void abasHabilitadas(bool habilitadas);
    void mostrarAba(vestra::due::ControladorDue::Aba aba);
    void focarReferencia();
    void focarDeclarante();
    void referenciaEscolhida(const QString &referencia);
    void xmlLimpo();
    void recintosAlterados(); // enable / disable the recinto controls

private:
    void avisarProcuracao();
    db::CachedView &alvo(AlvoBusca a) const;
    bool itemEditado() const;
    void copiarNcm(int linha);
    void perguntarColuna(db::CachedView &v, const QString &coluna, const QString &titulo, const QString &rotulo);

    TDM &m_dm;
    Prompts &m_prompts;
    Pesquisador m_pesquisar;
    bool m_carregado = false;
    std::function<bool()> m_confirmarTroca;
    QString m_portalNFe;
};

} // namespace vestra::due
