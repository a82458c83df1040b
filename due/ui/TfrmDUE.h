#pragma once

// The DU-E window: the process reference, the header (" Capa "), the item
// defaults, the items with their sub-records, the remarks, the XML and portal
// commands and the follow-up. The window only shows and binds; every rule is
// ControladorDue's.

#include "due/core/ControladorDue.h"
#include "due/core/CsvDue.h"

#include <QByteArray>
#include <QDialog>
#include <QHash>
#include <QList>

#include <functional>
#include <memory>

class QAbstractButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTableView;
class QToolButton;

namespace vestra {

class BarraRegistro;
class Shell;
class TDM;
} // namespace vestra

namespace vestra::due {

struct ContextoPortal;
struct ResultadoPortal;
struct ContextoNFe;
struct ContextoItensDue;
struct ComandoItensDue;

class TfrmDUE : public QDialog {
    Q_OBJECT
public:
    // `abrirExportador` is what a double click on " DECLARANTE/EXPORTADOR "
    // opens: the exporter register, which belongs to another part of the
    // program; it and `abrirImportador` also open after an NF-e import added
    // an exporter or an importer, for the user to complete.
    TfrmDUE(Shell &shell, TDM &dm, std::function<void()> abrirExportador = {},
            std::function<void()> abrirImportador = {}, QWidget *parent = nullptr);
    ~TfrmDUE() override;

    ControladorDue &controlador() const { return *m_controlador; }

    // The search dialogs the window shows (the program's search window by
    // default); tests script them.
    void definirPesquisador(Pesquisador pesquisador) { m_pesquisador = std::move(pesquisador); }

    // What Enter in the reference field does: the typed text expanded by the
    // reference mask, then the process loaded. True when one was loaded.
    bool carregarProcesso(const QString &digitado);

    // The last document "&Gerar XML-DUE" built or the portal answered.
    const QByteArray &xmlDue() const { return m_xmlDue; }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    struct Painel;
    struct Campo;

    void montar();
    QWidget *montarCapa();
    QWidget *montarCapaItens();
    QWidget *montarItens();
    QWidget *montarCamposItem();
    QWidget *montarObservacoes();
    QWidget *montarXml();
    QWidget *montarAcompanhamento();
    QWidget *montarPainel(ControladorDue::Painel painel);
    QWidget *montarTodos();
    QWidget *montarItemCapa();
    QWidget *montarJustificativa();
    void montarBuscas();
    void adiar(QTabWidget *abas, const QString &texto, std::function<QWidget *()> fazer);
    void construirAdiada(QWidget *lugar);
    void descreverCodigo(const RegraBusca &regra, QWidget *linha);
    void preencherOpcoes(QMenu *menu);

    BarraRegistro *barra(db::CachedView &visao, const QString &prefixo, QWidget *pai, bool navegacao = true);
    QLineEdit *campo(QWidget *pai, db::CachedView &visao, AlvoBusca alvo, const QString &coluna,
                     bool somenteLeitura = false);
    QWidget *linhaDe(AlvoBusca alvo, const QString &coluna) const;
    db::CachedView &visaoDe(AlvoBusca alvo) const;

    void habilitarAbas(bool habilitadas);
    void mostrarReferenciaCarregada();
    bool confirmarTroca();
    void atualizarBuscas();
    void atualizarRecintos();
    void atualizarSomaNfRef();
    void preencherRecintos(QComboBox *lista, bool despacho);
    void salvarPainel(const Painel &p);
    void alterarPainel(const Painel &p);
    void limparPainel(const Painel &p);
    void abrirConsultaNFe();

    // The XML page and the portal.
    QPlainTextEdit *painelMensagens();
    void mostrarNoPainel(bool limpar, const QStringList &linhas);
    void gerarXml();
    void enviarDue(bool retificar);
    void aplicar(const due::ResultadoPortal &r);
    void comandoPortal(due::ResultadoPortal (*comando)(due::ContextoPortal &));
    // The NF-e imports.
    void importarNFe(int qual);
    // The item commands.
    void executarComandoItens(const ComandoItensDue &comando);
    QList<int> selecaoTodos() const;
    void selecionarLinhas(const QList<int> &itens);
    void refazerAtributosItens();
    // The CSV imports and export.
    due::JanelaCsv janelaCsv();
    Shell &m_shell;
    TDM &m_dm;
    Pesquisador m_pesquisador;
    std::function<void()> m_abrirExportador;
    std::function<void()> m_abrirImportador;
    ControladorDue *m_controlador = nullptr;

    QLineEdit *m_referencia = nullptr;
    QTabWidget *m_paginas = nullptr;
    QTabWidget *m_abasItem = nullptr;
    QWidget *m_paginaItens = nullptr;
    QWidget *m_camposItem = nullptr; // the item's fields, built when first shown
    QLineEdit *m_declarante = nullptr;
    QGroupBox *m_grupoDeclarante = nullptr;
    QGroupBox *m_grupoPrioridade = nullptr;
    QLabel *m_rotuloItem = nullptr;
    QLabel *m_somaNfRef = nullptr;
    QLineEdit *m_ncm = nullptr;
    QLineEdit *m_cfop = nullptr;
    QPlainTextEdit *m_mensagens = nullptr;
    QComboBox *m_recintoDespacho = nullptr;
    QComboBox *m_recintoEmbarque = nullptr;
    QList<QWidget *> m_controlesDespacho;
    QList<QWidget *> m_controlesEmbarque;
    QHash<QString, QWidget *> m_linhas; // "alvo/coluna" -> the row holding the field
    QList<QPair<const RegraBusca *, QAbstractButton *>> m_buscas;
    QList<Painel *> m_paineis;
    QList<QPair<db::CachedView *, BarraRegistro *>> m_barrasProtegidas; // DU-E, item defaults, item
    QHash<QWidget *, std::function<QWidget *()>> m_adiadas; // sub-tabs not built yet
    QTableView *m_gradeTodos = nullptr;
    QLabel *m_rotuloAcompanhamento = nullptr;
    QByteArray m_xmlDue; // XML_DUE
    std::unique_ptr<due::ContextoPortal> m_portal;
    std::unique_ptr<ContextoItensDue> m_itens;
    due::DialogoCsv m_dialogoCsv;
};

} // namespace vestra::due
