#pragma once

// The RE lot file ("&Gerar XML-RE") and the site's answer to it ("&Ler
// XML"). Pure parts: the lot document built from a snapshot of one cover,
// the consistency check of its totals, and the reading of the answer file.
// The database parts: the snapshot read with our statements and the lot
// counter taken in one statement.

#include "app/core/NumeroLote.h"
#include "re/core/GeracaoAdicao.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace vestra::db {
class Connection;
}

namespace vestra::re {

// One addition with its lines, each list in key order.
struct AdicaoLote {
    Linha linha;               // PROCESSO_CAPA_ADICAO
    QVector<Linha> itens;      // items whose ADICAO is this COD_ADICAO
    QVector<Linha> drawbacks;  // PROCESSO_CAPA_ADICAO_DRAWBACK
    QVector<Linha> ccptc;      // PROCESSO_CCPTC (the first is the one written)
    QVector<Linha> fabricantes; // PROCESSO_FABRICANTE
};

struct RetratoLote {
    int codProcesso = 0;
    int codCapa = 0;
    QString referencia;                  // PROCESSO.REFERENCIA
    Linha capa;                          // PROCESSO_CAPA
    QVector<AdicaoLote> adicoes;         // in COD_ADICAO order
    QHash<qint64, Linha> exportadores;   // EXPORTADOR rows the additions name
    QHash<qint64, Linha> importadores;   // IMPORTADOR rows the additions name
    QHash<qint64, QString> unidades;     // TB_UNIDADE_MEDIDA: CODIGO -> DESCRICAO
};

// Where the lot's namespace and the export site live: settings of VESTRA.INI
// (RE/HOST_ESQUEMA, RE/NOVOEX_LOGON), these values when not set.
struct EnderecosRe {
    QString hostEsquema = QStringLiteral("http://www.siscomex.gov.br");
    QString logonNovoex = QStringLiteral("https://www.siscomex.gov.br/g33159Secex2/jsp/logon.jsp");
    QString namespaceLote() const { return hostEsquema + QStringLiteral("/exportacaoweb/schema/LoteRegistroExportacao.html"); }
};
EnderecosRe lerEnderecosRe();

// "I" (inclusion) or "A" (amendment).
enum class TipoArquivoLote { Inclusao, Alteracao };

// The digits of NUM_RE; an amendment is possible only with exactly 12.
QString digitosRe(const QString &numRe);
bool podeSerAlteracao(const QString &numRe);

// The NCM as eight digits (leading zeros kept or restored).
QString ncm8(const QVariant &ncm);

// The lot document: UTF-8, standalone, indented. Throws std::runtime_error
// when libxml2 fails.
QByteArray montarLoteRe(const RetratoLote &r, TipoArquivoLote tipo, qint64 idArquivo, const EnderecosRe &enderecos = {});

// The cover's value and weight totals against the sums over its additions:
// true when both agree to the written decimals.
bool totaisConferem(const Linha &capa, const QVector<Linha> &adicoes);

// Reads the first cover of the process `codProcesso` (or the cover
// `codCapa` when given) with its additions, lines and the register rows they
// name; nullopt when there is none.
std::optional<RetratoLote> lerRetratoLote(db::Connection &c, int codProcesso, std::optional<int> codCapa = {});

// The lot counter the RE shares with the DE (app/core/NumeroLote.h).
using vestra::tomarNumeroLote;

// ----------------------------------------------------------- the answer

inline constexpr qsizetype kTamanhoMaximoResposta = 8 * 1024 * 1024;

struct ReResposta {
    QString seq;
    QString processo;   // nr-processo-exportador
    QString numeroRe;   // 12 digits or empty
    QString status;
    QStringList errosValidacao; // erro-validacao/msg
    struct Tratamento {
        QString orgao, mensagem, statusAnuencia;
    };
    QVector<Tratamento> tratamentos;
};

struct RespostaLote {
    QString idArquivo;
    QString numeroLote;
    QString dtHoraProcessamento;
    QString qtdRes;
    QDate dataRegistro;     // from the first 19 characters of dt-hora-processamento
    QVector<ReResposta> res;
    // The viewer's lines: the header, a separator, each RE's lines and a separator.
    QStringList linhas() const;
    // Every RE has a 12-digit number (and there is at least one).
    bool registrada() const;
    // The last RE number as NN/NNNNNNN-NNN.
    QString ultimoReFormatado() const;
};

struct LeituraResposta {
    std::optional<RespostaLote> resposta;
    QString erro; // why the file cannot be used, for the user
};

// Reads the answer without DTDs, entities or network, up to the size limit;
// every value is checked here, so the cover is touched only after success.
LeituraResposta lerRespostaLote(const QByteArray &xml);
LeituraResposta lerArquivoRespostaLote(const QString &caminho);

inline const QString kSeparadorResposta =
    QStringLiteral(" ======================================================================== ");
inline const QString kNaoPertence = QStringLiteral(
    "====================== ARQUIVO NÃO PERTECE AO LOTE GERADO ======================");

} // namespace vestra::re
