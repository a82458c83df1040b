#pragma once

#include "app/core/Pesquisa.h"
#include <QStringList>

// The party registers: clients (the master copy of a party) and the
// importer, exporter and manufacturer registers the declarations pick from.
// Saving a client copies it into the registers its type flags name.

#include <QList>
#include <QPair>
#include <QVector>
#include <QString>
#include <QVariant>

namespace vestra {

class Prompts;
class TDM;
namespace db {
class CachedView;
struct FieldDef;
}

enum class Registro { Importador, Exportador, Fabricante };

struct DefRegistro {
    Registro registro;
    QString tabela;            // "EXPORTADOR"
    QString chave;             // "CODIGO_EXPORTADOR"
    QString direitos;          // per-register rights ("EXPORTADOR")
    QString titulo;            // given to the launcher
    PedidoPesquisa pesquisa;   // "Pesquisar": 2 columns searchable, the key last and returned
    QString perguntaExcluir;
    QString rotuloIdentificador;
    bool codigoDaUltimaLinha;  // "Inserir" numbers CODIGO after the last row's key
    bool rodaComoSetas;        // the mouse wheel works as the arrow keys
    db::CachedView *TDM::*visao;
};

const DefRegistro &defRegistro(Registro registro);
db::CachedView &visaoRegistro(TDM &dm, Registro registro);

// The identifier column of a person type: "J" CNPJ, "F" CPF, any other
// EXTERIOR.
QString campoIdentificador(const QString &tipoPessoa);

// The registers keep the phone as area code and number: the first two
// digits and the rest. Null where there are no digits.
struct TelefoneRegistro {
    QVariant ddd;
    QVariant numero;
};
TelefoneRegistro dividirTelefone(const QString &telefone);

// The person type of the current row, as the radio group sets it: with the
// row being edited, "F" empties CNPJ and "J" or "E" empty CPF.
void definirTipoPessoa(db::CachedView &visao, const QString &tipo);

// ------------------------------------------------------------------ clients

// "Inserir": a pending edit is dropped without asking and a new client
// starts as a company, flagged as no importer, exporter or manufacturer.
void novoCliente(TDM &dm);

enum class Gravacao { Gravada, Recusada };

// The client save: refused with its message when another client holds the
// identifier of the row's person type (the row stays being edited);
// otherwise posted, written and copied into the registers of its flags.
// Throws when the database refuses the write; the row is then edited again.
Gravacao gravarCliente(TDM &dm, Prompts &prompts);

// Copies the current client into the importer, exporter and manufacturer
// registers its "S" flags name, each into the row of the same party: by the
// identifier of its type, or by the client's CODIGO when that is empty (the
// importer register also when nothing else matched and EXTERIOR is empty).
void copiarClienteNosRegistros(TDM &dm);

// ---------------------------------------------------------------- registers

// "Inserir" of a register window.
void novoRegistro(TDM &dm, Registro registro);

// The register save: refused with its message when another row of the
// register holds the row's CNPJ; rows without CNPJ are not checked.
Gravacao gravarRegistro(TDM &dm, Registro registro, Prompts &prompts);

// "Importar": the client of `codigoCliente` into the register, into the row
// with its CNPJ when there is one, else a new row. False when the client is
// not known.
bool importarClienteNoRegistro(TDM &dm, Registro registro, const QString &codigoCliente);

// -------------------------------------------------------- clients CSV file

// One line of the clients file turned into column values, or the reason it
// cannot be stored.
struct LinhaClienteCsv {
    int linha = 0; // in the file, the heading being line 1
    QList<QPair<QString, QVariant>> valores;
    QString erro;
};

// Lines of a clients file (";"-separated, quoted fields, heading first, the
// 8-bit code page unless a byte-order mark says otherwise); empty lines
// are skipped. Values must fit the sizes of `colunas` (those of CLIENTES).
QList<LinhaClienteCsv> lerClientesCsv(const QByteArray &conteudo, const QVector<db::FieldDef> &colunas);

struct ResultadoImportacaoClientes {
    int gravadas = 0;
    int recusadas = 0; // duplicates and lines that could not be read
    QStringList linhasRecusadas; // "Linha N: reason", for the summary
};

// The closing summary of an import: "N importados, M recusados" and the
// refused lines.
QString resumoImportacao(const ResultadoImportacaoClientes &r);

// Imports a clients file: each line is a new client through the client save
// (duplicates are shown and skipped); a line that cannot be read is reported
// with its number and not stored. Shows the progress window and, at the
// end, the summary.
ResultadoImportacaoClientes importarClientesCsv(TDM &dm, Prompts &prompts, const QString &arquivo);

} // namespace vestra
