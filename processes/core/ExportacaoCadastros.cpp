/*
 * Exports one of the four party registers to CSV. It picks the register's TDM view and opens it if
 * needed. It builds the content leaving out CLIENTE_ORIGEM, then asks for a path starting in the
 * configured folder with the register's file name. Finally it writes the file and confirms. The
 * content is built before the dialog opens, so a cancelled dialog has still read the whole view.
 */
#include "processes/core/ExportacaoCadastros.h"

#include "app/core/RelatorioCsv.h"
#include "app/core/TDM.h"
#include "platform/db/CachedView.h"
#include "platform/prompts/Prompts.h"

#include <QDir>

#include <stdexcept>

namespace vestra {

namespace {

db::CachedView &visaoDe(TDM &dm, CadastroCsv cadastro)
{
    // Fabricante falls out of the switch to the return below it, as does any other value.
    switch (cadastro) {
    case CadastroCsv::Cliente:
        return *dm.cdsClientes;
    case CadastroCsv::Importador:
        return *dm.cdsImportador;
    case CadastroCsv::Exportador:
        return *dm.cdsExportador;
    case CadastroCsv::Fabricante:
        break;
    }
    return *dm.cdsFabricante;
}

QString pastaSalvar(TDM &dm)
{
    db::CachedView &c = *dm.cdsConfiguracao;
    if (!c.isOpen())
        c.open();
    // An empty configuration view gives an empty folder.
    return c.isEmpty() ? QString() : c.text(QStringLiteral("PATH_XML_SAVE"));
}

} // namespace

QString nomeArquivoCadastro(CadastroCsv cadastro)
{
    switch (cadastro) {
    case CadastroCsv::Cliente:
        return QStringLiteral("CSV-CLIENTE.csv");
    case CadastroCsv::Importador:
        return QStringLiteral("CSV-IMPORTADOR.csv");
    case CadastroCsv::Exportador:
        return QStringLiteral("CSV-EXPORTADOR.csv");
    case CadastroCsv::Fabricante:
        break;
    }
    return QStringLiteral("CSV-FABRICANTE.csv");
}

std::optional<QString> exportarCsvCadastro(TDM &dm, Prompts &prompts, CadastroCsv cadastro)
{
    db::CachedView &visao = visaoDe(dm, cadastro);
    if (!visao.isOpen())
        visao.open();
    // Which client a party was copied from is the program's own note, not
    // part of the register's list.
    const QByteArray conteudo = conteudoCsvVisao(visao, {QStringLiteral("CLIENTE_ORIGEM")});
    const QString escolhido = prompts.salvarArquivo(QStringLiteral("Salvar arquivo CSV"),
                                                    QDir(pastaSalvar(dm)).filePath(nomeArquivoCadastro(cadastro)),
                                                    QStringLiteral("Arquivo CSV (*.csv)"));
    // Cancelled: nothing is written and no message is shown.
    if (escolhido.isEmpty())
        return std::nullopt;
    const QString caminho = comExtensaoCsv(escolhido);
    // gravarCsv returns a reason only on failure. That reason is thrown together with the path,
    // and the success message is skipped.
    if (const auto erro = gravarCsv(caminho, conteudo))
        throw std::runtime_error(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(caminho, *erro).toStdString());
    prompts.mensagem(Icone::Informacao, QStringLiteral("Salvando arquivo"), QStringLiteral("Arquivo salvo com sucesso!"));
    return caminho;
}

} // namespace vestra
