#pragma once

#include <QDialog>
#include <QList>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace vestra {

class BarraRegistro;
class Shell;
class TDM;

// The clients register: the master copy of every party, with the clients
// CSV import and the CNPJ query.
class TfrmClientes : public QDialog {
    Q_OBJECT
public:
    TfrmClientes(Shell &shell, TDM &dm, QWidget *parent = nullptr);

    // Extra trusted roots (a PEM file) for the CNPJ query, besides the
    // system's: tests give their own server's.
    void definirAutoridades(const QString &arquivo) { m_autoridades = arquivo; }

    void done(int r) override;

protected:
    void showEvent(QShowEvent *evento) override;

private:
    void montar();
    void atualizar();
    void mostrarIdentificador(const QString &tipo);
    void concluirDigitacao();

    void inserir();
    void editar();
    void gravar();
    void cancelar();
    void excluir();
    void pesquisar();
    void importarCsv();
    void consultarWS();

    Shell &m_shell;
    TDM &m_dm;
    QString m_autoridades;
    bool m_direitosAplicados = false;
    QTabWidget *m_paginas = nullptr;
    QLineEdit *m_nomeRes = nullptr;
    QLineEdit *m_nome = nullptr;
    QLineEdit *m_contato = nullptr;
    QLineEdit *m_cnpj = nullptr;
    QLineEdit *m_cpf = nullptr;
    QLineEdit *m_exterior = nullptr;
    QLabel *m_consulta = nullptr;
    QList<QWidget *> m_campos; // editable only while a row is inserted or edited
    BarraRegistro *m_barra = nullptr;
    QAbstractButton *m_primeiro = nullptr, *m_anterior = nullptr, *m_proximo = nullptr, *m_ultimo = nullptr;
    QAbstractButton *m_pesquisar = nullptr, *m_importarCsv = nullptr, *m_consultarWS = nullptr;
    QAbstractButton *m_inserir = nullptr, *m_editar = nullptr, *m_gravar = nullptr, *m_cancelar = nullptr,
                    *m_excluir = nullptr;
};

} // namespace vestra
