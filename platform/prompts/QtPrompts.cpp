#include "platform/prompts/QtPrompts.h"

#include "platform/prompts/TfrmAlerta.h"

#include <QApplication>
#include <QPointer>
#include <QProgressBar>
#include <QLabel>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

namespace vestra {

namespace {

QWidget *janelaAtiva()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    QWidget *w = QApplication::activeWindow();
    return qobject_cast<TfrmAlerta *>(w) ? nullptr : w;
}

// The progress window stays on top of every window, so a question or message
// raised inside its loop would open under it: while one shows, the progress
// windows step aside, and come back when it is answered.
class AfastarProgresso {
public:
    AfastarProgresso()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *a = qobject_cast<TfrmAlerta *>(w); a && a->isVisible()) {
                a->hide();
                m_afastadas << a;
            }
    }
    ~AfastarProgresso()
    {
        for (const QPointer<TfrmAlerta> &a : std::as_const(m_afastadas))
            if (a)
                a->show();
    }

private:
    QList<QPointer<TfrmAlerta>> m_afastadas;
};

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

// An input box as wide as its title (with room for the title bar's
// buttons) and its prompt need, so neither is cut; never wider than most of
// the screen.
int larguraEntrada(const QWidget &caixa, const QString &titulo, const QString &rotulo)
{
    const QFontMetrics letras(caixa.font());
    QFont fonteTitulo = caixa.font();
    fonteTitulo.setBold(true); // title bars often use a bolder face
    const int paraTitulo = QFontMetrics(fonteTitulo).horizontalAdvance(titulo) + 160;
    int prompt = 0;
    for (const QString &linha : rotulo.split(QLatin1Char('\n')))
        prompt = qMax(prompt, letras.horizontalAdvance(linha) + 48);
    int maximo = 900;
    if (const QScreen *tela = caixa.screen())
        maximo = qMax(300, tela->availableGeometry().width() * 4 / 5);
    return qMin(std::max({320, paraTitulo, prompt}), maximo);
}

// Qt's own file dialog speaks the program's language (its Portuguese
// translation is loaded); a desktop's native one may not.
constexpr QFileDialog::Options kOpcoesArquivo = QFileDialog::DontUseNativeDialog;

} // namespace

Botao QtPrompts::mensagem(Icone icone, const QString &titulo, const QString &texto, Botoes botoes, Botao padrao)
{
    const AfastarProgresso afastar;
    QMessageBox box(janelaAtiva());
    // Texts can be selected and copied (Ctrl+C copies the whole box too).
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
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
    const AfastarProgresso afastar;
    QInputDialog caixa(janelaAtiva());
    caixa.setWindowTitle(titulo);
    caixa.setLabelText(rotulo);
    caixa.setTextEchoMode(senha ? QLineEdit::Password : QLineEdit::Normal);
    caixa.setTextValue(valor);
    caixa.setMinimumWidth(larguraEntrada(caixa, titulo, rotulo));
    if (caixa.exec() != QDialog::Accepted)
        return std::nullopt;
    return caixa.textValue();
}

QString QtPrompts::abrirArquivo(const QString &titulo, const QString &pasta, const QString &filtro)
{
    const AfastarProgresso afastar;
    return QFileDialog::getOpenFileName(janelaAtiva(), titulo, pasta, filtro, nullptr, kOpcoesArquivo);
}

QStringList QtPrompts::abrirArquivos(const QString &titulo, const QString &pasta, const QString &filtro)
{
    const AfastarProgresso afastar;
    return QFileDialog::getOpenFileNames(janelaAtiva(), titulo, pasta, filtro, nullptr, kOpcoesArquivo);
}

QString QtPrompts::salvarArquivo(const QString &titulo, const QString &caminho, const QString &filtro)
{
    const AfastarProgresso afastar;
    return QFileDialog::getSaveFileName(janelaAtiva(), titulo, caminho, filtro, nullptr, kOpcoesArquivo);
}

QString QtPrompts::escolherPasta(const QString &titulo, const QString &pasta)
{
    const AfastarProgresso afastar;
    return QFileDialog::getExistingDirectory(janelaAtiva(), titulo, pasta, QFileDialog::ShowDirsOnly | kOpcoesArquivo);
}

namespace {

class ProgressoJanela : public Progresso {
public:
    ProgressoJanela(const QString &texto, int maximo, int fechamentoMs) : m_janela(new TfrmAlerta)
    {
        m_janela->setAttribute(Qt::WA_DeleteOnClose, false);
        m_janela->Gauge1->setMaximum(qMax(0, maximo));
        m_janela->lblDescricao->setText(texto);
        m_janela->definirIntervalo(fechamentoMs);
        // The loop processes events while it runs: the other windows wait
        // for it, so no command starts in the middle of another.
        m_janela->setWindowModality(Qt::ApplicationModal);
        m_janela->show();
        QApplication::processEvents();
    }
    ~ProgressoJanela() override { delete m_janela.data(); }
    void definirMaximo(int maximo) override
    {
        if (m_janela)
            m_janela->Gauge1->setMaximum(qMax(0, maximo));
    }
    void definirTexto(const QString &texto) override
    {
        if (m_janela)
            m_janela->lblDescricao->setText(texto);
    }
    void avancar() override
    {
        ++m_passos;
        if (m_janela)
            m_janela->Gauge1->setValue(qMin(m_passos, m_janela->Gauge1->maximum()));
        QApplication::processEvents();
    }
    bool cancelado() const override { return m_janela && m_janela->Fecha; }
    void fechar() override
    {
        if (m_janela)
            m_janela->close();
    }

private:
    QPointer<TfrmAlerta> m_janela;
    int m_passos = 0;
};

} // namespace

std::unique_ptr<Progresso> QtPrompts::progresso(const QString &texto, int maximo, int fechamentoMs)
{
    return std::make_unique<ProgressoJanela>(texto, maximo, fechamentoMs);
}

} // namespace vestra
