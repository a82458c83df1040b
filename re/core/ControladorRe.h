#pragma once

// The rules of the RE window, without widgets: finding the process, the
// covers (search, insertion from the cover on screen or the client's
// template, totals, deletion), the enquadramento entries, the look-ups, the
// item fields and bulk commands, the addition page's commands and sub-grids
// and the RE extract program. The window binds its fields to the views of
// VisoesRe and calls these; questions go through the prompts, searches
// through the Pesquisador the window gives.

#include "app/core/Pesquisa.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace vestra {

class TDM;
class Prompts;
namespace db {
class CachedView;
}

namespace re {

struct VisoesRe;

// The record a look-up button fills.
enum class AlvoRe { Capa, Adicao, Item };

// One look-up button: search `tabela` showing `colunas`, returning
// `resultado`; find that key in the data module's view `visao` (its column
// `chave`) and copy each (origin, target) pair into the target record.
struct RegraBuscaRe {
    QString nome; // the button's object name, e.g. "btnCapaExportador"
    AlvoRe alvo;
    QString tabela;
    QString colunas;
    QString resultado;
    QString visao; // e.g. "cdsExportador"
    QString chave; // the returned key's column in `visao`
    QList<QPair<QString, QString>> copias;
};
const QList<RegraBuscaRe> &regrasBuscaRe();
const RegraBuscaRe *regraBuscaRe(const QString &nome); // null when unknown

class ControladorRe : public QObject {
    Q_OBJECT
public:
    enum class Aba { Capa, Itens, Adicoes, Xml };
    // Entry-field values of a sub-grid by column name, as typed.
    using Entradas = QMap<QString, QString>;
    // Starts a program with an argument list; false when it did not start.
    using Iniciador = std::function<bool(const QString &programa, const QStringList &argumentos)>;

    // `pastaPrograma` is where the sibling programs live.
    ControladorRe(TDM &dm, Prompts &prompts, Pesquisador pesquisar, QString pastaPrograma = {},
                  QObject *parent = nullptr);
    // Leaves the process view unfiltered and open, the cover filter off.
    ~ControladorRe() override;

    VisoesRe &visoes() const;
    db::CachedView &capa() const;
    db::CachedView &item() const;
    db::CachedView &adicao() const;
    db::CachedView &fabricante() const;
    db::CachedView &drawback() const;

    // ---------------------------------------------------------- the process
    // Enter in the field: the configuration's mask applied to a whole number.
    QString expandirReferencia(const QString &digitado) const;
    // Loads the process with that reference; "Processo não encontrado" when
    // there is none. With more than one cover the cover search opens at once.
    bool carregar(const QString &referencia);
    // The search button: the process search, then carregar.
    bool pesquisarProcesso();
    // Leaves the loaded process (before another is loaded): the process
    // view closed, "Capa" shown, pages off. False when the user chose to
    // stay with pending changes.
    bool descarregar();
    bool carregado() const;
    // "Há n RE\s cadastradas.", empty when no process is loaded.
    QString textoStatus() const;
    // " / " and the number of additions of the cover.
    QString textoAdicoes() const;

    // ------------------------------------------------------------ covers
    bool pesquisarCapa();
    void inserirCapa();
    void salvarCapa();  // totals, then post
    bool excluirCapa(); // after a Yes
    // Enquadramento rules for the cover (or the addition): the entries the
    // codes enable; the others are cleared when the record is edited.
    QSet<QString> aplicarEnquadramento(AlvoRe alvo);
    QSet<QString> enquadramentoHabilitado(AlvoRe alvo) const;
    // The apportionment check boxes: `coluna` is the option column
    // ("PAGTOTAL_FRETE_OPCAO", ...); unchecking clears the total (weight
    // excepted) while the cover is edited.
    void opcaoRateioAlterada(const QString &coluna, bool marcado);
    static QString totalDaOpcao(const QString &colunaOpcao);
    // True when the exporter's CPF entries show in place of the CNPJ ones.
    bool exportadorPessoaFisica() const { return m_cpf; }
    // A cover code typed: its description from the reference table.
    void codigoDigitado(const QString &coluna);
    // A cover description chosen from its list: its code.
    void descricaoEscolhida(const QString &colunaCodigo, const QVariant &codigo);
    // The reference view a cover description's list shows (rows CODIGO,
    // DESCRICAO); empty when the description has no list.
    static QString visaoDaLista(const QString &colunaDescricao);

