#pragma once

// The NCM attribute list: reading the attributes-per-NCM document (the
// Portal Único's catalogue file, or a file the user picks) into rows of
// TB_NCM_ATRIBUTO, and replacing the table's rows by them in one
// transaction.

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vestra {

class Progresso;
class Prompts;
namespace db {
class CachedView;
class Connection;
} // namespace db
} // namespace vestra

namespace vestra::due {

// One row of TB_NCM_ATRIBUTO as an import builds it; empty texts are stored
// as null.
struct LinhaAtributo {
    int indiceNcm = 0; // the `ncm` element it came from, from 0
    QString ncm;
    QString codAtt;
    QString atributo;
    QString descricao;
    QString obrigatorio;    // "Sim", "Não" or empty
    QDate inicioVigencia;   // invalid when the document gives none
    QString apresentacao;
    std::optional<int> qtdeMaxima;
};

struct AtributosNcm {
    int ncms = 0; // `ncm` elements read
    std::vector<LinhaAtributo> linhas;
};

enum class OrigemAtributos {
    Servico, // every export attribute, by its filling form
    Arquivo, // the first attribute of each NCM, its domain only
};

// The rows of an attributes-per-NCM document. Read with no external
// entities and no network; throws std::runtime_error when the text is not
// an XML document.
AtributosNcm mapearAtributos(const QByteArray &xml, OrigemAtributos origem);

// An attribute text as the catalogue's double-encoded texts need it: when
// every character has a Windows-1252 byte and those bytes are valid UTF-8
// that reads differently, the UTF-8 reading ("DescriÃ§Ã£o" -> "Descrição");
// otherwise the text as it is.
QString redecodificar(const QString &texto);

// The document in a reply of the catalogue service: nothing for the reply
// "100" (no table); otherwise the reply from its first "<?xml" on (all of
// it when there is none).
std::optional<QByteArray> documentoDaResposta(const QByteArray &resposta);

// Replaces every row of TB_NCM_ATRIBUTO by `atributos` in one transaction,
// keys from 1. Texts are cut to their columns' sizes. The progress, when
// given, advances once per NCM; a cancel there rolls back and returns -1.
// Returns the rows written; a refused row throws and leaves the old rows.
int gravarAtributos(db::Connection &conexao, const AtributosNcm &atributos, Progresso *progresso = nullptr);

enum class ResultadoAtributos { Recusada, SemArquivo, SemTabela, Cancelada, Importada };

// "&Importar" of the attribute window: the question, the file dialog, the
// file read as UTF-8 and mapped as a file, the table replaced and the view
// read again on its first row. No progress window.
ResultadoAtributos importarAtributosArquivo(Prompts &prompts, db::CachedView &visao);

// The tail of "&Importar WS" once the reply is in: "100" changes nothing;
// otherwise the document is saved as "XML-WS/ATRIBUTOS_POR_NCM.XML" in
// `pastaPrograma`, mapped as the service's, and stored under a progress
// window ("Importando arquivo...", one step per NCM) that can be cancelled.
ResultadoAtributos importarAtributosResposta(Prompts &prompts, db::CachedView &visao, const QByteArray &resposta,
                                             const QString &pastaPrograma);

// "&Importar WS": the question, then `obter` fetches the reply (nothing
// when the user abandoned it, e.g. no certificate chosen), then as
// importarAtributosResposta.
ResultadoAtributos importarAtributosServico(Prompts &prompts, db::CachedView &visao,
                                            const std::function<std::optional<QByteArray>()> &obter,
                                            const QString &pastaPrograma);

inline const QString kArquivoAtributosWS = QStringLiteral("ATRIBUTOS_POR_NCM.XML");

} // namespace vestra::due
