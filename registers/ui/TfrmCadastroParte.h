#pragma once

// The exporter, importer and manufacturer registers: one window, configured
// by its register.

#include "registers/core/Partes.h"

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
class RodaComoSetas;

class TfrmCadastroParte : public QDialog {
    Q_OBJECT
public:
    TfrmCadastroParte(Shell &shell, TDM &dm, Registro registro, QWidget *parent = nullptr);

    const DefRegistro &definicao() const { return m_def; }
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
    void salvar();
    void cancelar();
    void excluir();
    void procurar();
    void importar();

    Shell &m_shell;
    TDM &m_dm;
    const DefRegistro &m_def;
    db::CachedView &m_visao;
    bool m_direitosAplicados = false;
    QTabWidget *m_paginas = nullptr;
    QLineEdit *m_nomeResumido = nullptr;
    QLineEdit *m_nome = nullptr;
    QLineEdit *m_cnpj = nullptr;
    QLineEdit *m_cpf = nullptr;
    QLineEdit *m_exterior = nullptr;
    QList<QWidget *> m_campos; // editable only while a row is inserted or edited
    BarraRegistro *m_barra = nullptr;
    QAbstractButton *m_primeiro = nullptr, *m_anterior = nullptr, *m_proximo = nullptr, *m_ultimo = nullptr;
    QAbstractButton *m_procurar = nullptr, *m_importar = nullptr;
    QAbstractButton *m_inserir = nullptr, *m_editar = nullptr, *m_salvar = nullptr, *m_cancelar = nullptr,
                    *m_excluir = nullptr;
};

class TfrmExportador : public TfrmCadastroParte {
    Q_OBJECT
public:
    TfrmExportador(Shell &shell, TDM &dm, QWidget *parent = nullptr)
        : TfrmCadastroParte(shell, dm, Registro::Exportador, parent) {}
};

class TfrmImportador : public TfrmCadastroParte {
    Q_OBJECT
public:
    TfrmImportador(Shell &shell, TDM &dm, QWidget *parent = nullptr)
        : TfrmCadastroParte(shell, dm, Registro::Importador, parent) {}
};

class TfrmFabricante : public TfrmCadastroParte {
    Q_OBJECT
public:
    TfrmFabricante(Shell &shell, TDM &dm, QWidget *parent = nullptr)
        : TfrmCadastroParte(shell, dm, Registro::Fabricante, parent) {}
};

} // namespace vestra
