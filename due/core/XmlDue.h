#pragma once

// The DU-E goods declaration: one pure function checks a DU-E for missing
// mandatory data and builds its XML document. The window's "&Gerar XML-DUE",
// sending and rectifying, and `vestra --xml-due` are thin layers over it.
//
// The DU-E comes in as a plain snapshot (RetratoDue): the header, the items
// with their sub-records in key order, the exporter and importer rows and the
// codes looked up in the reference tables. Empty numbers are std::nullopt;
// texts are as stored (an empty text is "not set").

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace vestra::due {

struct NfReferenciada { // PROCESSO_DUE_ITEM_NF_REF
    std::optional<int> item;
    QString chave;
    std::optional<double> qtdeMedEstatistica;
};

struct NfComplementar { // PROCESSO_DUE_ITEM_NF_COMPL
    std::optional<int> item;
    QString chave;
};

struct Drawback { // PROCESSO_DUE_ITEM_DRAWBACK
    QString tipo;
    QString cnpj;
    QString ncm; // eight digits
    QString atoConcessorio;
    QString itemAtoConcessorio;
    std::optional<double> quantidade;
    std::optional<double> valorReComCobertura;
    std::optional<double> valorReSemCobertura;
};

struct DocumentoItem { // PROCESSO_DUE_ITEM_DOC_IMP and _DOC_EXP
    QString tipo;
    QString numero;
    std::optional<double> quantidade;
    QString item;
    QString comprot;
};

struct ExportacaoTemporaria { // PROCESSO_DUE_ITEM_EXP_TEMP
    QString dias;
    QString dossie;
};

struct AtributoItem { // PROCESSO_DUE_ITEM_ATRIBUTO
    QString codAtt;
    QString atributo;
};

struct ItemDue { // PROCESSO_DUE_ITEM
    int codDueItem = 0;
    std::optional<double> valorLe;
    std::optional<int> item;
    std::optional<double> quantidadeMe;
    QString prioridadeCarga;
    std::optional<double> valorCv;
    QString chaveNfe;
    QString descricaoComplementar;
    std::array<QString, 4> enquadramento; // ENQUADRAMENTO_1 .. _4
    QString tipoDeclaracao;
    std::optional<double> pesoLiquido;
    std::optional<double> comissaoAgentePercentual;
    QString nfeNcm;
    QString nfeDescricao;
    QString paisDestino;
    QString condicaoVenda;
    std::optional<double> quantidadeMc;
    QString produto;
    QString justificativa;
    // DESCRICAO of the unit ME_COMERCIALIZACAO; nullopt when not set or not found.
    std::optional<QString> unidadeComercializacao;

    std::vector<NfReferenciada> nfReferenciadas;
    std::vector<NfComplementar> nfComplementares;
    std::vector<Drawback> drawbacks;
    std::vector<QString> lpcos;
    std::vector<DocumentoItem> documentosImportacao;
    std::vector<DocumentoItem> documentosExportacao;
    std::vector<ExportacaoTemporaria> exportacoesTemporarias;
    std::vector<AtributoItem> atributos;
};

// An exporter or importer register row.
struct ParteDue {
    QString nome;
    QString cnpj;
    QString cpf;
    QString endereco;
    QString uf;
    QString nomePais;
    QString contato;
    QString email;
    std::optional<int> ddd1;
    std::optional<int> telefone1;
    // SIGLA of COD_PAIS in the country table; nullopt when not set or not found.
    std::optional<QString> paisSigla;
};

struct CapaDue { // PROCESSO_DUE
    std::optional<int> tipoDocumentoFiscal;
    QString regDue;
    QString regRuc;
    QString unidadeDespacho;
    QString unidadeDespachoAlfandegado;
    QString unidadeDespachoRecinto;
    QString unidadeDespachoCnpj;
    QString unidadeDespachoLatitude;
    QString unidadeDespachoLongitude;
    QString unidadeDespachoEndereco;
    QString unidadeDespachoDomiciliar;
    QString unidadeEmbarque;
    QString unidadeEmbarqueRecinto;
    QString unidadeEmbarqueRefEndereco;
    QString motivo;
    QString formaExportacao;
    QString situacaoEspecial;
    QString viaEspecialTransporte;
    QString observacoesGerais;
    std::optional<int> moeda;
    QString moedaSimbolo; // SIMBOLO of MOEDA; empty when not found
    QString motivoDispensaNf;
};

struct RetratoDue {
    CapaDue capa;
    std::optional<ParteDue> exportador; // DECLARANTE, when set and found
    std::optional<ParteDue> importador; // IMPORTADOR, when set and found
    std::vector<ItemDue> itens;         // in COD_DUE_ITEM order
};

struct XmlDue {
    // The document, ISO-8859-1, indented; built in full even when there are
    // problems, but then neither saved nor sent.
    QByteArray documento;
    // In the order found; item problems read "Item: N - text".
    QStringList problemas;
    bool ok() const { return problemas.isEmpty(); }
};

// Checks and builds. A TIPO_DOCUMENTO_FISCAL other than 1, 2 or 3 is the
// problem of an empty one; its document then has no declaration element
// (header and items are written under the root, the items with the NF-e
// layout, whose checks are the strictest).
XmlDue montarXmlDue(const RetratoDue &due);

// The message panel's text for a failed run: the warning, then the problems.
inline const QString kAvisoFaltando = QStringLiteral(
    "ATENÇÃO!!! Algumas informações obrigatórias estão faltando. Verifique e faça novamente a operação!");
inline const QString kSemDue = QStringLiteral("Não existe nenhuma DU-E preenchida!");
QStringList linhasPainel(const QStringList &problemas);

// The chosen save name with ".xml" appended unless it ends with exactly
// ".xml" (case-sensitive): "retorno.XML" becomes "retorno.XML.xml".
QString nomeArquivoXml(const QString &escolhido);

// Writes the document to a temporary file beside `caminho` and renames it
// into place: a failure leaves no partial file. Returns the reason on failure.
std::optional<QString> gravarXmlDue(const QString &caminho, const QByteArray &documento);

} // namespace vestra::due
