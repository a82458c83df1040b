#pragma once

// The RE window's item imports: a catalogue product, a spreadsheet saved as
// CSV and the goods of an NF-e. Each is a plan, a function of the file's
// content, a snapshot of the cover and of the registers and the user's
// answers, that says which items to add or change (and which register rows
// to add); the writing is ComandoImportacaoRe's. So the whole dialogue
// happens before a row is touched, and tests drive it with scripted answers.
//
// Nothing read from a file reaches a statement or a filter: every look-up is
// made in the snapshot, and a search the user makes returns a key that is
// checked to be a whole number before it is used.

#include "app/core/Pesquisa.h"
#include "fiscal/LeitorNFe.h"
#include "re/core/GeracaoAdicao.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

namespace vestra {
class Prompts;
class Progresso;
} // namespace vestra

namespace vestra::re {

// ------------------------------------------------------------- registers

struct UnidadeRe {
    int codigo = 0; // below 0 for a unit this import adds
    QString sigla, descricao;
};

// A TB_NCM row.
struct NcmRe {
    int codigo = 0;
    QString ncm, destaque, descricao, naladi;
    QVariant unidadeMedida;
};

// A TB_NCM_DESTAQUE row.
struct DestaqueRe {
    int codigo = 0;
    QString ncm, destaque, descricao;
};

struct NaladiRe {
    int codigo = 0;
    QString naladi, descricao;
};

struct FabricanteRe {
    int codigo = 0; // CODIGO_FABRICANTE
    QString cnpj;
};

struct CadastrosImportacaoRe {
    QVector<UnidadeRe> unidades;  // in CODIGO order
    QVector<NcmRe> ncms;          // in CODIGO order
    QVector<DestaqueRe> destaques; // in CODIGO order
    QVector<NaladiRe> naladis;    // in CODIGO order
    QVector<FabricanteRe> fabricantes;
    QHash<QString, int> exportadores; // EXPORTADOR: CNPJ -> CODIGO_EXPORTADOR
    // CFOP codes of the CFOP table, and its enquadramento rows in
    // COD_CFOP_ENQUADRAMENTO order: (EXPORTADOR, CFOP, ENQUADRAMENTO).
    QSet<QString> cfops;
    struct EnquadramentoCfop {
        int exportador = 0;
        QString cfop, enquadramento;
    };
    QVector<EnquadramentoCfop> enquadramentosCfop;
};

// ------------------------------------------------------------- the cover

struct RetratoCapaRe {
    Linha capa;          // the current cover
    QVector<Linha> itens; // its items, in COD_ITEM order
};

// ------------------------------------------------------------- the plan

struct ItemImportado {
    // The COD_ITEM of an item of the cover the row adds to; nothing for a
    // new item.
    std::optional<int> codItem;
    Linha colunas; // the columns to write (every one the import set)
};

struct PlanoImportacaoRe {
    // New units: CODIGO holds -1, -2, ... and so does every item's
    // ME_COMERCIALIZACAO that refers to one, until they are written.
    QVector<UnidadeRe> unidades;
    // TB_NCM rows given a NALADI (CODIGO -> NALADI).
    QHash<int, QString> naladiDoNcm;
    Linha capa; // cover columns to change
    QVector<ItemImportado> itens;
    // Every question, message and input box, as "título|texto".
    QStringList perguntas;
    // The user stopped it (the progress window's "Cancelar", a cancelled
    // box, a rate refused): nothing is written.
    bool cancelado = false;
    // A row that could not be read: the rows before it are written, then
    // this is shown (it names the file line).
    QString erro;
    int linhaErro = 0;

    bool vazio() const { return unidades.isEmpty() && naladiDoNcm.isEmpty() && capa.isEmpty() && itens.isEmpty(); }
};

// The window's pieces the imports use.
struct AmbienteImportacaoRe {
    Prompts &prompts;
    // The search dialog; the chosen row's result as text, empty for none.
    Pesquisador pesquisar;
    // "Cadastro de Fabricante" opened for a CNPJ; afterwards the register's
    // rows with that CNPJ as they are then. Empty: nothing is opened.
    std::function<QVector<FabricanteRe>(const QString &cnpj)> cadastrarFabricante;
};

// ------------------------------------------------------------- product

// "Importar &Produto": the PRODUTOS row chosen (by column name) becomes a
// new item. `produto` as read by its COD_PRODUTOS.
ItemImportado itemDoProduto(const Linha &produto, const CadastrosImportacaoRe &cadastros);

// ------------------------------------------------------------- CSV

inline constexpr int kCelulasCsvRe = 24;

struct LinhaCsvRe {
    int numero = 0; // the file line where the row starts
    QStringList celulas; // exactly kCelulasCsvRe
};

// The file's rows: Windows-1252 unless a byte-order mark says otherwise;
// cells split at ";" with double quotes honoured; line 1 is the header.
QVector<LinhaCsvRe> lerCsvRe(const QByteArray &conteudo);

struct OpcoesCsvRe {
    bool limitar = false;  // "Deseja limitar a descrição em 130 caracteres?"
    bool agrupar = false;  // "Deseja agrupar os itens com a mesma descrição?"
    bool prefixar = false; // "Deseja copiar o código do produto para a descrição?"
};

// The confirmation shown before the file is chosen.
QString textoConfirmacaoCsvRe();

// The rows after the questions of the confirmation and the three options.
PlanoImportacaoRe planejarCsvRe(const QVector<LinhaCsvRe> &linhas, const OpcoesCsvRe &opcoes,
                                const RetratoCapaRe &retrato, CadastrosImportacaoRe cadastros,
                                AmbienteImportacaoRe &ambiente);

// ------------------------------------------------------------- NF-e

// The invoice's goods, from the rate to the last item (every question of
// the import after the file dialog).
PlanoImportacaoRe planejarNFeRe(const fiscal::NFe &nfe, const RetratoCapaRe &retrato, CadastrosImportacaoRe cadastros,
                                AmbienteImportacaoRe &ambiente);

// Text cleaning of the imports.
QString semAspas(QString texto);    // straight and typographic double quotes out
QString semPontos(QString texto);   // every "." out
QString aparado(const QString &texto); // blanks and control characters out at both ends

// A CNPJ as the imports accept one: 14 characters, digits or capital
// letters (the alphanumeric CNPJ).
bool cnpjValido(const QString &texto);

} // namespace vestra::re
