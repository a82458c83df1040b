#pragma once

// The RE window: the process reference, the cover ("Capa"), the items
// ("Itens"), the additions with their manufacturer, drawback and CCPTC
// lines ("Adições") and the XML page. The window only shows and binds;
// every rule is ControladorRe's.

#include "re/core/ControladorRe.h"

#include <QDialog>
#include <QHash>
#include <QList>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTableView;

namespace vestra {

class BarraRegistro;
class Shell;
class TDM;

namespace db {
class CachedView;
}

namespace re {

// The register windows the labels open; they belong to other parts of the
// program (empty: the label does nothing).
struct JanelasCadastroRe {
    std::function<void()> abertura;   // "Processo:"
    std::function<void()> exportador; // "EXPORTADOR "
    std::function<void()> importador; // "IMPORTADOR "
    std::function<void()> clientes;   // " REFERENCIA "
    std::function<void()> fabricante; // the item's "Fabricante"
};

class TfrmRegistroExportacao : public QDialog {
    Q_OBJECT
public:
    TfrmRegistroExportacao(Shell &shell, TDM &dm, JanelasCadastroRe janelas = {}, QWidget *parent = nullptr);
    ~TfrmRegistroExportacao() override;

    ControladorRe &controlador() const { return *m_controlador; }
    // The search dialogs the window shows; tests script them.
    void definirPesquisador(Pesquisador pesquisador) { m_pesquisador = std::move(pesquisador); }
    // Enter in the reference field: the mask applied, then the process.
    bool carregarProcesso(const QString &digitado);

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    struct Entrada;
    struct SubGrade;

    void montar();
    QWidget *montarCapa();
    QWidget *montarItens();
    QWidget *montarAdicoes();
    QWidget *montarAdicaoCapa();
    QWidget *montarAdicaoItens();
    QWidget *montarXml();
    void adiar(QTabWidget *abas, const QString &texto, const char *nome, std::function<QWidget *()> fazer);
    void construirAdiada(QWidget *lugar);

    BarraRegistro *barra(db::CachedView &visao, const QString &prefixo, QWidget *pai, bool navegacao, bool inserir);
    QLineEdit *campo(QWidget *pai, db::CachedView &visao, const QString &prefixo, const QString &coluna,
                     bool somenteLeitura = false);
    // A code with its look-up button and description, in one row.
    QWidget *codigoComBusca(QWidget *pai, AlvoRe alvo, const QString &botao, const QString &coluna,
                            const QString &descricao = {});
    QWidget *listaDescricao(QWidget *pai, const QString &colunaCodigo, const QString &descricao,
                            const QString &tabela);
    QWidget *grupoCabecalho(QWidget *pai, AlvoRe alvo);
    QGroupBox *grupoSubGrade(QWidget *pai, SubGrade &s);
    void rotuloDuploClique(QWidget *rotulo, std::function<void()> acao);

    db::CachedView &visaoDe(AlvoRe alvo) const;
    void habilitarAbas(bool habilitadas);
    void gerarAdicoes();
    void abrirSoma();
    void atualizarTela();
    void atualizarStatus();
    void atualizarBuscas();
    void atualizarEnquadramento(AlvoRe alvo);
    void atualizarRateio();
    void atualizarTipoExportador();
    void salvarSubGrade(SubGrade &s);
    void carregarSubGrade(SubGrade &s, const ControladorRe::Entradas &e);
    void limparSubGrade(SubGrade &s);

    Shell &m_shell;
    TDM &m_dm;
    JanelasCadastroRe m_janelas;
    Pesquisador m_pesquisador;
    ControladorRe *m_controlador = nullptr;

    QLineEdit *m_referencia = nullptr;
    QLabel *m_status = nullptr;
    QTabWidget *m_paginas = nullptr;
    QLabel *m_adicaoAtual = nullptr;
    QLabel *m_totalCaracteres = nullptr;
    QTableView *m_gradeItens = nullptr;
    QWidget *m_extra = nullptr;
    QPlainTextEdit *m_xml = nullptr;
    QAbstractButton *m_browser = nullptr;
    QHash<QString, QWidget *> m_campos; // "alvo/coluna" -> the field
    QList<QPair<QString, QAbstractButton *>> m_buscas;
    QList<QPair<QCheckBox *, QString>> m_rateio; // check box, option column
    QList<SubGrade *> m_subGrades;
    QList<QPair<db::CachedView *, BarraRegistro *>> m_barras;
    QHash<QWidget *, std::function<QWidget *()>> m_adiadas;
    QHash<QWidget *, std::function<void()>> m_duplos; // labels with a double click
};

} // namespace re
} // namespace vestra
