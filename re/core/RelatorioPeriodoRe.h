#pragma once

// "Relatório - Período RE": the covers of a client, of a process or of all
// processes registered (or not yet registered) within a date range, one
// line each in a ";"-separated file.
//
// One statement per run reads every line: the covers with their process's
// reference and client reference and the cover's own addition and item
// counts, the user's choices bound as parameters. The line builder is pure.

#include "app/core/RelatorioCsv.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "platform/prompts/Prompts.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace vestra {
class TDM;
}

namespace vestra::re {

// " Opções " of the window.
enum class OpcaoPeriodoRe { Clientes, Processos, Todos };
// " Ordenar por ", always ascending.
enum class OrdemPeriodoRe { Processo, NumeroRe, DataCrescente };

struct FiltroPeriodoRe {
    QDate inicio;
    QDate fim;
    OpcaoPeriodoRe opcao = OpcaoPeriodoRe::Clientes;
    QString cliente;  // the exporter's name on the cover (Clientes)
    QString processo; // the process key as chosen (Processos)
    bool registrado = false; // with an RE number, or without one
    OrdemPeriodoRe ordem = OrdemPeriodoRe::Processo;
};

// The choices of the window that last for the whole program run, across
// openings of the window (owned by the data module: dm.parte<EscolhaPeriodoRe>()).
struct EscolhaPeriodoRe {
    QString cliente;
    QString processo;
};
EscolhaPeriodoRe &escolhaPeriodoRe(TDM &dm);

// One cover with what its line shows, as the database gives it.
struct CapaPeriodoRe {
    QVariant referencia, refCliente;    // of the process
    QVariant exportador, cnpj;          // EXP_EXPORTADOR, EXP_CNPJ of the cover
    QVariant numRe, dataRegistro, despacho;
    int adicoes = 0;                    // of this cover
    int itens = 0;                      // of this cover
};

// The covers the filter selects, in the chosen order, read with one
// prepared statement. Throws db::DbError on database errors.
QList<CapaPeriodoRe> lerCapasPeriodo(db::Connection &conexao, const FiltroPeriodoRe &filtro);

// "PROCESSO;CLIENTE;CNPJ;REF CLIENTE;NUM RE;DATA RE;ADICAO;ITEM;URF DESPACHO".
QString cabecalhoPeriodoRe();
// The nine values of a cover, each in double quotes, ";" between them.
QString linhaPeriodoRe(const CapaPeriodoRe &capa);

// The lines, one progress step each; nothing once the user cancels.
std::optional<QStringList> montarLinhasPeriodoRe(const QList<CapaPeriodoRe> &capas, Progresso &progresso);

// "CSV": reads the covers (none: nothing, without a message), builds the
// lines under the progress window ("Gerando arquivo..."), asks where to save
// (starting in `pastaInicial`) and writes the file. The path written, or
// nothing when there was nothing to list or the user cancelled; a database
// error or a failed write throws (the general error report).
std::optional<QString> gerarRelatorioPeriodoRe(db::Connection &conexao, Prompts &prompts, const Clock &relogio,
                                               const FiltroPeriodoRe &filtro, const QString &pastaInicial);

} // namespace vestra::re
