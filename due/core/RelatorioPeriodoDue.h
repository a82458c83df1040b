#pragma once

// "Relatório - Período DUE": the DU-Es of an exporter, of a process or of all
// processes registered within a date range, written as a ";"-separated file
// with one line per DU-E (summary) or one line per DU-E item (detailed).
//
// The selection reads everything a line needs in two statements (the DU-Es
// with their process, parties, latest follow-up and item count; then the
// items of the same DU-Es), so the report costs the same whatever the number
// of DU-Es. The line builders are pure: rows in, lines out.

#include "app/core/RelatorioCsv.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "platform/prompts/Prompts.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <optional>

namespace vestra::due {

// The CSV pieces every period report shares.
using vestra::comExtensaoCsv;
using vestra::conteudoCsv;
using vestra::gravarCsv;
using vestra::nomeArquivoPeriodo;
using vestra::valorCsv;

// " Opções " of the window.
enum class OpcaoPeriodo { Exportador, Processo, Todos };
// " Ordenar por ", always ascending.
enum class OrdemPeriodo { Processo, NumeroDue, DataRegistro };

struct FiltroPeriodoDue {
    QDate inicio;
    QDate fim; // the whole day counts
    OpcaoPeriodo opcao = OpcaoPeriodo::Exportador;
    std::optional<int> codigo; // exporter (DECLARANTE) or process code, by the option
    bool registrado = false;   // with a DU-E number, or without one
    OrdemPeriodo ordem = OrdemPeriodo::Processo;
};

// Why the filter cannot be used (the message for the user), or nothing.
std::optional<QString> validarFiltro(const FiltroPeriodoDue &filtro);

// An exporter or importer of a DU-E.
struct PartePeriodo {
    QVariant nome;
    QVariant cnpj;
};

// The item columns of the detailed line, CHAVE_NFE first.
inline constexpr int kColunasItemPeriodo = 24;
using ItemPeriodoDue = std::array<QVariant, kColunasItemPeriodo>;

// One DU-E with what its lines show. Values are as the database gives them
// (null as an invalid QVariant).
struct DuePeriodo {
    int codProcesso = 0;
    int codDue = 0;
    QVariant referencia, refCliente;               // of the process
    std::optional<PartePeriodo> exportador;        // nothing: no DECLARANTE, or a deleted one
    std::optional<PartePeriodo> importador;        // the same for IMPORTADOR
    QVariant regDue, regRuc, regChaveAcesso, regData;
    QVariant situacao, canal;                      // of the latest follow-up row
    QVariant unidadeDespacho, recintoDespacho, unidadeEmbarque, recintoEmbarque, moeda;
    QVariant totalLe, totalFrete, totalSeguro, totalCv, totalPeso;
    int quantidadeItens = 0;
    QList<ItemPeriodoDue> itens;                   // read for the detailed report only
};

// The DU-Es the filter selects, in the chosen order; with `comItens`, each
// with its items in key order. Throws db::DbError on database errors.
QList<DuePeriodo> lerDuesPeriodo(db::Connection &conexao, const FiltroPeriodoDue &filtro, bool comItens);
// The items of DU-Es read without them (once the user asked for the detail).
void lerItensPeriodo(db::Connection &conexao, const FiltroPeriodoDue &filtro, QList<DuePeriodo> &dues);

// The header lines, exactly as the files have always carried them.
QString cabecalhoResumo();
QString cabecalhoDetalhado();

// The summary line of a DU-E (20 values).
QString linhaResumo(const DuePeriodo &due);
// The detailed lines of a DU-E, one per item (36 values each); none without items.
QStringList linhasDetalhadas(const DuePeriodo &due);

// Builds the file's lines from the DU-Es read, one progress step per DU-E.
// The summary stops when the user cancels (nothing then); the detailed
// report does not look at the cancel flag.
std::optional<QStringList> montarLinhas(const QList<DuePeriodo> &dues, bool detalhado, Progresso &progresso);

// "CSV": selects, asks "detailed?", builds the lines under the progress
// window, asks where to save (starting in `pastaInicial`) and writes the
// file. The path written, or nothing when there was nothing to list, the
// user cancelled or chose no file. A filter the window should have refused,
// a database error or a failed write throws (the general error report).
std::optional<QString> gerarRelatorioPeriodoDue(db::Connection &conexao, Prompts &prompts, const Clock &relogio,
                                                const FiltroPeriodoDue &filtro, const QString &pastaInicial);

} // namespace vestra::due
