#pragma once

// Prompts for tests: each expected prompt is queued with the answer to give.
// A prompt whose text does not contain the next expectation's fragment, or
// that comes when nothing is expected, fails the running test. Every text
// shown is recorded.

#include "platform/prompts/Prompts.h"
#include "testing/QtPrint.h"

#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

namespace vestra::fixtures {

class ScriptedPrompts : public Prompts {
public:
    enum class Tipo { Mensagem, Entrada, Arquivo, Pasta };

    ~ScriptedPrompts() override; // fails the test when expectations are left

    // A message box whose text contains `trecho`, answered with `resposta`.
    ScriptedPrompts &mensagem(const QString &trecho, Botao resposta = BotaoOk);
    // An input box whose label contains `trecho`; nothing cancels it.
    ScriptedPrompts &entrada(const QString &trecho, std::optional<QString> resposta);
    // The same, read as a sentence: the user types `texto`, or cancels.
    ScriptedPrompts &digitar(const QString &trecho, const QString &texto) { return entrada(trecho, std::optional(texto)); }
    ScriptedPrompts &cancelarEntrada(const QString &trecho) { return entrada(trecho, std::nullopt); }
    // A file dialog (open or save) whose title contains `trecho`; empty cancels.
    ScriptedPrompts &arquivo(const QString &trecho, const QString &resposta);
    ScriptedPrompts &pasta(const QString &trecho, const QString &resposta);

    // Progress windows opened, with what the loop did to them.
    struct ProgressoVisto {
        QString texto;
        int maximo = 0;
        int passos = 0;
        bool fechado = false;
    };
    const std::vector<std::shared_ptr<ProgressoVisto>> &progressos() const { return m_progressos; }
    // The next progress window is cancelled by the user after `passos` steps.
    ScriptedPrompts &cancelarProgressoApos(int passos)
    {
        m_cancelarApos = passos;
        return *this;
    }

    bool atendido() const { return m_fila.empty(); }
    // Text of every prompt shown, in order; message boxes as "título|texto".
    const QStringList &vistos() const { return m_vistos; }
    // The value each input box was opened with (its proposal), in order.
    const QStringList &propostos() const { return m_propostos; }
    // Icon of the last message box.
    Icone ultimoIcone() const { return m_ultimoIcone; }

    Botao mensagem(Icone icone, const QString &titulo, const QString &texto, Botoes botoes = BotaoOk,
                   Botao padrao = BotaoOk) override;
    std::optional<QString> entrada(const QString &titulo, const QString &rotulo, const QString &valor = {},
                                   bool senha = false) override;
    QString abrirArquivo(const QString &titulo, const QString &pasta, const QString &filtro = {}) override;
    // The answer of arquivo(): several files separated by new lines.
    QStringList abrirArquivos(const QString &titulo, const QString &pasta, const QString &filtro = {}) override;
    QString salvarArquivo(const QString &titulo, const QString &caminho, const QString &filtro = {}) override;
    QString escolherPasta(const QString &titulo, const QString &pasta) override;
    std::unique_ptr<Progresso> progresso(const QString &texto, int maximo, int fechamentoMs = 10000) override;

private:
    struct Esperado {
        Tipo tipo;
        QString trecho;
        Botao botao = BotaoOk;
        std::optional<QString> texto;
    };
    const Esperado *proximo(Tipo tipo, const QString &texto);

    std::deque<Esperado> m_fila;
    Esperado m_atual;
    QStringList m_vistos;
    QStringList m_propostos;
    Icone m_ultimoIcone = Icone::Nenhum;
    std::vector<std::shared_ptr<ProgressoVisto>> m_progressos;
    int m_cancelarApos = -1;
};

} // namespace vestra::fixtures
