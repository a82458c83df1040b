#pragma once

// Export processes: automatic references from the configuration's mask and
// counter, the duplicate check, the count of a process's DU-Es.

#include "app/core/Pesquisa.h"
#include "app/core/Texto.h" // aplicarMascara
#include "platform/db/Database.h"

#include <QDate>
#include <QString>

#include <optional>
#include <stdexcept>

namespace vestra {

// The configuration's mask and counter as the database holds them now.
struct ContadorProcesso {
    QVariant nrSerie;   // null when there is no configuration row
    QString mascara;    // empty: references are typed
    QString sequencia;  // last number used, four digits
};
ContadorProcesso lerContador(db::Connection &conexao);

// The number after `sequencia`, four digits; nothing after 9999.
std::optional<QString> proximaSequencia(const QString &sequencia);


// Thrown inside a process save when another workstation advanced the
// counter since the reference was proposed.
class ContadorAlterado : public std::runtime_error {
public:
    ContadorAlterado() : std::runtime_error("contador de processos alterado por outra estação") {}
};

// Advances the counter from `lida` to `nova` in the save's transaction;
// throws ContadorAlterado when the counter no longer holds `lida`.
void avancarContador(db::Transaction &tx, const QVariant &nrSerie, const QString &lida, const QString &nova);

// True when another process (not `codProcesso`) holds the reference.
bool referenciaEmUso(db::Connection &conexao, const QString &referencia, const QVariant &codProcesso = {});

// DU-E rows of a process.
int contarDUE(db::Connection &conexao, int codProcesso);

// The search of a process by reference: reference, client's reference and
// code shown, the first two searchable, the reference returned; in
// `ordem` ("referencia" unless told).
PedidoPesquisa pesquisaProcesso(const QString &ordem = QStringLiteral("referencia"));

} // namespace vestra
