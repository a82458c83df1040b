#pragma once

// The NF-e commands of the DU-E window, below the window: each reads what it
// needs from the data module (the DU-E loaded in cdsProcesso_DUE and the
// registers), plans with the user's answers (ImportacaoNFe.h) and writes the
// plan through the DU-E views in one batch. The window gathers the files or
// the key, then calls one of these.

#include "due/core/ImportacaoNFe.h"

#include <QStringList>

#include <functional>

namespace vestra {
class TDM;
}

namespace vestra::due {

// The file dialog of the XML commands.
inline const QString kTituloAbrirXml = QStringLiteral("Abrir arquivo XML");
inline const QString kFiltroXml = QStringLiteral("Arquivo XML (*.xml);;Todos os Arquivos (*)");

struct ContextoNFe {
    TDM &dm;
    Prompts &prompts;
    Sorteio sorteio;                 // empty: the system's generator
    EscolhaAtributo escolherAtributo; // the search dialog over tb_ncm_atributo
    // Called after the import wrote an exporter or importer it registered,
    // with its code: the window opens "Cadastro de Exportador" / "Cadastro
    // de Importador" on it for completion.
    std::function<void(int codigo)> completarExportador;
    std::function<void(int codigo)> completarImportador;
};

struct ResultadoNFe {
    PlanoNFe plano;
    bool gravado = false; // the plan reached the database
    // A file that could not be read (every fault, each naming its file), or
    // why nothing was done; already shown to the user.
    QString erro;
    QVector<int> exportadoresNovos, importadoresNovos, unidadesNovas; // codes written
};

// The Portal Único's NF-e query: the JSON answer for a 44-digit key, empty
// when the query failed.
using ConsultaNFe = std::function<QByteArray(const QString &chave)>;

// "Importar &XML NFe": the files chosen in the dialog. Every file is read
// before anything is asked; a bad one is reported and nothing changes.
ResultadoNFe importarXmlNFe(ContextoNFe &ctx, const QStringList &arquivos);
// "Importar Chave NFe": the key as typed in "Chave NFe: ".
ResultadoNFe importarChaveNFe(ContextoNFe &ctx, const QString &chaveDigitada, const ConsultaNFe &consulta);
// "Incluir NF Formulário" (item options).
ResultadoNFe incluirNFFormulario(ContextoNFe &ctx);
// "NF Referenciada" / "Importar XML NFe".
ResultadoNFe importarXmlNFeReferenciada(ContextoNFe &ctx, const QStringList &arquivos);
// "NF Referenciada" / "Incluir NF Formulário": on the current item.
ResultadoNFe incluirNFFormularioReferenciada(ContextoNFe &ctx);

// The parts, for tests and for the window's own checks.
RetratoDueNFe retratoDueNFe(TDM &dm); // the DU-E current in cdsProcesso_DUE
CadastrosNFe cadastrosNFe(TDM &dm);
// Reads every file; the faults of the bad ones, one line each, in `erro`.
QVector<NFe> lerArquivosNFe(const QStringList &arquivos, QString &erro);
// Writes the plan: new register rows first (each table written on its
// own), then the DU-E tree in one batch. Placeholders get the codes the
// rows were given. A refused write-back throws and leaves the DU-E's rows
// pending with their reasons.
void aplicarPlanoNFe(TDM &dm, PlanoNFe &plano, ResultadoNFe *resultado = nullptr);

} // namespace vestra::due
