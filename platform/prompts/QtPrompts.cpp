#include "platform/prompts/QtPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace vestra {

namespace {

QWidget *janelaAtiva()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

QMessageBox::StandardButton paraQt(Botao b)
{
    switch (b) {
    case BotaoOk: return QMessageBox::Ok;
    case BotaoCancelar: return QMessageBox::Cancel;
    case BotaoSim: return QMessageBox::Yes;
    case BotaoNao: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

} // namespace

Botao QtPrompts::mensagem(Icone icone, const QString &titulo, const QString &texto, Botoes botoes, Botao padrao)
{
    QMessageBox box(janelaAtiva());
    box.setWindowTitle(titulo);
    box.setText(texto);
    switch (icone) {
    case Icone::Informacao: box.setIcon(QMessageBox::Information); break;
    case Icone::Aviso: box.setIcon(QMessageBox::Warning); break;
    case Icone::Erro: box.setIcon(QMessageBox::Critical); break;
    case Icone::Pergunta: box.setIcon(QMessageBox::Question); break;
    case Icone::Nenhum: break;
    }
    QMessageBox::StandardButtons qtBotoes;
    for (Botao b : {BotaoOk, BotaoCancelar, BotaoSim, BotaoNao})
        if (botoes & b)
            qtBotoes |= paraQt(b);
    if (!qtBotoes)
        qtBotoes = QMessageBox::Ok;
    box.setStandardButtons(qtBotoes);
    if (botoes & padrao)
        box.setDefaultButton(paraQt(padrao));
    const int r = box.exec();
    switch (r) {
    case QMessageBox::Ok: return BotaoOk;
    case QMessageBox::Cancel: return BotaoCancelar;
    case QMessageBox::Yes: return BotaoSim;
    case QMessageBox::No: return BotaoNao;
    default: break;
    }
    if (botoes & BotaoCancelar)
        return BotaoCancelar;
    if (botoes & BotaoNao)
        return BotaoNao;
    return BotaoOk;
}

std::optional<QString> QtPrompts::entrada(const QString &titulo, const QString &rotulo, const QString &valor,
                                          bool senha)
{
    bool ok = false;
    const QString texto = QInputDialog::getText(janelaAtiva(), titulo, rotulo,
                                                senha ? QLineEdit::Password : QLineEdit::Normal, valor, &ok);
    if (!ok)
        return std::nullopt;
    return texto;
}

QString QtPrompts::abrirArquivo(const QString &titulo, const QString &pasta, const QString &filtro)
{
    return QFileDialog::getOpenFileName(janelaAtiva(), titulo, pasta, filtro);
}

QString QtPrompts::salvarArquivo(const QString &titulo, const QString &caminho, const QString &filtro)
{
    return QFileDialog::getSaveFileName(janelaAtiva(), titulo, caminho, filtro);
}

QString QtPrompts::escolherPasta(const QString &titulo, const QString &pasta)
{
    return QFileDialog::getExistingDirectory(janelaAtiva(), titulo, pasta);
}

} // namespace vestra
