#pragma once

// The frame of the command-line lot files (RE, DE): the database opened and
// brought up to date, the login checked, the process found by its
// reference, the folder checked, a lot number taken, the file written
// through a temporary file, the process marked with the number.

#include <QByteArray>
#include <QString>
#include <QTextStream>

#include <functional>

namespace vestra {

namespace db {
class Connection;
}

// The exit codes, as the DU-E's command has them.
enum CodigoComandoLote {
    kComandoLoteGerado = 0,        // the file was written
    kComandoLoteComProblemas = 1,  // the process cannot make a lot: lines on standard error, no file
    kComandoLoteReferenciaDesconhecida = 2,
    kComandoLoteAcessoNegado = 3,  // user name or password wrong
    kComandoLoteFalha = 4,         // the database or the file could not be used
};

// What each kind of lot does once the process is known.
struct PassosComandoLote {
    // Reads and checks the process; false (its lines written to `erros`)
    // when no lot can be made of it. Nothing is consumed before.
    std::function<bool(db::Connection &c, int codProcesso, QTextStream &erros)> preparar;
    // The document for lot number `lote`.
    std::function<QByteArray(qint64 lote)> montar;
    // Marks the process once the file is on disk.
    std::function<void(db::Connection &c, qint64 lote)> marcar;
};

int executarComandoLote(const QString &database, const QString &referencia, const QString &arquivo,
                        const QString &usuario, const QString &senha, QTextStream &erros,
                        const PassosComandoLote &passos);

} // namespace vestra