    // ---------------------------------------------------------- look-ups
    bool podeBuscar(const RegraBuscaRe &regra) const;
    bool buscar(const RegraBuscaRe &regra);
    bool buscar(const QString &nome);

    // ------------------------------------------------------------- items
    void inserirItem();
    void salvarItem();
    void ncmSaiu();
    void destaqueSaiu();
    void quantidadeEstatisticaEntrou();
    bool pesquisarItem();
    // The context menu.
    bool apagarTodosItens();
    bool removerSeparaAdicao();
    bool fabricanteTodosItens();
    bool drawbackTodosItens();
    void filtrarPorAdicao();
    bool itemUnicoTodos();
    // Double clicks on labels.
    void perguntarLotes();          // label beside the cover search
    void porcentagemFrete();        // "Valor do frete"
    void limparItem(const QString &coluna); // "Frete", "Seguro", "Acrescimo e Dedução"
    void copiarCobertura();         // "Valor CV - C/Cob"

    // --------------------------------------------------------- additions
    void inserirAdicao();
    bool pesquisarAdicao();
    bool apagarTodasAdicoes();
    void replicarObservacao();
    bool buscarTextoObservacao();
    // Manufacturer and drawback sub-grids: save (false when nothing was
    // written; the caller clears its entries on true), alter (the current
    // line into editing, its values for the entries), delete after a Yes,
    // duplicate (the line's values without editing it).
    bool salvarFabricante(const Entradas &entradas);
    std::optional<Entradas> alterarFabricante();
    bool excluirFabricante();
    std::optional<Entradas> duplicarFabricante();
    bool salvarDrawback(const Entradas &entradas);
    std::optional<Entradas> alterarDrawback();
    bool excluirDrawback();
    static const QStringList &colunasFabricante();
    static const QStringList &colunasDrawback();

    // ------------------------------------------------------------- XML page
    // The RE extract program beside the program; empty when there is none.
    QString programaExtrato() const;
    void definirIniciador(Iniciador iniciador) { m_iniciar = std::move(iniciador); }
    // Starts it with the cover's RE number and exporter CNPJ; false (after
    // a message) when either is invalid or it did not start.
    bool abrirBrowserAutomatico();

signals:
    void abasHabilitadas(bool habilitadas);
    void mostrarAba(vestra::re::ControladorRe::Aba aba);
    void focarReferencia();
    void focarCodigoItem();
    void referenciaEscolhida(const QString &referencia);
    void statusAlterado();
    void enquadramentoAlterado(vestra::re::AlvoRe alvo);
    void tipoExportadorAlterado();

private:
    bool aviso(const QString &texto);
    bool pergunta(const QString &texto, bool padraoSim = true);
    db::CachedView &alvo(AlvoRe a) const;
    bool temCapa() const;
    void usarPadrao();
    void exportadorDoCliente();
    void todosItens(const std::function<void(db::CachedView &)> &fazer);
    std::optional<Entradas> lerLinha(db::CachedView &v, const QStringList &colunas) const;
    bool gravarLinha(db::CachedView &v, const QStringList &colunas, const Entradas &entradas);
    // A manufacturer or drawback line: its entries, the line put in edit;
    // its removal after `pergunta`, the addition left in edit as it was.
    std::optional<Entradas> alterarLinha(db::CachedView &v, const QStringList &colunas);
    bool excluirLinha(db::CachedView &v, const QString &pergunta);

    TDM &m_dm;
    Prompts &m_prompts;
    Pesquisador m_pesquisar;
    QString m_pasta;
    Iniciador m_iniciar;
    bool m_carregado = false;
    bool m_cpf = false;
};

} // namespace re
} // namespace vestra
