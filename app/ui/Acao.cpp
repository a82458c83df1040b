#include "app/ui/Acao.h"

#include "app/core/Shell.h"

#include <QAbstractButton>
#include <QAction>

namespace vestra {

namespace {
std::function<void(const QString &)> &registroErros()
{
    static std::function<void(const QString &)> r;
    return r;
}

// The report also goes to the event log, the engine's own words included:
// what the user read can be found again after the box is gone.
void registrar(const QString &texto)
{
    if (!registroErros())
        return;
    try {
        registroErros()(texto);
    } catch (const std::exception &) {
        // a log that cannot be written must not hide the error being shown
    }
}
} // namespace

void registrarErrosEm(std::function<void(const QString &)> registro)
{
    registroErros() = std::move(registro);
}

void executarAcao(Prompts &prompts, const std::function<void()> &acao)
{
    try {
        acao();
    } catch (const Abandonar &) {
        // abandoned on purpose: nothing to show
    } catch (const std::exception &e) {
        const QString texto = textoRelatorioErro(e);
        registrar(texto);
        prompts.mensagem(Icone::Erro, QStringLiteral("Vestra"), texto);
    } catch (...) {
        prompts.mensagem(Icone::Erro, QStringLiteral("Vestra"), QStringLiteral("Erro desconhecido."));
    }
}

void conectar(QAbstractButton *botao, Prompts &prompts, std::function<void()> acao)
{
    QObject::connect(botao, &QAbstractButton::clicked, botao,
                     [&prompts, acao = std::move(acao)] { executarAcao(prompts, acao); });
}

void conectar(QAction *item, Prompts &prompts, std::function<void()> acao)
{
    QObject::connect(item, &QAction::triggered, item,
                     [&prompts, acao = std::move(acao)] { executarAcao(prompts, acao); });
}

} // namespace vestra
