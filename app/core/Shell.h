#pragma once

// Services every window uses: the event log, the version text, starting a
// sibling program, and the text of the general error report. A Shell holds
// what they need from the running session: the prompts, the clock, the
// program folder, the database list file and, once logged in, the data
// module.

#include "platform/Clock.h"
#include "platform/prompts/Prompts.h"

#include <QString>

#include <exception>
#include <memory>

namespace vestra {

class TDM;
class CofreSegredos;

inline const QString kArquivoLog = QStringLiteral("VestraLog.log");

class Shell {
public:
    // Without a secret store, secrets live in memory for the run.
    Shell(Prompts &prompts, const Clock &relogio, QString pastaPrograma, QString vestraIni,
          CofreSegredos *cofre = nullptr);
    ~Shell();

    Prompts &prompts() const { return m_prompts; }
    const Clock &relogio() const { return m_relogio; }
    // With its trailing separator.
    const QString &pastaPrograma() const { return m_pasta; }
    const QString &vestraIni() const { return m_vestraIni; }
    CofreSegredos &cofre() const { return *m_cofre; }

    TDM *dm() const { return m_dm; }
    void definirDM(TDM *dm) { m_dm = dm; }

    // USUARIO of the logged-in user; empty before login.
    QString usuarioAtual() const;

    // Appends one nine-line record to the event log in the program folder,
    // creating the file when missing. Throws std::runtime_error when the
    // file cannot be written.
    void GravarLog(const QString &arquivo, const QString &rotina, const QString &observacao,
                   const QString &codigo = QStringLiteral("nil")) const;

private:
    Prompts &m_prompts;
    const Clock &m_relogio;
    QString m_pasta;
    QString m_vestraIni;
    TDM *m_dm = nullptr;
    std::unique_ptr<CofreSegredos> m_cofreProprio;
    CofreSegredos *m_cofre;
};

// "major.minor.release (Build n)".
QString VersaoCompleta();

// Starts a program (argument list, no shell; working folder = the program's
// folder) and waits until it ends. False when it could not be started.
bool ExecutarEAguardar(const QString &programa, const QString &argumento);

// Thrown to abandon a command without any message.
class Abandonar : public std::exception {
public:
    const char *what() const noexcept override { return "abandonado"; }
};

// The text the general error report shows for an error: the innermost
// wrapped error's text, with a full stop appended when its last character's
// code is above that of the full stop.
QString textoRelatorioErro(const std::exception &erro);
QString aplicarPontoFinal(const QString &texto);

} // namespace vestra
