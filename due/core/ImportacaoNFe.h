#pragma once

// Bringing NF-e data into a DU-E. Each command is split in two: a plan, a
// function of the invoices, a snapshot of the DU-E, a snapshot of the
// registers and the user's answers that says which rows to add or change
// (and which questions were asked), and the application of that plan to the
// data module's views (ComandosNFe.h). So the whole dialogue with the user
// happens before any row is touched, and tests drive it with scripted
// answers and no window.

#include "fiscal/LeitorNFe.h"
#include "due/core/NFeTemp.h"

#include <QHash>
#include <QPair>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <optional>

namespace vestra {
class Clock;
class Prompts;
class Progresso;
} // namespace vestra

namespace vestra::due {

// The NF-e as the shared reader gives it.
using fiscal::DetExportNFe;
using fiscal::DetNFe;
using fiscal::EnderecoNFe;
using fiscal::kTamanhoMaximoNFe;
using fiscal::lerArquivoNFe;
using fiscal::lerNFe;
using fiscal::LeituraNFe;
using fiscal::NFe;
using fiscal::ParteNFe;
using fiscal::TotalNFe;
using fiscal::VolumeNFe;

// A row to write: columns in the order they are set.
using ColunasNFe = QVector<QPair<QString, QVariant>>;
void definirColuna(ColunasNFe &linha, const QString &coluna, const QVariant &valor);
QVariant colunaDe(const ColunasNFe &linha, const QString &coluna); // invalid when not set

// ------------------------------------------------------------- registers

struct ExportadorCadastrado {
    int codigo = 0; // CODIGO_EXPORTADOR; below 0 for a row this import adds
    QString cnpj, cpf, nomeResumido;
};

struct ImportadorCadastrado {
    int codigo = 0; // CODIGO_IMPORTADOR; below 0 for a row this import adds
    QString nome, nomeResumido;
};

struct NcmCadastrado {
    int codigo = 0;
    std::optional<int> unidadeMedida;
};

struct UnidadeCadastrada {
    int codigo = 0; // below 0 for a unit this import adds
    QString sigla, descricao;
};

// A row of tb_ncm_atributo.
struct AtributoNcm {
    int codigo = 0;
    QString ncm, codAtt, atributo, descricao, obrigatorio, apresentacao;
    std::optional<int> qtdeMaxima;
};

struct CadastrosNFe {
    QVector<ExportadorCadastrado> exportadores;
    QVector<ImportadorCadastrado> importadores;
    QHash<QString, NcmCadastrado> ncms;  // by NCM
    QVector<UnidadeCadastrada> unidades; // in CODIGO order
    QVector<AtributoNcm> atributos;
    QHash<QString, QString> ufs; // TB_UF: CODIGO (upper case) -> CODIGO_UF
};

// ------------------------------------------------------------- the DU-E

struct NfRefExistente {
    int codigo = 0; // COD_DUE_ITEM_NF_REF
    QString chave;
    std::optional<int> item;
    std::optional<double> quantidade;
};

struct ItemExistente {
    int codDueItem = 0;
    QString produto, infAdProduto;
    double quantidadeMe = 0;
    QString unidadeEstatistica; // description of NCM_UNIDADE_MEDIDA
    QVector<NfRefExistente> nfRefs;
    QString chaveNFe, exportadorCnpj; // CHAVE_NFE, NFE_EXPORTADOR_CNPJ
};

struct RetratoDueNFe {
    std::optional<int> declarante;
    QString declaranteCnpj;
    std::optional<int> importador;
    std::optional<int> moeda;
    double totalLe = 0, totalCv = 0;
    std::optional<double> taxa; // TAXA as stored
    // The capa-item defaults a new item receives; nothing when the DU-E has
    // no capa-item row.
    std::optional<ColunasNFe> capaItem;
    QVector<ItemExistente> itens; // in COD_DUE_ITEM order
    int itemAtual = -1;           // index into itens; -1 without items
};

// ------------------------------------------------------------- the plan

struct ItemNovoNFe {
    ColunasNFe colunas;
    QVector<ColunasNFe> atributos, drawbacks, nfRefs;
};

struct AlteracaoNfRef {
    int codDueItem = 0;
    int codNfRef = 0;
    int item = 0;
    double quantidade = 0;
};

struct NfRefNova {
    int codDueItem = 0;
    ColunasNFe colunas;
};

struct PlanoNFe {
    // DU-E header columns to change (DECLARANTE, IMPORTADOR, TAXA).
    ColunasNFe capa;
    // New register rows. Their key columns hold -1, -2, ... and every column
    // of the plan that refers to them (DECLARANTE, IMPORTADOR,
    // ME_COMERCIALIZACAO) holds the same placeholder until they are written.
    QVector<ColunasNFe> exportadores, importadores, unidades;
    QVector<ItemNovoNFe> itens;
    QVector<AlteracaoNfRef> alteracoesNfRef;
    QVector<NfRefNova> nfRefsNovas;
    // Every question, message and input box of the command, as "título|texto".
    QStringList perguntas;
    // The user chose to fill "Capa - Itens" first: nothing was planned.
    bool mostrarCapaItens = false;
    // What the user should check after the import (a tributary unit that is
    // not the NCM's statistical unit, ...): shown as the import's summary.
    QStringList avisos;
    // The user stopped the command (progress or rate box "Cancelar"); what
    // is planned up to then is kept only where the command says so.
    bool cancelado = false;
    // Why the command made nothing (told to the user already).
    QString recusa;

