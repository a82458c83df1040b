#pragma once

// `vestra --relatorio NOME REFERENCIA ARQUIVO.pdf --usuario NOME`: one report
// of one process written to PDF without a window, for offices that print in
// batches.

#include "platform/Clock.h"

#include <QString>
#include <QTextStream>

namespace vestra {

// Exit codes, as those of the DU-E's command.
enum SaidaRelatorio : int {
    kRelatorioGerado = 0,
    kRelatorioSemDados = 1,               // the process has no RE, DE, DU-E or cash advance to print
    kRelatorioReferenciaDesconhecida = 2, // or a report name or an argument that is not known
    kRelatorioAcessoNegado = 3,
    kRelatorioFalha = 4, // the database, the definition or the file could not be used
};

// The report of `nome` ("capa", "ConferenciaRE", "ConferenciaDE",
// "ConferenciaDUE", "Numerario", in any case, or their report names such as
// "rptCapa"); empty when not known.
QString definicaoDoRelatorio(const QString &nome);

// Logs in as `usuario` on `database` (brought up to date first), fills the
// report of the process `referencia` (in any case) from the definitions of
// pastaPrograma + "relatorios/" (the shipped ones copied there when
// missing) and writes the PDF to `arquivo` through a temporary file.
// Messages go to `erros`.
int gerarRelatorioComando(const QString &database, const QString &pastaPrograma, const QString &nome,
                          const QString &referencia, const QString &arquivo, const QString &usuario,
                          const QString &senha, const Clock &relogio, QTextStream &erros);

} // namespace vestra
