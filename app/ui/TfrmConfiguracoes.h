/*
 * Declares a configuration dialog built around a tab widget (m_paginas), with six methods that
 * each return a page widget. It keeps raw pointers to its line edits so that the save and apply
 * methods can read them after the constructor has finished. It overrides done and installs an
 * event filter.
 */
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace vestra {

class Shell;
class TDM;

// The configuration: the shared row of the database, its Siscomex accounts
// and certificates, and this workstation's TALVOR.INI.
class TfrmConfiguracoes : public QDialog {
    Q_OBJECT
public:
    TfrmConfiguracoes(Shell &shell, TDM &dm, QWidget *parent = nullptr);
    void done(int r) override;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QWidget *paginaGeral();
    QWidget *paginaCaminhos();
    QWidget *paginaInterligacoes();
    QWidget *paginaSiscomex();
    QWidget *paginaCertificados();
    QWidget *paginaConexao();
    QWidget *campoPasta(QWidget *pai, const QString &titulo, const QString &campo, const QString &nome);

    void carregarLogo();
    void alterarLogo();
    void editarEmpresa();
    void salvarSiscomex();
    void salvarCertificado();
    void escolherPem();
    void novoCertificado();
    void aplicarProxy();
    void aplicarWebservice();
    void lerTalvor();

    QString talvor() const;

    // These are reference members, so the Shell and TDM passed to the constructor must outlive the
    // dialog.
    Shell &m_shell;
    TDM &m_dm;
    QTabWidget *m_paginas;
    QLabel *m_logo = nullptr;
    QPushButton *m_salvar = nullptr;
    // These pointers have no default initializer, unlike m_logo and m_salvar. Each holds an
    // indeterminate value until the constructor assigns it.
    QLineEdit *m_siscomexNome, *m_siscomexUsuario, *m_siscomexSenha;
    QLineEdit *m_certNome, *m_certArquivo;
    QLineEdit *m_proxyHost, *m_proxyPorta, *m_proxyUsuario, *m_proxySenha;
    QLineEdit *m_cTimeout, *m_rTimeout, *m_sTimeout, *m_ambiente;
};

} // namespace vestra
