#pragma once

// The DE window: the process reference, the DE record buttons and the pages
// "Capa", "Documentos Instrutivos", " Carga ", "RE Vinculada",
// "Informações Complementares" and "XML". The window only shows and binds;
// every rule is ControladorDe's, the lot file GeracaoLoteDe's.

#include "de/core/ControladorDe.h"

#include <QDialog>

class QAbstractButton;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;
class QTableView;

namespace vestra {

class BarraRegistro;
class Shell;
class TDM;

namespace de {

class TfrmDE : public QDialog {
    Q_OBJECT
public:
    TfrmDE(Shell &shell, TDM &dm, QWidget *parent = nullptr);
    ~TfrmDE() override;

    ControladorDe &controlador() const { return *m_controlador; }
    void definirPesquisador(Pesquisador pesquisador) { m_pesquisador = std::move(pesquisador); }
    // Enter in the reference field: the mask applied, then the process.
    bool carregarProcesso(const QString &digitado);

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    QWidget *montarCapa();
    QWidget *montarDocumentos();
    QWidget *montarCarga();
    QWidget *montarRe();
    QWidget *montarInfo();
    QWidget *montarXml();
    QLineEdit *campo(QWidget *pai, db::CachedView &visao, const QString &coluna, bool somenteLeitura = false);
    QTableView *grade(QWidget *pai, const char *nome, db::CachedView &visao,
                      const QList<QPair<QString, QString>> &colunas);
    void menu(QTableView *grade, const QList<QPair<QString, std::function<void()>>> &itens);
    QButtonGroup *grupoRadio(QGroupBox *caixa, db::CachedView &visao, const QString &coluna,
                             const QList<QPair<QString, int>> &opcoes, const char *prefixo,
                             std::function<void(int)> escolher = {});
    void habilitarAbas(bool habilitadas);
    void atualizarTela();
    void limparNota();
    void limparVolume();
    void limparProcesso();

    Shell &m_shell;
    TDM &m_dm;
    Pesquisador m_pesquisador;
    ControladorDe *m_controlador = nullptr;
    BarraRegistro *m_barra = nullptr;

    QLineEdit *m_referencia = nullptr;
    QLabel *m_status = nullptr;
    QTabWidget *m_paginas = nullptr;
    QList<QPair<QButtonGroup *, QString>> m_radios; // group, column of the DE
    // Capa
    QWidget *m_posteriori = nullptr, *m_antecipado = nullptr, *m_sitEspeciais = nullptr;
    QGroupBox *m_detalhamento = nullptr, *m_unidades = nullptr, *m_estabelecimento = nullptr;
    // Documentos Instrutivos
    QGroupBox *m_grupoDispensa = nullptr, *m_grupoNotas = nullptr;
    QRadioButton *m_nfe = nullptr, *m_nf = nullptr;
    QLineEdit *m_chave = nullptr, *m_cnpj = nullptr, *m_ano = nullptr, *m_serie = nullptr, *m_numero = nullptr;
    QLineEdit *m_faixaInicio = nullptr, *m_faixaFim = nullptr;
    QGroupBox *m_faixa = nullptr;
    QLineEdit *m_tipoDoc = nullptr, *m_identificador = nullptr;
    // Carga
    QGroupBox *m_granel = nullptr, *m_volumesGrupo = nullptr;
    QLineEdit *m_pesoGranel = nullptr;
    QLineEdit *m_especie = nullptr, *m_especieDesc = nullptr, *m_quantidade = nullptr, *m_pesoVolume = nullptr,
              *m_marca = nullptr;
    // RE Vinculada
    QLineEdit *m_numeroRe = nullptr;
    // Informações Complementares
    QPlainTextEdit *m_infoCompl = nullptr;
    QRadioButton *m_judicial = nullptr, *m_administrativo = nullptr;
    QLineEdit *m_numeroProc = nullptr, *m_descricaoProc = nullptr;
    // XML
    QPlainTextEdit *m_xml = nullptr;
};

} // namespace de
} // namespace vestra
