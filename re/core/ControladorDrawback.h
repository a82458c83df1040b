#pragma once

// The rules of the "Drawback" window, without widgets: the drawback
// register of the current cover (its lines) and the invoices of the current
// line, edited through free entries and written through the RE views.
// Numbers are read before anything is written, so a bad one changes nothing.

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace vestra {
class TDM;
class Prompts;
namespace db {
class CachedView;
}
} // namespace vestra

namespace vestra::re {

class ControladorDrawback {
public:
    // Entry texts by column name, as typed.
    using Entradas = QMap<QString, QString>;

    // What a save did, and so what becomes of the entries.
    enum class Gravacao {
        Nenhuma,  // not in a state that saves: nothing happened
        Recusada, // a number could not be read (the user was told); the entries stay
        Gravada,  // a new line was written; its entries stay for the next one
        Limpar,   // written; the entries are emptied
    };

    ControladorDrawback(TDM &dm, Prompts &prompts);

    db::CachedView &capa() const;
    db::CachedView &adicao() const;
    db::CachedView &linha() const; // the cover's drawback lines
    db::CachedView &nota() const;  // the invoices of the current line

    // The seven entries of " DRAWBACK " and the four of the invoices, by column.
    static const QStringList &colunasLinha();
    static const QStringList &colunasNota();

    // On show: with no line yet, the question "Deseja importar os dados para
    // Drawback Integral?"; Yes gives the entries taken from the cover and the
    // current addition (nothing is saved).
    std::optional<Entradas> drawbackIntegral();

    // The save button of " DRAWBACK ": a new line (while browsing) takes every
    // filled entry; a line being changed takes every entry (an empty one
    // empties its column).
    Gravacao salvarLinha(const Entradas &entradas);
    // "&Alterar": the current line into editing, its values for the entries.
    std::optional<Entradas> alterarLinha();
    // "&Excluir": after a Yes, the current line with its invoices.
    bool excluirLinha();

    // The save button of the invoices: a new invoice under the current line
    // (while browsing) or the one being changed; "Qtde" and "Valor" are
    // numbers with the decimal comma.
    Gravacao salvarNota(const Entradas &entradas);
    std::optional<Entradas> alterarNota();
    bool excluirNota();

private:
    bool temCapa() const;
    bool perguntaExcluir();
    // The entries' values for `v`'s columns; nothing after telling the user
    // about a number that could not be read.
    std::optional<QMap<QString, QVariant>> converter(db::CachedView &v, const QStringList &colunas,
                                                     const Entradas &entradas);
    std::optional<Entradas> lerEntradas(db::CachedView &v, const QStringList &colunas) const;

    TDM &m_dm;
    Prompts &m_prompts;
};

} // namespace vestra::re
