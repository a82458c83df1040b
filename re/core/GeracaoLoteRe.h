#pragma once

// "&Gerar XML-RE" and "&Ler XML" on the data module: the current cover is
// written back, read as a snapshot, checked against its totals, given a lot
// number and written to the file the user chooses; the site's answer is read,
// shown and copied into the cover. What the window does outside the prompts
// comes in as callbacks.

#include "re/core/LoteRe.h"

#include <functional>

namespace vestra {
class TDM;
class Prompts;
}

namespace vestra::re {

struct AcoesLoteRe {
    std::function<void()> abrirCalculo;                    // the "Calculo" window
    std::function<void(const QString &pasta)> abrirPasta;  // the system file browser
    std::function<void(const QString &endereco)> abrirEndereco; // the system web browser
};

struct GeracaoLoteRe {
    bool divergente = false; // stopped by the consistency check (nothing consumed)
    qint64 lote = 0;         // the lot number taken (0 when none)
    QString arquivo;         // the file written, empty when none
    QByteArray documento;
};

// Messages use the caption "Atenção"; failures show the error icon.
inline const QString kDivergencia = QStringLiteral("Existe uma divergência no cálculo. Verifique!");
inline const QString kPerguntaAlteracao =
    QStringLiteral("Esse processo já foi enviado anteriormente, deseja enviar como alteração?");
inline const QString kReNaoRegistrada = QStringLiteral("RE não registrada, verifique as mensagens de erro!");

// The chosen save name with ".xml" appended unless it ends with exactly ".xml".
QString nomeArquivoLote(const QString &escolhido);

GeracaoLoteRe gerarXmlRe(TDM &dm, Prompts &prompts, const AcoesLoteRe &acoes,
                         const EnderecosRe &enderecos = lerEnderecosRe());

struct LeituraXmlRe {
    bool lido = false;       // a file was read and shown
    bool importado = false;  // the cover received the RE
    QStringList visualizador; // the viewer's new lines
};

LeituraXmlRe lerXmlRe(TDM &dm, Prompts &prompts);

} // namespace vestra::re
