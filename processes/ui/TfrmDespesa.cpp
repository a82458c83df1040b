/*
 * Maintenance window for the expense register over `visoesProcessos(dm).cdsDespesa`. A record bar
 * handles navigation, insert, edit, save, cancel and delete. Two bound fields and a grid all
 * follow the same view, so moving in the grid or with the bar updates the fields. The search
 * button looks up a code and moves the view to it.
 */
#include "processes/ui/TfrmDespesa.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/Acao.h"
#include "app/ui/BarraRegistro.h"
#include "app/ui/Campos.h"
#include "app/ui/Grade.h"
#include "app/ui/TfrmPesquisa.h"
#include "platform/db/CachedView.h"
#include "processes/core/VisoesProcessos.h"
#include "processes/ui/CamposProcessos.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace vestra {

using namespace Qt::StringLiterals;

TfrmDespesa::TfrmDespesa(Shell &shell, TDM &dm, QWidget *parent) : QDialog(parent), m_shell(shell), m_dm(dm)
{
    setObjectName(u"frmDespesa"_s);
    Prompts &pr = shell.prompts();
    db::CachedView &v = *visoesProcessos(dm).cdsDespesa;
    // The view is opened only if it is closed, so a view already in use keeps its rows and
    // position.
    if (!v.isOpen())
        v.open();

    auto *layout = new QVBoxLayout(this);
    auto *barra = new QHBoxLayout;
    QPushButton *pesquisar = botaoProcessos(this, "btnPesquisar", u"&Pesquisar"_s);
    barra->addWidget(pesquisar);
    barra->addStretch(1);
    m_barra = new BarraRegistro(v, pr, this);
    m_barra->setObjectName(u"barraRegistro"_s);
    using E = BarraRegistro::Estilo;
    m_barra->adicionar(AcaoRegistro::Anterior, "btnAnterior", u"Registro anterior"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Proximo, "btnProximo", u"Próximo registro"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Inserir, "btnInserir", u"Inserir"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Editar, "btnEditar", u"Editar"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Salvar, "btnSalvar", u"Salvar"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Cancelar, "btnCancelar", u"Cancelar"_s, E::Ferramenta);
    m_barra->adicionar(AcaoRegistro::Excluir, "btnDeletar", u"Deletar"_s, E::Ferramenta);
    m_barra->protegerJanela(this);
    barra->addWidget(m_barra);
    layout->addLayout(barra);

    auto *form = new QFormLayout;
    auto *codigo = new QLineEdit(this);
    codigo->setObjectName(u"dbCODIGO"_s);
    codigo->setProperty("vestraConferirNumero", true);
    // Binding to the shared view means the field shows whichever row the bar or grid has made
    // current.
    ligarCampo(codigo, v, u"CODIGO"_s, pr);
    auto *descricao = new QLineEdit(this);
    descricao->setObjectName(u"dbDESCRICAO"_s);
    ligarCampo(descricao, v, u"DESCRICAO"_s, pr);
    auto *rotuloCodigo = new QLabel(u"Código"_s, this);
    rotuloCodigo->setBuddy(codigo);
    auto *rotuloDescricao = new QLabel(u"Descrição"_s, this);
    rotuloDescricao->setBuddy(descricao);
    form->addRow(rotuloCodigo, codigo);
    form->addRow(rotuloDescricao, descricao);
    layout->addLayout(form);

    auto *grade = new QTableView(this);
    grade->setObjectName(u"dbgDespesa"_s);
    // The grid shows only the two columns listed, with their headings.
    ligarGrade(grade, v, &pr);
    mostrarColunas(grade, {{u"CODIGO"_s, u"Codigo"_s}, {u"DESCRICAO"_s, u"Descrição"_s}});
    layout->addWidget(grade, 1);

    conectar(pesquisar, pr, [this] { this->pesquisar(); });
    // The search button is passed with the bar, so the DESPESA rights apply to it as well.
    m_barra->aplicarDireitos(shell, u"DESPESA"_s, pesquisar);
    resize(640, 480);
}

void TfrmDespesa::pesquisar()
{
    const QString codigo =
        Pesquisar(m_shell, {u"DESPESA order by CODIGO"_s, u"CODIGO,DESCRICAO"_s, 2, u"CODIGO"_s, {}});
    if (!codigo.isEmpty())
        visoesProcessos(m_dm).cdsDespesa->locate(u"CODIGO"_s, codigo);
}

} // namespace vestra
