/*
 * Builds numeric input boxes on top of Prompts::entrada. One shared loop asks, reads the trimmed
 * answer, and on refusal warns with the refusal text and proposes that text again, until a value
 * reads or the box is cancelled.
 */
#include "platform/prompts/Prompts.h"

#include "platform/io/Numero.h"

namespace vestra {

namespace {

// Asks until the answer reads as a value (ler gives one) or the box is
// cancelled; a refused answer is told with recusa's text and proposed again.
// An empty answer gives `vazio` when empty answers are accepted.
template <class T, class Ler>
std::optional<T> perguntarAteLer(Prompts &prompts, const QString &titulo, const QString &rotulo,
                                 const QString &valor, bool vazioAceito, T vazio, Ler ler,
                                 QString (*recusa)(QStringView))
{
    QString proposto = valor;
    for (;;) {
        const std::optional<QString> resposta = prompts.entrada(titulo, rotulo, proposto);
        if (!resposta)
            return std::nullopt;
        const QString texto = resposta->trimmed();
        // An empty answer either returns vazio at once or, when not accepted, is warned with
        // "Informe um número." instead of the recusa text.
        if (texto.isEmpty() && vazioAceito)
            return vazio;
        if (std::optional<T> lido = ler(texto))
            return lido;
        prompts.avisar(texto.isEmpty() ? QStringLiteral("Informe um número.") : recusa(texto));
        // The refused text becomes the next proposal, so the user edits what was typed.
        proposto = texto;
    }
}

} // namespace

std::optional<NumeroDigitado> Prompts::entradaNumero(const QString &titulo, const QString &rotulo,
                                                     const QString &valor, bool vazioAceito)
{
    // NumeroDigitado{} with no value stands for the empty answer; a read number keeps its trimmed
    // text beside the value.
    return perguntarAteLer<NumeroDigitado>(
        *this, titulo, rotulo, valor, vazioAceito, NumeroDigitado{},
        [](const QString &texto) -> std::optional<NumeroDigitado> {
            if (const io::LeituraNumero l = io::lerNumero(texto); l.valor)
                return NumeroDigitado{texto, l.valor};
            return std::nullopt;
        },
        &io::recusaNumero);
}

std::optional<std::optional<int>> Prompts::entradaInteiro(const QString &titulo, const QString &rotulo,
                                                          const QString &valor, bool vazioAceito)
{
    // An empty outer optional means cancelled, an empty inner one means an empty answer. Reading
    // uses the same QString::toInt as io::recusaInteiro, so every refused text gets its message.
    return perguntarAteLer<std::optional<int>>(
        *this, titulo, rotulo, valor, vazioAceito, std::optional<int>(),
        [](const QString &texto) -> std::optional<std::optional<int>> {
            bool ok = false;
            const int n = texto.toInt(&ok);
            if (ok)
                return std::optional<int>(n);
            return std::nullopt;
        },
        &io::recusaInteiro);
}

} // namespace vestra
