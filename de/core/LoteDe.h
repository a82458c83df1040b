#pragma once

// The DE lot file ("&Gerar XML-DE") and the result file Siscomex gives for
// it ("&Ler XML-DE"). Pure parts: the checks a DE must pass, the lot
// document built from a snapshot of one DE, and the reading of the result.
// The database part: the snapshot read with our statements.

#include "app/core/NumeroLote.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>

namespace vestra::db {
class Connection;
}

namespace vestra::de {

// One row by column name.
using Linha = QHash<QString, QVariant>;

// One DE with its rows, each list in key order.
struct RetratoDe {
    int codProcesso = 0;
    int codDde = 0;
    QString referencia;           // PROCESSO.REFERENCIA
    int sequencial = 1;           // the DE's position in the window's list
    Linha dde;                    // PROCESSO_DDE
    QVector<Linha> notas;         // PROCESSO_DDE_ESTAB_NF
    QVector<Linha> volumes;       // PROCESSO_DDE_VOLUME
    QVector<Linha> res;           // PROCESSO_DDE_RE
    QVector<Linha> outrosDocs;    // PROCESSO_DDE_OUTROS_DOCS
    QString infoCompl;            // INFO_COMPL of the first complementary row
    QVector<Linha> processos;     // that row's PROCESSO_DDE_INFO_COMPL_PROC
};

// The messages of the rules a DE breaks, in order; empty when it may go.
QStringList validarLoteDe(const RetratoDe &r);
inline const QString kXmlNaoGerado = QStringLiteral("XML não foi gerado");

// NUMERO_RE without "/", "-", "A" and blanks: "21/1234567-001 A 003" gives
// "211234567001003".
QString numeroReLote(const QString &numeroRe);

// The lot document: UTF-8, standalone, indented, numbers with "." whatever
// the locale. Throws std::runtime_error when libxml2 fails.
QByteArray montarLoteDe(const RetratoDe &r, qint64 idArquivo);

// Reads the DE `codDde` of the process (the first DE when not given) with
// its rows; nullopt when there is none.
std::optional<RetratoDe> lerRetratoDe(db::Connection &c, int codProcesso, std::optional<int> codDde = {});

// "XML-DE-" + ddmmyyyy + ".xml".
QString nomePropostoLoteDe(const QDate &hoje);

// ------------------------------------------------------------ the result

inline constexpr qsizetype kTamanhoMaximoResultado = 8 * 1024 * 1024;

struct ResultadoDe {
    QString identificadorArquivo;
    QString indicadorSituacaoLote;
    QString numero;            // the lot number Siscomex gave
    QString dataRegistro;      // as in the file
    QString numeroDE;          // empty when not registered
    QStringList motivos;       // rejection reasons, in file order
    QDate data;                // dataRegistro's date, null when empty
    // NUMERO_DDE as stored: the number without "/" and "-".
    QString numeroDdeColuna() const;
    // The viewer's lines: five, then one per rejection reason.
    QStringList linhas() const;
};

struct LeituraResultadoDe {
    std::optional<ResultadoDe> resultado;
    QString erro; // why the file cannot be used, for the user
};

// Reads the result without DTDs, entities or network, up to the size limit;
// every value is checked here, so the DE is touched only after success.
LeituraResultadoDe lerResultadoDe(const QByteArray &xml);
LeituraResultadoDe lerArquivoResultadoDe(const QString &caminho);

} // namespace vestra::de
