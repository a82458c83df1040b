/*
 * Writes a file's whole content through a temporary file that is renamed over the target.
 * gravarArquivo returns expected failures, and gravarArquivoOuFalhar turns them into exceptions.
 */
#include "platform/io/Arquivo.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

namespace vestra::io {

QString FalhaGravacao::texto() const
{
    return QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(QDir::toNativeSeparators(caminho), motivo);
}

std::optional<FalhaGravacao> gravarArquivo(const QString &caminho, const QByteArray &conteudo,
                                           const OpcoesGravacao &opcoes)
{
    const QString pasta = QFileInfo(caminho).absolutePath();
    // The folder is created only when asked. Without it, a missing folder fails when the file is
    // opened.
    if (opcoes.criarPasta && !QDir().mkpath(pasta))
        return FalhaGravacao{caminho, QStringLiteral("não foi possível criar a pasta %1")
                                          .arg(QDir::toNativeSeparators(pasta))};
    // QSaveFile writes beside the target and renames it into place on commit;
    // it never falls back to writing the target directly.
    QSaveFile f(caminho);
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly))
        return FalhaGravacao{caminho, f.errorString()};
    // Setting the permissions before any byte is written keeps secrets from ever being readable by
    // others.
    if (opcoes.soDono)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (f.write(conteudo) != conteudo.size()) {
        // The reason is read before cancelling. cancelWriting throws the temporary file away and
        // leaves the target as it was.
        const QString motivo = f.errorString();
        f.cancelWriting();
        return FalhaGravacao{caminho, motivo};
    }
    if (!f.commit())
        return FalhaGravacao{caminho, f.errorString()};
    // The permissions are set again by path once the file has been renamed, so they hold on the
    // target itself.
    if (opcoes.soDono)
        QFile::setPermissions(caminho, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return std::nullopt;
}

void gravarArquivoOuFalhar(const QString &caminho, const QByteArray &conteudo, const OpcoesGravacao &opcoes)
{
    if (const auto falha = gravarArquivo(caminho, conteudo, opcoes))
        throw std::runtime_error(falha->texto().toStdString());
}

} // namespace vestra::io
