/*
 * Declares the Prompts implementation that opens real Qt dialogs: message boxes, a text or
 * password input, file and folder pickers, and a progress window. Each call blocks until answered;
 * the progress object keeps its window until destroyed, and after a cancel that window closes once
 * fechamentoMs passes.
 */
#pragma once

#include "platform/prompts/Prompts.h"

namespace vestra {

// Real dialogs, parented to the active window.
class QtPrompts : public Prompts {
public:
    Botao mensagem(Icone icone, const QString &titulo, const QString &texto, Botoes botoes = BotaoOk,
                   Botao padrao = BotaoOk) override;
    std::optional<QString> entrada(const QString &titulo, const QString &rotulo, const QString &valor = {},
                                   bool senha = false) override;
    QString abrirArquivo(const QString &titulo, const QString &pasta, const QString &filtro = {}) override;
    QStringList abrirArquivos(const QString &titulo, const QString &pasta, const QString &filtro = {}) override;
    QString salvarArquivo(const QString &titulo, const QString &caminho, const QString &filtro = {}) override;
    QString escolherPasta(const QString &titulo, const QString &pasta) override;
    std::unique_ptr<Progresso> progresso(const QString &texto, int maximo, int fechamentoMs = 10000) override;
};

} // namespace vestra
