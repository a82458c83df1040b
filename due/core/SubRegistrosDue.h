#pragma once

// The sub-records of a DU-E item, each described once: its table and the
// data module's view of it, the entry fields of its panel in the DU-E
// window (column, caption, kind of entry), the columns of its grid, how the
// CSV import reads its columns, and the question before a row is deleted.
// The window's controller, the window, the item commands and the CSV import
// all read these descriptions; none of them lists the columns again.

#include "due/core/VisoesDue.h"

#include <QList>
#include <QPair>
#include <QString>

namespace vestra {
class TDM;
namespace db {
class CachedView;
}
} // namespace vestra

namespace vestra::due {

// In the order of the item's sub-tabs.
enum class SubRegistroDue {
    Drawback,
    DocExportacao,
    DocImportacao,
    ExportacaoTemporaria,
    Justificativa,
    Lpco,
    NfComplementar,
    NfReferenciada,
};

// How a panel's entry field takes its value: typed text, a number read by
// the program's one rule for decimal text, or a choice of a fixed list.
enum class EntradaCampo { Texto, Numero, Lista };

// How the CSV import reads a cell; an NCM keeps its eight digits as text.
enum class LeituraCampoCsv { Texto, Inteiro, Decimal, Ncm };

struct CampoSubRegistro {
    QString coluna;
    QString legenda;
    EntradaCampo entrada = EntradaCampo::Texto;
    LeituraCampoCsv leitura = LeituraCampoCsv::Texto;
    // The CSV cell's cleaning and rule: "." removed (it groups thousands
    // there), blanks removed, and an empty quantity taken from the item.
    bool csvSemPontos = false;
    bool csvSemBrancos = false;
    bool csvQuantidadeDoItem = false;
};

struct SubRegistroDef {
    SubRegistroDue tipo;
    // The view of the rows; null when the sub-record is a column of the item
    // itself (the justification).
    db::CachedView *VisoesDue::*visao = nullptr;
    QString prefixo; // object names of the panel's widgets: "Drawback", "DocExp", ...
    QString aba;     // the item's sub-tab: "Docs. Exp"
    QString titulo;  // the sub-menu of "Outras opções": "Doc. Exportação"
    // The panel's entry fields, which are also the CSV file's columns after
    // the item's key, in the file's order.
    QList<CampoSubRegistro> campos;
    // The grid's columns (column, caption), the entry fields' first.
    QList<QPair<QString, QString>> grade;
    QString perguntaExcluir;
    // The invoice grids name their menu entries without an accelerator
    // ("Alterar" and "Excluir" in place of "&Alterar" and "&Excluir").
    bool menuSemAtalho = false;
    // The columns as the CSV import's confirmation lists them.
    QString listaCsv;
};

const SubRegistroDef &subRegistroDue(SubRegistroDue tipo);
// Every sub-record, in the order of the item's sub-tabs.
const QList<SubRegistroDue> &subRegistrosDue();
// The data module's view of the sub-record's rows; null for the
// justification.
db::CachedView *visaoSubRegistro(TDM &dm, SubRegistroDue tipo);

} // namespace vestra::due
