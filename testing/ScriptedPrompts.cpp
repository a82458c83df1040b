/*
 * Replays scripted answers to the Prompts interface. Builder calls queue expectations in a deque.
 * Each prompt the code under test opens consumes the front entry through proximo, which checks its
 * type and text fragment and records a gtest failure on mismatch. Progress windows get an object
 * that shares a ProgressoVisto with the list the test reads, and can report a cancel after a set
 * number of steps.
 */
#include "testing/ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace vestra::fixtures {

namespace {
const char *nomeTipo(ScriptedPrompts::Tipo t)
{
    switch (t) {
    case ScriptedPrompts::Tipo::Mensagem: return "mensagem";
    case ScriptedPrompts::Tipo::Entrada: return "entrada";
    case ScriptedPrompts::Tipo::Arquivo: return "arquivo";
    case ScriptedPrompts::Tipo::Pasta: return "pasta";
    }
    return "?";
}
} // namespace

ScriptedPrompts::~ScriptedPrompts()
{
    // Runs when the fixture leaves scope, so a prompt that was queued but never shown fails that
    // test.
    for (const Esperado &e : m_fila)
        ADD_FAILURE() << "Prompt esperado e não mostrado (" << nomeTipo(e.tipo) << "): " << e.trecho.toStdString();
}

ScriptedPrompts &ScriptedPrompts::mensagem(const QString &trecho, Botao resposta)
{
    m_fila.push_back({Tipo::Mensagem, trecho, resposta, std::nullopt});
    return *this;
}

ScriptedPrompts &ScriptedPrompts::entrada(const QString &trecho, std::optional<QString> resposta)
{
    m_fila.push_back({Tipo::Entrada, trecho, BotaoOk, std::move(resposta)});
    return *this;
}

ScriptedPrompts &ScriptedPrompts::arquivo(const QString &trecho, const QString &resposta)
{
    m_fila.push_back({Tipo::Arquivo, trecho, BotaoOk, resposta});
    return *this;
}

ScriptedPrompts &ScriptedPrompts::pasta(const QString &trecho, const QString &resposta)
{
    m_fila.push_back({Tipo::Pasta, trecho, BotaoOk, resposta});
    return *this;
}

const ScriptedPrompts::Esperado *ScriptedPrompts::proximo(Tipo tipo, const QString &texto)
{
    // The text is recorded before any check, so vistos() also holds prompts that did not match.
    m_vistos << texto;
    if (m_fila.empty()) {
        ADD_FAILURE() << "Prompt inesperado (" << nomeTipo(tipo) << "): " << texto.toStdString();
        return nullptr;
    }
    // A mismatch leaves the expectation queued, so it is reported again at the next prompt or at
    // destruction.
    const Esperado e = m_fila.front();
    if (e.tipo != tipo || !texto.contains(e.trecho)) {
        ADD_FAILURE() << "Prompt inesperado (" << nomeTipo(tipo) << "): " << texto.toStdString() << "\n  esperado ("
                      << nomeTipo(e.tipo) << "): " << e.trecho.toStdString();
        return nullptr;
    }
    m_fila.pop_front();
    // The entry was popped, so it is kept in m_atual. The returned pointer stays valid only until
    // the next match.
    m_atual = e;
    return &m_atual;
}

Botao ScriptedPrompts::mensagem(Icone icone, const QString &titulo, const QString &texto, Botoes botoes, Botao)
{
    m_ultimoIcone = icone;
    const Esperado *e = proximo(Tipo::Mensagem, titulo + QLatin1Char('|') + texto);
    if (!e)
        return (botoes & BotaoCancelar) ? BotaoCancelar : (botoes & BotaoNao) ? BotaoNao : BotaoOk;
    EXPECT_TRUE(botoes & e->botao) << "A resposta escolhida não está entre os botões de: " << texto.toStdString();
    return e->botao;
}

std::optional<QString> ScriptedPrompts::entrada(const QString &titulo, const QString &rotulo, const QString &valor, bool)
{
    m_propostos << valor;
    const Esperado *e = proximo(Tipo::Entrada, titulo + QLatin1Char('|') + rotulo);
    // A nullopt answer, or no match, comes back as nullopt, the cancelled-input result.
    return e ? e->texto : std::nullopt;
}

QString ScriptedPrompts::abrirArquivo(const QString &titulo, const QString &, const QString &)
{
    const Esperado *e = proximo(Tipo::Arquivo, titulo);
    return e ? e->texto.value_or(QString()) : QString();
}

QStringList ScriptedPrompts::abrirArquivos(const QString &titulo, const QString &pasta, const QString &filtro)
{
    const QString resposta = abrirArquivo(titulo, pasta, filtro);
    // For example, the answer "a.xml\nb.xml" gives two paths, and an empty answer gives an empty
    // list.
    return resposta.isEmpty() ? QStringList() : resposta.split(QLatin1Char('\n'));
}

QString ScriptedPrompts::salvarArquivo(const QString &titulo, const QString &, const QString &)
{
    // Save dialogs share the Arquivo type, so arquivo() expectations answer both open and save.
    const Esperado *e = proximo(Tipo::Arquivo, titulo);
    return e ? e->texto.value_or(QString()) : QString();
}

QString ScriptedPrompts::escolherPasta(const QString &titulo, const QString &)
{
    const Esperado *e = proximo(Tipo::Pasta, titulo);
    return e ? e->texto.value_or(QString()) : QString();
}

namespace {

class ProgressoRoteiro : public Progresso {
public:
    ProgressoRoteiro(std::shared_ptr<ScriptedPrompts::ProgressoVisto> visto, int cancelarApos)
        : m_visto(std::move(visto)), m_cancelarApos(cancelarApos) {}
    void definirMaximo(int maximo) override { m_visto->maximo = maximo; }
    void definirTexto(const QString &texto) override { m_visto->texto = texto; }
    void avancar() override { ++m_visto->passos; }
    // With m_cancelarApos 3, cancelado() turns true once avancar has run three times; -1 never
    // cancels.
    bool cancelado() const override { return m_cancelarApos >= 0 && m_visto->passos >= m_cancelarApos; }
    void fechar() override { m_visto->fechado = true; }

private:
    std::shared_ptr<ScriptedPrompts::ProgressoVisto> m_visto;
    int m_cancelarApos;
};

} // namespace

std::unique_ptr<Progresso> ScriptedPrompts::progresso(const QString &texto, int maximo, int)
{
    auto visto = std::make_shared<ProgressoVisto>();
    visto->texto = texto;
    visto->maximo = maximo;
    m_progressos.push_back(visto);
    // The cancel request is taken by this window only and reset, so later windows run to the end.
    const int cancelar = m_cancelarApos;
    m_cancelarApos = -1;
    return std::make_unique<ProgressoRoteiro>(visto, cancelar);
}

} // namespace vestra::fixtures
