#pragma once

// Every menu and button action runs inside executarAcao: an error nobody
// handled ends the action and is shown in the general error report (a box
// captioned "Vestra"); the program goes on.

#include "platform/prompts/Prompts.h"

#include <QString>

#include <functional>

class QAbstractButton;
class QAction;

namespace vestra {

void executarAcao(Prompts &prompts, const std::function<void()> &acao);

// Where executarAcao also records every error report it shows (the program
// sets the event log); none by default.
void registrarErrosEm(std::function<void(const QString &)> registro);

// Connects a button's click or an action's trigger through executarAcao.
void conectar(QAbstractButton *botao, Prompts &prompts, std::function<void()> acao);
void conectar(QAction *item, Prompts &prompts, std::function<void()> acao);

} // namespace vestra
