#pragma once

// The follow-up window: the process reference and, on its one page "Capa",
// the follow-up row with its record buttons and the RE cover and DE fields
// the follow-up keeps an eye on. The window only shows and binds; the rules
// are ControladorFollowUp's.

#include "processes/core/ControladorFollowUp.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QTabWidget;

namespace vestra {

class BarraRegistro;
class Shell;
class TDM;

class TfrmFollowUp : public QDialog {
    Q_OBJECT
public:
    TfrmFollowUp(Shell &shell, TDM &dm, QWidget *parent = nullptr);
    ~TfrmFollowUp() override;

    ControladorFollowUp &controlador() const { return *m_controlador; }
    void definirPesquisador(Pesquisador pesquisador) { m_pesquisador = std::move(pesquisador); }
    // Return in the reference field: the mask applied, then the process.
    bool carregarProcesso(const QString &digitado);

    // Closing writes what was typed; a refused write keeps the window open.
    void done(int resultado) override;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    QWidget *montarCapa();
    QLineEdit *campo(QWidget *pai, db::CachedView &visao, const QString &coluna);
    QWidget *campoData(QWidget *pai, db::CachedView &visao, const QString &coluna);
    QLineEdit *campoMascarado(QWidget *pai, const QString &coluna, const QString &mascara);
    // Fields of the RE cover and the DE: typing makes their row when the
    // process has none yet.
    void aoDigitarEm(QWidget *campo, db::CachedView &visao);
    void atualizarQuantidade();

    Shell &m_shell;
    Pesquisador m_pesquisador;
    ControladorFollowUp *m_controlador = nullptr;
    BarraRegistro *m_barra = nullptr;
    QLineEdit *m_referencia = nullptr;
    QLabel *m_quantidade = nullptr;
    QTabWidget *m_paginas = nullptr;
    bool m_fechando = false;
};

} // namespace vestra
