#pragma once

// "&Gerar XML-DUE" and the check that sending and rectifying run first: the
// current DU-E of the open process is written back, read as a snapshot,
// checked and built; the message panel gets the problems; with `salvar` the
// document goes to a file the user chooses, to the clipboard, and the folder
// is offered.

#include "due/core/XmlDue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vestra {

class TDM;
class Prompts;

namespace due {

// What the window does outside the prompts: the clipboard and opening a
// folder in the file browser.
struct AcoesGeracaoXml {
    std::function<void(const QString &texto)> copiar;
    std::function<void(const QString &pasta)> abrirPasta;
};

struct GeracaoXml {
    bool ok = false;         // built without problems (saved or not)
    QByteArray documento;    // the document built (empty when there is no DU-E)
    QStringList painel;      // the message panel's new text, one entry per line
    QString arquivo;         // the file written, empty when none
    std::optional<RetratoDue> retrato; // what was built, for sending it
};

// The DU-E is the current row of the data module's DU-E view under the
// current process row. Pending edits of the tree are posted and written
// back first; a refusal is reported as the views report it (thrown).
GeracaoXml GerarXML(TDM &dm, Prompts &prompts, bool salvarXml, const AcoesGeracaoXml &acoes);

} // namespace due
} // namespace vestra
