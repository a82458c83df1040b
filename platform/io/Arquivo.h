#pragma once

// The one way the program writes a file: the whole content goes into a
// temporary file in the target's folder, which is renamed over the target
// once complete, so a reader (or a crash) sees the old file or the new one,
// never a part of it. Every writer reports failure the same way.

#include <QByteArray>
#include <QString>

#include <optional>

namespace vestra::io {

// A file that could not be written: where, and the system's reason.
struct FalhaGravacao {
    QString caminho;
    QString motivo;
    // "Não foi possível gravar o arquivo CAMINHO: MOTIVO" (native separators).
    QString texto() const;
};

struct OpcoesGravacao {
    bool criarPasta = false; // create the target's folder when missing
    bool soDono = false;     // readable and writable by its owner only (keys, secrets)
};

// Writes `conteudo` as the whole of `caminho`. Expected failures (no folder,
// no right, a full disc) are returned, never thrown.
std::optional<FalhaGravacao> gravarArquivo(const QString &caminho, const QByteArray &conteudo,
                                           const OpcoesGravacao &opcoes = {});

// The same, for callers whose failure ends the command: throws
// std::runtime_error with FalhaGravacao::texto().
void gravarArquivoOuFalhar(const QString &caminho, const QByteArray &conteudo, const OpcoesGravacao &opcoes = {});

} // namespace vestra::io
