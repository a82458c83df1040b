/*
 * Lets the user pick a process by reference, typed or chosen in the search, shows how many DU-Es
 * it has, and deletes it after a confirmation. Each change in the reference field reopens the data
 * module's cdsProcesso through abrirProcessoPorReferencia. localizar then enables the delete
 * button only when that view has a row. excluir removes the current row of the same view and logs
 * the result. pesquisar sets the field with its signals blocked and calls localizar itself, so the
 * lookup runs once. done disables the delete button before the dialog closes.
 */
#include "processes/ui/TfrmExcluirProcesso.h"

#include "processes/core/Processos.h"
#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/Acao.h"
#include "processes/ui/TfrmAberturaProcesso.h"
#include "app/ui/TfrmPesquisa.h"
#include "platform/db/CachedView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vestra {

TfrmExcluirProcesso::TfrmExcluirProcesso(Shell &shell, TDM &dm, QWidget *parent)
    : QDialog(parent), m_shell(shell), m_dm(dm)
{
    setObjectName(QStringLiteral("frmExcluirProcesso"));
    resize(480, 150);
    Prompts &pr = m_shell.prompts();
    auto *layout = new QVBoxLayout(this);
    auto *linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QStringLiteral("Referencia"), this));
    m_referencia = new QLineEdit(this);
    m_referencia->setObjectName(QStringLiteral("edtReferencia"));
    m_referencia->setMaxLength(20);
    auto *pesquisar = new QPushButton(QStringLiteral("..."), this);
    pesquisar->setObjectName(QStringLiteral("BtnPesquisar"));
    // Not auto-default, so Return in the reference field does not press this button as the
    // dialog's default.
    pesquisar->setAutoDefault(false);
    linha->addWidget(m_referencia, 1);
    linha->addWidget(pesquisar);
    layout->addLayout(linha);
    m_qtde = new QLabel(this);
    m_qtde->setObjectName(QStringLiteral("lblQtdeRE"));
    layout->addWidget(m_qtde);
    auto *botoes = new QHBoxLayout;
    m_excluir = new QPushButton(QStringLiteral("Excluir"), this);
    m_excluir->setObjectName(QStringLiteral("spdExcluir"));
    m_excluir->setAutoDefault(false);
    // Stays disabled until localizar finds a row, so excluir is not reached before a process is
    // loaded.
    m_excluir->setEnabled(false);
    auto *sair = new QPushButton(QStringLiteral("&Sair"), this);
    sair->setObjectName(QStringLiteral("btnSair"));
    sair->setAutoDefault(false);
    botoes->addWidget(m_excluir);
    botoes->addStretch();
    botoes->addWidget(sair);
    layout->addLayout(botoes);

    // Any text change, typed or set by code, reloads the process for the trimmed text. Clearing
    // the field therefore runs localizar("") as well, which disables deletion and clears the
    // count.
    connect(m_referencia, &QLineEdit::textChanged, this,
            [this, &pr](const QString &t) { executarAcao(pr, [this, t] { localizar(t.trimmed()); }); });
    conectar(pesquisar, pr, [this] { this->pesquisar(); });
    conectar(m_excluir, pr, [this] { excluir(); });
    connect(sair, &QPushButton::clicked, this, &QDialog::close);
}

bool TfrmExcluirProcesso::localizar(const QString &referencia)
{
    // The view is reopened even for an empty reference. The empty test below then disables
    // deletion whatever the view holds.
    abrirProcessoPorReferencia(m_dm, referencia);
    db::CachedView &p = *m_dm.cdsProcesso;
    if (referencia.isEmpty() || p.recordCount() == 0) {
        m_excluir->setEnabled(false);
        m_qtde->clear();
        return false;
    }
    m_excluir->setEnabled(true);
    // Counts the DU-Es of the current row's COD_PROCESSO. For example, n = 0 gives "Há 0 DU-Es
    // cadastradas." and n = 3 gives "Há 3 DU-Es cadastradas."
    const int n = contarDUE(m_dm.conexao(), p.value(QStringLiteral("COD_PROCESSO")).toInt());
    // Written as a person reads it, singular or plural.
    m_qtde->setText(n == 1 ? QStringLiteral("Há 1 DU-E cadastrada.") : QStringLiteral("Há %1 DU-Es cadastradas.").arg(n));
    return true;
}

void TfrmExcluirProcesso::pesquisar()
{
    const QString referencia = Pesquisar(m_shell, pesquisaProcesso(QStringLiteral("cod_processo desc")));
    if (referencia.isEmpty())
        return;
    // The blocker lasts until the end of the function, so setText below does not fire a second
    // lookup through textChanged.
    const QSignalBlocker bloqueio(m_referencia);
    m_referencia->setText(referencia);
    if (!localizar(referencia)) {
        m_shell.prompts().avisar(QStringLiteral("Processo não encontrado"));
        m_referencia->setFocus();
        m_qtde->clear();
    }
}

void TfrmExcluirProcesso::excluir()
{
    db::CachedView &p = *m_dm.cdsProcesso;
    // With no current row there is nothing to remove.
    if (p.recordCount() == 0)
        return;
    // Read before remove(), because the row is gone afterwards and the log and the error message
    // still need the reference.
    const QString referencia = p.text(QStringLiteral("REFERENCIA"));
    const Botao b = m_shell.prompts().mensagem(
        Icone::Aviso, QStringLiteral("Atenção"),
        QStringLiteral("Deseja excluir esse \"Processo\", todas DU-E vinculadas a ele serão excluidas?"),
        BotaoSim | BotaoNao, BotaoNao);
    // The default answer is Não, so only an explicit Sim goes on to delete.
    if (b != BotaoSim)
        return;
    try {
        p.remove(); // written back at once; the database removes what hangs below it
        m_shell.GravarLog(kArquivoLog, QStringLiteral("Tela - Excluir Processo"),
                          QStringLiteral("Processo: ") + referencia + QStringLiteral(" removido com sucesso!"));
    } catch (const std::exception &e) {
        m_shell.GravarLog(kArquivoLog, QStringLiteral("Tela - Excluir Processo"),
                          QStringLiteral("Não foi possível remover o processo: ") + referencia);
        // The row comes back as the database still holds it.
        executarAcao(m_shell.prompts(), [this] { abrirProcessoPorReferencia(m_dm, QStringLiteral("!?!?")); });
        m_shell.prompts().erro(QStringLiteral("Não foi possível remover o processo %1: %2").arg(referencia, textoRelatorioErro(e)));
    }
    // Runs after success and after failure alike. Through textChanged it resets the count and
    // disables the button.
    m_referencia->clear();
}

void TfrmExcluirProcesso::done(int r)
{
    // Disabled before closing, so a reopened dialog starts with deletion off until a new lookup
    // succeeds.
    m_excluir->setEnabled(false);
    QDialog::done(r);
}

} // namespace vestra
