/*
 * Reads one process's first DU-E from the database and writes its XML document to a file, turning
 * each outcome into one of the SaidaXmlDue exit codes. The database is migrated, opened and the
 * user authenticated before anything is read. Any database or other exception while reading ends
 * with kFalhaXmlDue. An unknown reference, a missing DU-E and a document with problems each stop
 * before the target folder is checked. The file is written only once the document has no problems
 * and the folder exists and is writable.
 */
#include "due/core/XmlDueComando.h"

#include "app/core/Ambiente.h"
#include "app/core/Login.h"
#include "app/core/Shell.h"
#include "due/core/LeituraDue.h"
#include "platform/db/MensagemErro.h"
#include "schema/Migracoes.h"

#include <QFileInfo>

namespace vestra::due {

int gerarXmlDueComando(const QString &database, const QString &referencia, const QString &arquivo,
                       const QString &usuario, const QString &senha, QTextStream &erros)
{
    RetratoDoProcesso lido;
    try {
        const db::ConnectionParams params = parametrosConexao(database);
        // The migration's warning is reported, but it does not stop the run.
        const QString aviso = schema::atualizarBanco(params).aviso();
        if (!aviso.isEmpty())
            erros << aviso << Qt::endl;
        db::Connection c;
        c.open(params);
        // A failed login returns before the DU-E is read, so nothing of the process reaches the
        // output.
        if (!autenticar(c, usuario, senha)) {
            erros << QStringLiteral("Acesso não autorizado. Verifique o usuário e/ou senha !!") << Qt::endl;
            return kAcessoNegado;
        }
        lido = lerRetratoDue(c, referencia);
    } catch (const db::DbError &e) {
        // The engine's words follow the Portuguese sentence as details.
        erros << QStringLiteral("Não foi possível abrir ou ler o banco de dados %1. %2")
                     .arg(database, aplicarPontoFinal(db::textoParaUsuario(e).replace(QStringLiteral("\n\n"), QStringLiteral(" "))))
              << Qt::endl;
        return kFalhaXmlDue;
    } catch (const std::exception &e) {
        erros << QStringLiteral("Não foi possível ler a DU-E do banco de dados %1. %2")
                     .arg(database, textoRelatorioErro(e))
              << Qt::endl;
        return kFalhaXmlDue;
    }
    // An unknown reference and a process with no DU-E are told apart: only the first gives
    // kReferenciaDesconhecida.
    if (!lido.processoEncontrado) {
        erros << QStringLiteral("Processo não encontrado: %1").arg(referencia) << Qt::endl;
        return kReferenciaDesconhecida;
    }
    // The message panel's lines, one per line.
    if (!lido.due) {
        erros << kAvisoFaltando << Qt::endl << kSemDue << Qt::endl;
        return kXmlComProblemas;
    }
    const XmlDue xml = montarXmlDue(*lido.due);
    if (!xml.ok()) {
        for (const QString &linha : linhasPainel(xml.problemas))
            erros << linha << Qt::endl;
        return kXmlComProblemas;
    }
    // The folder is checked here so the message can name the missing or read-only folder.
    const QFileInfo pasta(QFileInfo(arquivo).absolutePath());
    if (!pasta.isDir()) {
        erros << QStringLiteral("Não foi possível gravar %1: a pasta %2 não existe.").arg(arquivo, pasta.filePath())
              << Qt::endl;
        return kFalhaXmlDue;
    }
    if (!pasta.isWritable()) {
        erros << QStringLiteral("Não foi possível gravar %1: sem permissão de gravação na pasta %2.")
                     .arg(arquivo, pasta.filePath())
              << Qt::endl;
        return kFalhaXmlDue;
    }
    // gravarXmlDue returns nullopt on success and the reason otherwise.
    if (const auto erro = gravarXmlDue(arquivo, xml.documento)) {
        erros << QStringLiteral("Não foi possível gravar %1 (detalhes: %2).").arg(arquivo, *erro) << Qt::endl;
        return kFalhaXmlDue;
    }
    return kXmlGerado;
}

} // namespace vestra::due
