#pragma once

// Printed reports of a process: the cover, the RE, DE and DU-E check
// reports and the cash-advance report. Their definitions ship with the
// program and are copied into "relatorios/" of the program folder when
// missing, so an office can change its logo and texts there; the report
// reads the data module's views through the named data sources.

#include "app/core/Pesquisa.h"
#include "platform/report/Relatorio.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

namespace vestra {

class Prompts;
class TDM;
namespace db {
class CachedView;
}

// Definition files of the program's reports.
inline const QString kDefinicaoCapa = QStringLiteral("capa.mustache");
inline const QString kDefinicaoConferenciaRE = QStringLiteral("ConferenciaRE.mustache");
inline const QString kDefinicaoConferenciaDE = QStringLiteral("ConferenciaDE.mustache");
inline const QString kDefinicaoConferenciaDUE = QStringLiteral("ConferenciaDUE.mustache");
inline const QString kDefinicaoNumerario = QStringLiteral("Numerario.mustache");

// The title of the preview and of the print job, for every report.
inline const QString kTituloRelatorio = QStringLiteral("Vestra - Capa do processo");

// The shipped definitions, by file name.
QStringList definicoesDoPrograma();
// Copies each shipped definition missing from pastaPrograma + "relatorios/"
// there (the folder made when needed); a file already there is the
// office's and stays. Returns the names copied. Throws when one cannot be
// written.
QStringList instalarDefinicoes(const QString &pastaPrograma);

// The named data sources over the data module's views: each name the
// definitions use, with its view (null when this program has no such view).
QList<report::FonteDados> fontesDados(TDM &dm);

// The office's logo, parameter "pLogo": "logo.bmp" of the program folder,
// else "imagens/logo.bmp" (the one the configuration window keeps); a null
// picture when there is neither.
QImage logoEscritorio(const QString &pastaPrograma);

// Loads pastaPrograma + "relatorios/" + arquivo and fills it with the
// current rows of `fontes` and the logo. Throws report::ErroDefinicao.
report::Documento montarRelatorio(const QString &pastaPrograma, const QString &arquivo,
                                  const QList<report::FonteDados> &fontes, const Clock &relogio);

// What the report commands need from the session: prompts, the process
// search, the program folder, and what shows a report made (the preview; a
// PDF writer in tests and batches).
using MostrarRelatorio = std::function<void(const report::Documento &)>;
struct ServicosRelatorio {
    Prompts &prompts;
    Pesquisador pesquisar;
    QString pastaPrograma;
    MostrarRelatorio mostrar;
};

// "&Relatórios" -> "&Capa": the first process chosen, then any more of its
// client's processes until the search is closed without a choice; one
// cover per process. Processes chosen that belong to another client are
// named after printing. False when nothing was printed.
bool imprimirCapa(TDM &dm, const ServicosRelatorio &s);

// The check reports of a process's RE, DE and DU-E.
enum class Conferencia { RE, DE, DUE };
// Asks for the process (newest first) and prints its check report; tells
// when the process is not found or has no rows of that kind. False when
// nothing was printed.
bool imprimirConferencia(TDM &dm, const ServicosRelatorio &s, Conferencia tipo);
// The same for a process already chosen (its reference), without the search.
bool imprimirConferencia(TDM &dm, const ServicosRelatorio &s, Conferencia tipo, const QString &referencia);

// The cash-advance report ("&Gerar" of the cash-advance window): every cash
// advance of the process `numerario` holds, each with its expense lines
// (`despesas`, nested in `numerario`), the process from the process view.
// False (nothing printed) when the process has no cash advance.
bool imprimirNumerario(TDM &dm, const ServicosRelatorio &s, db::CachedView &numerario, db::CachedView &despesas);

} // namespace vestra
