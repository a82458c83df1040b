#pragma once

// The code-table window: one class for every code table, each window given
// by a descriptor (its table's view, edits, list columns, search, import and
// extras). Tool bar: search, file import, web-service import and the seven
// record buttons of the view.

#include "app/core/Pesquisa.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

#include <functional>

class QAbstractButton;
class QFormLayout;
class QGroupBox;
class QVBoxLayout;
class QTableView;

namespace vestra {

class BarraRegistro;
class Shell;
class TDM;
namespace db {
class CachedView;
}

enum class TipoCampo {
    Texto,   // one-line edit
    Memo,    // multi-line edit, limited to the column's size
    Mascara, // one-line edit with the column's edit mask; literals not stored
    Lista,   // drop-down of another view's rows (fonte): shows its DESCRICAO, stores its key
};

struct CampoJanela {
    QString campo;
    QString rotulo;
    TipoCampo tipo = TipoCampo::Texto;
    db::CachedView *TDM::*fonte = nullptr; // for Lista
    QString chaveFonte = QStringLiteral("CODIGO");
    QString descricaoFonte = QStringLiteral("DESCRICAO");
};

struct ColunaJanela {
    QString campo;
    QString titulo;
};

// The search; the view is then positioned where `posicionar` equals the
// returned value. Empty `colunas`: no search.
struct PesquisaJanela {
    PedidoPesquisa pedido;
    QString posicionar;
};

enum class ImportacaoJanela {
    Nenhuma,  // no button
    Arquivo,  // the delimited file of descritorImportacao(classe)
    Recintos, // the XML file of the customs premises
    SemAcao,  // a button with nothing behind it yet
    Externa,  // the import another subsystem gives (definirImportacoes)
};

enum class ExtraJanela { Nenhum, ConversaoUnidade, EnquadramentosCFOP };

struct DescritorJanela {
    QString classe;   // "TfrmPaises": the window's object name
    QString titulo;   // given to the launcher
    QString registro; // per-register rights ("PAISES")
    db::CachedView *TDM::*visao = nullptr;
    QVector<CampoJanela> campos; // in tab order
    QVector<ColunaJanela> colunas;
    QString textoPesquisar = QStringLiteral("&Pesquisar");
    PesquisaJanela pesquisa;
    ImportacaoJanela importacao = ImportacaoJanela::Arquivo;
    QString textoImportar = QStringLiteral("&Importar");
    bool importarWS = true;
    QString textoImportarWS = QStringLiteral("Importar &WS");
    ExtraJanela extra = ExtraJanela::Nenhum;
    QString focoAoEditar; // field whose edit takes the focus on "Editar"
};

const QVector<DescritorJanela> &descritoresJanelas();
const DescritorJanela &descritorJanela(const QString &classe); // throws std::out_of_range when unknown

// Imports that a subsystem provides for a window of `classe`, set by the
// program before the window opens: the file import of an Externa window and
// the web-service import (the button stays disabled without one).
using AcaoTabela = std::function<void(Shell &shell, TDM &dm, db::CachedView &visao)>;
void definirImportacoes(const QString &classe, AcaoTabela arquivo, AcaoTabela servico = {});

// Main-menu entry (object name) and the class of the window it opens.
const QList<QPair<QString, QString>> &tabelasDoMenu();

class TfrmTabela : public QDialog {
    Q_OBJECT
public:
    TfrmTabela(Shell &shell, TDM &dm, const DescritorJanela &descritor, QWidget *parent = nullptr);

    const DescritorJanela &descritor() const { return m_d; }
    db::CachedView &visao() const { return m_visao; }

private:
    void montar();
    void montarConversao(QFormLayout *form);
    void montarEnquadramentos(QVBoxLayout *layout);
    void ligarColunas(QTableView *grade, const QVector<ColunaJanela> &colunas);
    void pesquisar();
    void importar();
    void importarServico();
    void editar();
    void incluirEnquadramento();
    void excluirEnquadramento();

    Shell &m_shell;
    TDM &m_dm;
    const DescritorJanela &m_d;
    db::CachedView &m_visao;
    QAbstractButton *m_pesquisar = nullptr;
    QAbstractButton *m_importar = nullptr;
    BarraRegistro *m_barra = nullptr;
    QGroupBox *m_conversao = nullptr;
};

// Opens the window of `classe` through the launcher (one instance per class).
void abrirTabela(Shell &shell, TDM &dm, const QString &classe);

} // namespace vestra