    bool vazio() const
    {
        return capa.isEmpty() && exportadores.isEmpty() && importadores.isEmpty() && unidades.isEmpty()
               && itens.isEmpty() && alteracoesNfRef.isEmpty() && nfRefsNovas.isEmpty();
    }
};

// A whole number from 0 to limite - 1.
using Sorteio = std::function<int(int limite)>;
// The search dialog over the NCM's attribute rows: the CODIGO chosen, or
// nothing when the user closed it.
using EscolhaAtributo = std::function<std::optional<int>(const QString &ncm, const QVector<AtributoNcm> &linhas)>;

struct AmbienteNFe {
    Prompts &prompts;
    const Clock &relogio;
    Sorteio sorteio;                 // empty: the system's generator
    EscolhaAtributo escolherAtributo; // empty: no choice is made
    Progresso *progresso = nullptr;  // advanced per invoice item; may cancel
};

// The currency of the real: no exchange rate is asked.
inline constexpr int kMoedaReal = 790;

// "Importar &XML NFe": invoices read (all of them, before this is called).
PlanoNFe planejarXmlNFe(const QVector<NFe> &nfes, const RetratoDueNFe &due, CadastrosNFe cadastros,
                        AmbienteNFe &ambiente);

// "Importar Chave NFe": `chave` as cleaned and checked (44 digits), the
// Portal Único's JSON answer for it.
PlanoNFe planejarChaveNFe(const QString &chave, const QByteArray &resposta, const RetratoDueNFe &due,
                          CadastrosNFe cadastros, AmbienteNFe &ambiente);

// "Incluir NF Formulário" (items): asks everything it needs.
PlanoNFe planejarNFFormulario(const RetratoDueNFe &due, const CadastrosNFe &cadastros, AmbienteNFe &ambiente);

// "NF Referenciada" / "Importar XML NFe".
PlanoNFe planejarNFRefXml(const QVector<NFe> &nfes, const RetratoDueNFe &due, AmbienteNFe &ambiente);

// "NF Referenciada" / "Incluir NF Formulário": one row on the current item.
PlanoNFe planejarNFRefFormulario(const RetratoDueNFe &due, const CadastrosNFe &cadastros, AmbienteNFe &ambiente);

// CFOPs of an export ("7...") or of a remittance for export (5501, 5502,
// 5504, 5505 and their 6... forms); dots and blanks are ignored.
bool cfopExportacao(const QString &cfop);

// The statistical unit `codigo` (NCM_UNIDADE_MEDIDA) written as an NF-e
// tributary unit `uTrib` (ignoring case): "KG" is 10, "UN" and "UNID" 11.
// `sigla` is the unit table's own SIGLA for the code, also accepted.
bool unidadeTributavelConfere(int codigo, const QString &uTrib, const QString &sigla = {});

// A typed NF-e key without the separators "-", ".", " ", "/", "\"; empty
// when what remains is not 44 digits.
QString chaveNFeLimpa(const QString &digitada);

} // namespace vestra::due
