#pragma once

// "&Gerar XML-DE" and "&Ler XML-DE" on the data module: the current DE is
// written back, read as a snapshot, checked, given a lot number and written
// to the file the user chooses; a result file is read whole, shown and, on
// request, copied into the DE. What the window does outside the prompts
// comes in as callbacks.

#include "de/core/LoteDe.h"

#include <functional>

namespace vestra {
class TDM;
class Prompts;
}

namespace vestra::de {

struct AcoesLoteDe {
    std::function<void(const QString &pasta)> abrirPasta;       // the system file browser
    std::function<void(const QString &endereco)> abrirEndereco; // the system web browser
};

// The export site's login page: VESTRA.INI DE/HOST_EXPORTACAO (an https
// address) + "/exportacao/login.jsf"; empty when the host is not set.
QString enderecoLoginDeWeb();

struct GeracaoLoteDe {
    QStringList problemas;   // the validation messages (nothing consumed)
    qint64 lote = 0;         // the lot number taken (0 when none)
    QString arquivo;         // the file written, empty when none
    QByteArray documento;
};

// The chosen save name with ".xml" appended unless it ends with exactly ".xml".
QString nomeArquivoLoteDe(const QString &escolhido);

GeracaoLoteDe gerarXmlDe(TDM &dm, Prompts &prompts, const AcoesLoteDe &acoes,
                         const QString &enderecoLogin = enderecoLoginDeWeb());

struct LeituraXmlDe {
    bool lido = false;        // a file was read and shown
    bool importado = false;   // the DE received the number
    QStringList visualizador; // the text area's lines
};

inline const QString kDeNaoRegistrada = QStringLiteral("DE não registrada. Verifique na tela a mensagem de erro!");
inline const QString kNaoProcessado =
    QStringLiteral("Arquivo não processado pelo Siscomex. Verifique o lote novamente!");

// `mostrar` receives the text area's lines as soon as they are known, before
// the question that follows them.
LeituraXmlDe lerXmlDe(TDM &dm, Prompts &prompts, const std::function<void(const QStringList &)> &mostrar = {});

} // namespace vestra::de
