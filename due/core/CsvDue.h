#pragma once

// The DU-E window's CSV commands: the item import, the weight import, the
// eight sub-record imports and the export of an item's referenced NF-e rows.
//
// Every import is the same engine: the file is read (a byte-order mark picks
// UTF-8 or UTF-16, otherwise Windows-1252), split at ";" into a table as wide
// as the command's layout, line 1 is the header, and each data row is parsed
// whole (cleaning and numbers per column) before any view is touched, so a
// row that cannot be read changes nothing. The rows then go into the data
// module's DU-E views inside one batch: what was posted before a failure or
// a cancel is written back at the end. Questions go through the prompts,
// searches through the window's search dialog.

#include "app/core/Pesquisa.h"
#include "due/core/SubRegistrosDue.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <stdexcept>

namespace vestra {
class TDM;
class Prompts;
class Clock;
} // namespace vestra

namespace vestra::due {

// What the item import borrows from the DU-E window.
struct JanelaCsv {
    // "Inserir" on "Itens": leaves a new item being inserted with the
    // capa-item defaults, or inserts nothing (no capa-item and the user went
    // to make one).
    std::function<void()> novoItem;
    // The window's post of the current item.
    std::function<void()> gravarItem;
    // The search dialog; the chosen row's `resultado` as text, empty when
    // nothing was chosen.
    Pesquisador pesquisar;
    // Lets the window repaint after each saved item; may be empty.
    std::function<void()> repintar;
};

// The new-item and post commands as the DU-E window does them (capa-item
// defaults, the question when there is none), for callers without the
// window; `pesquisar` is kept as given.
JanelaCsv janelaCsvPadrao(TDM &dm, Prompts &prompts, Pesquisador pesquisar);

// The data module's open dialog shared by the imports ("Abrir arquivo CSV"):
// the weight import opens it as the last import left it.
struct DialogoCsv {
    QString pasta;
    QString filtro;
};

// The sub-record imports of "Outras opções": their columns and captions are
// the sub-records' descriptions (SubRegistrosDue).
using SubRegistroCsv = SubRegistroDue;

// How a command ended.
struct ResultadoCsv {
    bool executado = false; // false: a precondition failed, or No, or no file
    int linhas = 0;         // data rows of the file
    int gravadas = 0;       // rows that changed or added a row
    int ignoradas = 0;      // rows whose key found no item
    bool cancelado = false; // the user cancelled the progress
    bool interrompido = false; // stopped with a message (no item could be inserted)
};

// A row that could not be read or written; the rows before it are saved.
// Shown in the general error report.
class ErroCsv : public std::runtime_error {
public:
    ErroCsv(int linha, const QString &motivo);
    int linha() const { return m_linha; }
    const QString &motivo() const { return m_motivo; }

private:
    int m_linha;
    QString m_motivo;
};

// The confirmation texts, as the commands show them.
QString textoConfirmacaoItens();
QString textoConfirmacaoPeso();
QString textoConfirmacaoSubRegistro(SubRegistroCsv tipo);

// "Importar &CSV". Throws ErroCsv for a row that cannot be read or written,
// std::runtime_error for a file that cannot be read.
ResultadoCsv importarCsvItens(TDM &dm, Prompts &prompts, const JanelaCsv &janela, DialogoCsv &dialogo);

// "Importar CSV - Peso".
ResultadoCsv importarCsvPeso(TDM &dm, Prompts &prompts, DialogoCsv &dialogo);

// "Outras opções" / <tipo> / "Importar CSV".
ResultadoCsv importarCsvSubRegistro(SubRegistroCsv tipo, TDM &dm, Prompts &prompts, DialogoCsv &dialogo);

// "Exportar CSV" of the referenced-NF grid: the current item's rows to a
// file chosen in "Salvar arquivo CSV", then `abrirPasta` with its folder.
// False when there is no item or the user cancelled. Throws when the file
// cannot be written (no partial file is left).
bool exportarCsvNfRef(TDM &dm, Prompts &prompts, const Clock &relogio,
                      const std::function<void(const QString &pasta)> &abrirPasta);
// The bytes of that file (Windows-1252, CRLF).
QByteArray conteudoCsvNfRef(TDM &dm);

} // namespace vestra::due
