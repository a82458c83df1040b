#include "platform/prompts/Prompts.h"

#include "platform/io/Numero.h"

namespace vestra {

std::optional<NumeroDigitado> Prompts::entradaNumero(const QString &titulo, const QString &rotulo,
                                                     const QString &valor, bool vazioAceito)
{
    QString proposto = valor;
    for (;;) {
        const std::optional<QString> resposta = entrada(titulo, rotulo, proposto);
        if (!resposta)
            return std::nullopt;
        const QString texto = resposta->trimmed();
        if (texto.isEmpty() && vazioAceito)
            return NumeroDigitado{};
        if (const io::LeituraNumero l = io::lerNumero(texto); l.valor)
            return NumeroDigitado{texto, l.valor};
        avisar(texto.isEmpty() ? QStringLiteral("Informe um número.") : io::recusaNumero(texto));
        proposto = texto;
    }
}

std::optional<std::optional<int>> Prompts::entradaInteiro(const QString &titulo, const QString &rotulo,
                                                          const QString &valor, bool vazioAceito)
{
    QString proposto = valor;
    for (;;) {
        const std::optional<QString> resposta = entrada(titulo, rotulo, proposto);
        if (!resposta)
            return std::nullopt;
        const QString texto = resposta->trimmed();
        if (texto.isEmpty() && vazioAceito)
            return std::optional<int>();
        bool ok = false;
        const int n = texto.toInt(&ok);
        if (ok)
            return std::optional<int>(n);
        avisar(texto.isEmpty() ? QStringLiteral("Informe um número.") : io::recusaInteiro(texto));
        proposto = texto;
    }
}

} // namespace vestra
