#pragma once

// Every question the program asks the user goes through this interface:
// message boxes, questions, input boxes and file or folder dialogs. The Qt
// implementation shows real dialogs; tests script the answers.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vestra {

enum class Icone { Nenhum, Informacao, Aviso, Erro, Pergunta };

// Buttons of a message box; combine with "|".
enum Botao : unsigned {
    BotaoNenhum = 0,
    BotaoOk = 1,
    BotaoCancelar = 2,
    BotaoSim = 4,
    BotaoNao = 8,
};
using Botoes = unsigned;

// The progress of a long loop: the loop advances it after each step and
// stops when the user cancelled. Closing is left to the caller (or to the
// destructor).
class Progresso {
public:
    virtual ~Progresso() = default;
    virtual void definirMaximo(int maximo) = 0;
    virtual void definirTexto(const QString &texto) = 0;
    // One step further; lets the user interface process pending events.
    virtual void avancar() = 0;
    // True once the user pressed "Cancelar".
    virtual bool cancelado() const = 0;
    virtual void fechar() = 0;
};

// A number typed in an input box: the text as typed (trimmed) and its value,
// empty only when nothing was typed.
struct NumeroDigitado {
    QString texto;
    std::optional<double> valor;
};

class Prompts {
public:
    virtual ~Prompts() = default;

    // A message box; returns the button pressed (closing the box counts as
    // the escape button: Cancelar, Não, or Ok when it is the only one).
    virtual Botao mensagem(Icone icone, const QString &titulo, const QString &texto, Botoes botoes = BotaoOk,
                           Botao padrao = BotaoOk) = 0;

    // An input box; nothing when cancelled. With `senha` the typing is masked.
    virtual std::optional<QString> entrada(const QString &titulo, const QString &rotulo, const QString &valor = {},
                                           bool senha = false) = 0;

    // An input box for a decimal number, read under the one rule of
    // io::lerNumero: an answer that is no number, or could be read two ways
    // ("1.500"), is refused with the rule's message and asked again (showing
    // what was typed); nothing when cancelled. An empty answer comes back
    // empty when `vazioAceito`, else it is refused too.
    std::optional<NumeroDigitado> entradaNumero(const QString &titulo, const QString &rotulo, const QString &valor = {},
                                                bool vazioAceito = true);
    // The same for a whole number; an empty answer gives an empty value.
    std::optional<std::optional<int>> entradaInteiro(const QString &titulo, const QString &rotulo,
                                                     const QString &valor = {}, bool vazioAceito = true);

    // File and folder dialogs; an empty result means cancelled. `filtro`
    // follows Qt's form, e.g. "Arquivos XML (*.xml)".
    virtual QString abrirArquivo(const QString &titulo, const QString &pasta, const QString &filtro = {}) = 0;
    // Several files at once; empty when cancelled. By default the one-file
    // dialog.
    virtual QStringList abrirArquivos(const QString &titulo, const QString &pasta, const QString &filtro = {})
    {
        const QString arquivo = abrirArquivo(titulo, pasta, filtro);
        return arquivo.isEmpty() ? QStringList() : QStringList{arquivo};
    }
    virtual QString salvarArquivo(const QString &titulo, const QString &caminho, const QString &filtro = {}) = 0;
    virtual QString escolherPasta(const QString &titulo, const QString &pasta) = 0;

    // A progress window, shown at once. After "Cancelar" it closes itself
    // when the loop has not closed it within `fechamentoMs`.
    virtual std::unique_ptr<Progresso> progresso(const QString &texto, int maximo, int fechamentoMs = 10000) = 0;

    // Short forms of the message box.
    void informar(const QString &texto, const QString &titulo = QStringLiteral("Vestra"))
    {
        mensagem(Icone::Informacao, titulo, texto);
    }
    void avisar(const QString &texto, const QString &titulo = QStringLiteral("Atenção"))
    {
        mensagem(Icone::Aviso, titulo, texto);
    }
    void erro(const QString &texto, const QString &titulo = QStringLiteral("Vestra"))
    {
        mensagem(Icone::Erro, titulo, texto);
    }
    // A Sim/Não question; `padraoSim` picks the button preselected.
    bool perguntar(const QString &texto, const QString &titulo = QStringLiteral("Confirmação"), bool padraoSim = true)
    {
        return mensagem(Icone::Pergunta, titulo, texto, BotaoSim | BotaoNao, padraoSim ? BotaoSim : BotaoNao)
               == BotaoSim;
    }
};

} // namespace vestra
