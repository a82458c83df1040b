#pragma once

// The data module: the program's one database connection and every shared
// cached view. Windows read and write data only through these views, so a
// change made in one window is seen at once in every other.

#include "app/core/Pesquisa.h"
#include "platform/Clock.h"
#include "platform/db/CachedView.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>

namespace vestra {

class Prompts;

class TDM : public QObject {
    Q_OBJECT
public:
    // Connects; throws db::DbError when the database cannot be opened.
    TDM(const db::ConnectionParams &params, const Clock &clock, QObject *parent = nullptr);
    // Writes back what the start-up views still hold; failures end quietly
    // here, so callers report them first with gravarPendentes().
    ~TDM() override;

    db::Connection &conexao() { return m_conexao; }
    const Clock &relogio() const { return m_clock; }

    db::CachedView *cdsProcesso = nullptr;
    db::CachedView *cdsClientes = nullptr;
    db::CachedView *cdsExportador = nullptr;
    db::CachedView *cdsImportador = nullptr;
    db::CachedView *cdsFabricante = nullptr;
    db::CachedView *cdsDespachante = nullptr;
    db::CachedView *cdsConfiguracao = nullptr;
    db::CachedView *cdsConfiguracoesCertificado = nullptr;
    db::CachedView *cdsUsuario = nullptr;
    db::CachedView *cdsConfigUsuarios = nullptr;
    db::CachedView *cdsUsuarioPermissao = nullptr;
    db::CachedView *cdsSiscomex = nullptr;
    db::CachedView *cdsTexto = nullptr;
    db::CachedView *cdsLog = nullptr;
    db::CachedView *cdsLog_PRE = nullptr;
    db::CachedView *cdsLOG_POS = nullptr;

    // Code tables (created in TDM_Tabelas.cpp). Every one writes back on
    // post and on delete.
    db::CachedView *cdsPais = nullptr;
    db::CachedView *cdsUF = nullptr;
    db::CachedView *cdsCondVenda = nullptr;
    db::CachedView *cdsModalidade = nullptr;
    db::CachedView *cdsMoeda = nullptr;
    db::CachedView *cdsNaladi = nullptr;
    db::CachedView *cdsNCM = nullptr;
    db::CachedView *cdsUnidadeNCM = nullptr;
    db::CachedView *cdsEnquadramento = nullptr;
    db::CachedView *cdsInstrumento = nullptr;
    db::CachedView *cdsRF = nullptr;
    db::CachedView *cdsRecinto = nullptr;
    db::CachedView *cdsEspecie = nullptr;
    db::CachedView *cdsViaTransporte = nullptr;
    db::CachedView *cdsDocumentoInstrutivo = nullptr;
    db::CachedView *cdsCFOP = nullptr;
    db::CachedView *cdsCFOP_Enquadramento = nullptr; // follows cdsCFOP
    db::CachedView *cdsEstProd = nullptr;
    db::CachedView *cdsFin = nullptr;
    db::CachedView *cdsNavio = nullptr;

    // The views a subsystem's part adds (see ParteDados.h): one object of
    // each type, made on first use and owned by the data module, so that the
    // shell names no subsystem's table. The subsystem gives its own accessor
    // (e.g. due::visoesDue).
    template <class Parte>
    Parte &parte()
    {
        std::shared_ptr<void> &p = m_partes[std::type_index(typeid(Parte))];
        if (!p)
            p = std::make_shared<Parte>();
        return *static_cast<Parte *>(p.get());
    }

    // The NCM attribute and destaque tables (code tables, TDM_Tabelas.cpp).
    db::CachedView *cdsNCM_Atributo = nullptr;
    db::CachedView *cdsNCM_Destaque = nullptr;

    // The search view: read-only, over `colunas` of `tabela` in the order of
    // `ordem` (column names, may be empty). Names are checked against the
    // catalogue, so no text reaches the statement unless it is a known name;
    // throws std::invalid_argument otherwise. `igual` keeps the rows whose
    // columns (names checked too) equal bound values. Replaces the previous one.
    db::CachedView *cdsPesquisa = nullptr;
    db::CachedView *prepararPesquisa(const QString &tabela, const QStringList &colunas, const QStringList &ordem,
                                     const QList<QPair<QString, QVariant>> &igual = {});
    // The same for a search request (its table, columns, order and `igual`).
    db::CachedView *prepararPesquisa(const PedidoPesquisa &pedido);

    // The program user of this connection, recorded by the database in the
    // change log.
    void definirUsuarioPrograma(const QString &usuario);

