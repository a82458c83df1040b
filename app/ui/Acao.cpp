#include "app/ui/Acao.h"

#include "app/core/Shell.h"

#include <QAbstractButton>
#include <QAction>

namespace vestra {

void executarAcao(Prompts &prompts, const std::function<void()> &acao)
{
    try {
        acao();
    } catch (const Abandonar &) {
        // abandoned on purpose: nothing to show
    } catch (const std::exception &e) {
        prompts.mensagem(Icone::Erro, QStringLiteral("Vestra"), textoRelatorioErro(e));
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
