/*
 * Builds the shell's own subsystem record and merges the menu actions of every record into one
 * table. subsistemaShell registers three menu entries, each opening one of the window variables
 * below through AbrirJanela with the main window's shell and data module. It also points telas at
 * telasShell for the screen pictures. juntarAcoes walks the records in list order and throws
 * std::logic_error at the first key already taken, so no record silently replaces another's
 * action.
 */
#include "app/ui/Subsistema.h"

#include "app/core/TDM.h"
#include "app/ui/AbrirJanela.h"
#include "app/ui/TfrmAnalisadorLog.h"
#include "app/ui/TfrmConfiguracoes.h"
#include "app/ui/TfrmConfiguracoesUsuarios.h"
#include "app/ui/TfrmPesquisa.h"
#include "platform/prompts/TfrmAlerta.h"

#include <QLabel>
#include <QProgressBar>

#include <stdexcept>

namespace vestra {

namespace {
// Window variables of the menu's windows.
TfrmAnalisadorLog *frmAnalisadorLog = nullptr;
TfrmConfiguracoes *frmConfiguracoes = nullptr;
TfrmConfiguracoesUsuarios *frmConfiguracoesUsuarios = nullptr;

// Each picture builds a fresh window and hands it to Camera::foto, which shows it, saves it and
// destroys it. The search view has to be opened before its window is built on it. The progress
// window is given fixed sample values (4 of a maximum of 10) so its bar shows partly filled.
void telasShell(Shell &shell, TDM &dm, Camera &camera)
{
    camera.foto(new TfrmConfiguracoes(shell, dm), QStringLiteral("Configurações"));
    camera.foto(new TfrmConfiguracoesUsuarios(shell, dm), QStringLiteral("Usuários"));
    camera.foto(new TfrmAnalisadorLog(shell, dm), QStringLiteral("Analisador de LOG"));
    const PedidoPesquisa clientes{QStringLiteral("clientes"), QStringLiteral("nome_res, cnpj, cpf, codigo"), 3,
                                  QStringLiteral("codigo")};
    // prepararPesquisa turns the request into a cached view. It is opened here because
    // TfrmPesquisa is built directly on its rows.
    db::CachedView *pesquisa = dm.prepararPesquisa(clientes);
    pesquisa->open();
    camera.foto(new TfrmPesquisa(shell, *pesquisa, clientes.colunasPesquisa), QStringLiteral("Pesquisar"));
    auto *alerta = new TfrmAlerta;
    alerta->lblDescricao->setText(QStringLiteral("Importando arquivo..."));
    alerta->Gauge1->setMaximum(10);
    alerta->Gauge1->setValue(4);
    // An empty title still gets the "Vestra - " prefix that foto adds.
    camera.foto(alerta, QString());
}
} // namespace

Subsistema subsistemaShell()
{
    Subsistema s;
    s.nome = QStringLiteral("shell");
    // Each lambda passes the window variable along with the main window's shell and data module,
    // so repeated menu clicks go through the same variable.
    s.acoes.insert(QStringLiteral("AnalisadorLOG1"), [](TfrmPrincipal &p) {
        AbrirJanela(frmAnalisadorLog, QStringLiteral("Analisador de LOG"), p.shell(), p.dm());
    });
    s.acoes.insert(QStringLiteral("Configuracoes1"), [](TfrmPrincipal &p) {
        AbrirJanela(frmConfiguracoes, QStringLiteral("Configuracoes"), p.shell(), p.dm());
    });
    s.acoes.insert(QStringLiteral("Usurios1"), [](TfrmPrincipal &p) {
        AbrirJanela(frmConfiguracoesUsuarios, QStringLiteral("Usuários"), p.shell(), p.dm());
    });
    s.telas = &telasShell;
    return s;
}

AcoesMenu juntarAcoes(const QList<Subsistema> &subsistemas)
{
    AcoesMenu todas;
    for (const Subsistema &s : subsistemas)
        for (auto it = s.acoes.cbegin(); it != s.acoes.cend(); ++it) {
            // For example, if two records both give "Configuracoes1", the second one throws, and
            // the message names the key and the record that repeated it; no partial table is
            // returned.
            if (todas.contains(it.key()))
                throw std::logic_error(
                    QStringLiteral("Entrada de menu %1 dada duas vezes (%2)").arg(it.key(), s.nome).toStdString());
            todas.insert(it.key(), it.value());
        }
    return todas;
}

} // namespace vestra