    db::CachedView *visao(const QString &nome) const; // null when unknown
    const QList<db::CachedView *> &visoes() const { return m_visoes; }
    const QList<db::CachedView *> &visoesIniciais() const { return m_iniciais; }

    // Opens the start-up views in order. progresso(i, total, view) is called
    // before each one. Throws with the view's name when one cannot be opened.
    using Progresso = std::function<void(int indice, int total, const QString &visao)>;
    void abrirVisoesIniciais(const Progresso &progresso = {});

    // The change log grows with every change made, so it is not opened at
    // start: abrirLog reads its newest `quantidade` rows (within the days de
    // to ate when either is valid); the detail views then read the values of
    // the current log row only.
    static constexpr int kPaginaLog = 200;
    void abrirLog(int quantidade = kPaginaLog, const QDate &de = {}, const QDate &ate = {});
    // Empties the log in the database: one statement per table, in one
    // transaction. The log view, when open, is read again.
    void apagarLog();

    // Writes back every view that holds pending changes (the process tree
    // too); returns one line per change that could not be written, with its
    // reason (empty when all were).
    QStringList gravarPendentes();

    // Asked before a view with pending changes is closed, read again or
    // reopened: write, discard or stay. Set on every view, the search view
    // included.
    void definirPerguntaPendentes(db::CachedView::PendingPrompt pergunta);

    // The key rule: highest stored Campo of Tabela (among the rows whose
    // columns equal Condicao's values) plus one. Names must be in the
    // catalogue; values are bound.
    int ProximoCodigo(const QString &Tabela, const QString &Campo, const db::KeyScope &Condicao = {});

    // Copies Cds's current row into a new row of Cds, columns Inicio to
    // (columns - Fim), by position. With novoRegistro set, the process view
    // is first reopened on that reference so the copy lands under it. The new
    // row is left being inserted for the caller to finish and post.
    bool ClonarRegistro(const QString &registro, const QString &novoRegistro, db::CachedView &Cds, int Inicio,
                        int Fim);

    // What a subsystem's part (ParteDados.h) and a process tree
    // (ArvoreProcesso.h) build views with. The data module owns every view it
    // creates and keeps it in its registry (visao, visoes, gravarPendentes).
    db::CachedView *criarVisao(const QString &tabela, const QString &sql);
    // Opened by abrirVisoesIniciais, right after `anterior` (at the end when
    // it is not opened at start), in the order given.
    void abrirNoInicioDepois(db::CachedView *anterior, std::initializer_list<db::CachedView *> visoes);
    // The usual rules of a view: a new row's key by the key rule when it is
    // made, or when it is first posted; ALTERACAO stamped at every post;
    // every post and delete written back at once.
    void chaveAoInserir(db::CachedView *v, const QString &campo);
    void chaveAoGravarNovo(db::CachedView *v, const QString &campo);
    void carimbarAlteracao(db::CachedView *v);
    static void gravarAoExcluir(db::CachedView *v);
    static void gravarSeHouverPendentes(db::CachedView &v);
    // A new row's key in a process tree, within the parent's `escopo`
    // columns (in sequence while a SequenciaChaves lives).
    void chaveNovaNaArvore(db::CachedView &v, const QStringList &escopo);

    // While a command adds many rows to a process tree in one batch, the key
    // rule is asked once per parent: the next new row of the same parent takes
    // the key after the one its predecessor took. Ends when the guard goes.
    class SequenciaChaves {
    public:
        explicit SequenciaChaves(TDM &dm) : m_dm(dm) { m_dm.m_sequenciaChaves.emplace(); }
        ~SequenciaChaves() { m_dm.m_sequenciaChaves.reset(); }
        SequenciaChaves(const SequenciaChaves &) = delete;
        SequenciaChaves &operator=(const SequenciaChaves &) = delete;

    private:
        TDM &m_dm;
    };

private:
    void criarVisoesTabelas();

    db::Connection m_conexao;
    const Clock &m_clock;
    db::CachedView::PendingPrompt m_perguntaPendentes;
    QList<db::CachedView *> m_visoes;
    QList<db::CachedView *> m_iniciais;
    std::optional<QHash<QString, int>> m_sequenciaChaves; // view and parent -> next key
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_partes;
};

// The question of definirPerguntaPendentes through the user prompts: "Sim"
// writes, "Não" discards, "Cancelar" stays.
db::CachedView::PendingPrompt perguntaPendentes(Prompts &prompts);

// One line for a change that stays pending: view, kind, key and reason.
QString descreverPendencia(const db::PendingChange &pendencia);

} // namespace vestra
