#pragma once

// The party registers (clients, exporters, importers, manufacturers): one
// window, laid out and wired by its register's description, as the code
// tables share TfrmTabela. The description lists the form's rows of fields,
// the buttons of the two button rows and what the register does on insert,
// save, search and import; the window does the rest the same way for all.

#include "app/core/Pesquisa.h"
#include "app/ui/BarraRegistro.h"
#include "registers/core/Partes.h"

#include <QDialog>
#include <QList>
#include <QSize>

#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace vestra {

class Shell;
class TDM;
namespace db {
class CachedView;
}

// One cell of a party form: a field bound to a column of the register's view.
struct CampoParte {
    enum class Tipo {
        Texto,         // an edit, as long as the column
        Leitura,       // shown only, never typed into
        Digitos,       // digits only, up to `tamanho`
        Mascara,       // masked by `mascara` (empty: the column's own mask; a plain edit when it has none)
        Data,          // a date picker
        Lista,         // a drop-down of the code table `tabela`, its CODIGO stored, its DESCRICAO shown
        TipoPessoa,    // the " TIPO PESSOA " group
        Marcas,        // the " Tipo " check boxes Imp, Exp, Fab
        Identificador, // CNPJ (masked by `mascara`), CPF and EXTERIOR, the one of the person type shown
    };
    QString legenda;      // the caption; empty: none
    const char *nome = "";
    QString coluna;
    Tipo tipo = Tipo::Texto;
    int colunas = 1;      // form columns the field takes
    bool maiusculas = false;
    int tamanho = 0;      // Digitos: how many; Texto: a limit below the column's size
    QString mascara;
    db::CachedView *TDM::*tabela = nullptr; // Lista
    // A column kept on the same value when the user changes this field
    // (the code and the list of a country stored in two columns).
    QString espelho;
    const char *nomeRotulo = nullptr; // the caption's object name, where one is wanted
};
using LinhaParte = QList<CampoParte>;

// A button of the window: one of the record bar's actions, or the search or
// import command.
struct BotaoParte {
    enum class Tipo { Registro, Pesquisar, Importar };
    Tipo tipo;
    AcaoRegistro acao; // Registro only
    const char *nome;
    QString legenda;
};
inline BotaoParte botaoRegistro(AcaoRegistro acao, const char *nome, const char *legenda)
{
    return {BotaoParte::Tipo::Registro, acao, nome, QString::fromUtf8(legenda)};
}

struct JanelaParte {
    QString nome;         // the window's object name
    QString paginas;      // the tab widget's object name
    QString direitos;     // the rights' register
    bool observacao = false; // an "Observação" page with the OBSERVACAO memo
    bool consultaCnpj = false; // the CNPJ query by the identifier (spdConsultarWS, lblConsulta)
    bool rodaComoSetas = false;
    const char *primeiroNome = ""; // the short name's edit: where inserting puts the cursor
    bool focarAoEditar = false;    // "Editar" puts the cursor there too
    QList<LinhaParte> linhas;
    QList<BotaoParte> topo;   // the row above the pages (none: no row)
    QList<BotaoParte> baixo;  // the row below them, "Sair" last
    QString legendaSair;
    QString perguntaExcluir;
    PedidoPesquisa pesquisa;  // the search; its result is found in `chave`
    QString chave;
    QSize tamanho;
    std::function<db::CachedView &(TDM &)> visao;
    std::function<void(TDM &)> inserir;
    std::function<void(TDM &, Prompts &)> gravar;
    std::function<void(Shell &, TDM &)> importar;
};

class TfrmCadastroParte : public QDialog {
    Q_OBJECT
public:
    TfrmCadastroParte(Shell &shell, TDM &dm, Registro registro, QWidget *parent = nullptr);
    TfrmCadastroParte(Shell &shell, TDM &dm, JanelaParte janela, QWidget *parent = nullptr);

    // The register shown (the exporter, importer and manufacturer windows).
    const DefRegistro &definicao() const { return defRegistro(m_registro); }
    // Extra trusted roots (a PEM file) for the CNPJ query, besides the
    // system's: tests give their own server's.
    void definirAutoridades(const QString &arquivo) { m_autoridades = arquivo; }

    void done(int r) override;

protected:
    void showEvent(QShowEvent *evento) override;

private:
    void montar();
    QWidget *criarCampo(QWidget *pai, const CampoParte &c, QLayout **layout);
    QAbstractButton *criarBotao(const BotaoParte &b);
    void atualizar();
    void mostrarIdentificador(const QString &tipo);
    void concluirDigitacao();
    QWidget *primeiroNome() const;

    void inserir();
    void editar();
    void salvar();
    void cancelar();
    void excluir();
    void pesquisar();
    void importar();
    void consultarWS();

    Shell &m_shell;
    TDM &m_dm;
    const JanelaParte m_janela;
    Registro m_registro = Registro::Exportador;
    db::CachedView &m_visao;
    QString m_autoridades;
    bool m_direitosAplicados = false;
    QTabWidget *m_paginas = nullptr;
    QLineEdit *m_cnpj = nullptr;
    QLineEdit *m_cpf = nullptr;
    QLineEdit *m_exterior = nullptr;
    QLabel *m_consulta = nullptr;
    QList<QWidget *> m_campos; // editable only while a row is inserted or edited
    BarraRegistro *m_barra = nullptr;
    QAbstractButton *m_pesquisar = nullptr, *m_importar = nullptr, *m_consultarWS = nullptr;
};

// The clients register: the master copy of every party, with the clients
// CSV import and the CNPJ query.
class TfrmClientes : public TfrmCadastroParte {
    Q_OBJECT
public:
    TfrmClientes(Shell &shell, TDM &dm, QWidget *parent = nullptr);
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

// The descriptions: the clients register and the other three.
JanelaParte janelaClientes();
JanelaParte janelaRegistro(Registro registro);

} // namespace vestra
