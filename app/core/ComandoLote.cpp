/*
 * Runs the steps every command-line lot export shares and maps each outcome to an exit code. The
 * order is: connection and schema update, login, process lookup, the caller's preparar, folder
 * check, lot number, file write via montar, then marcar. A lot number is taken only after preparar
 * succeeds and the folder is writable, so a rejected process consumes none. Database errors and
 * other exceptions both end in kComandoLoteFalha, with a message on erros.
 */
#include "app/core/ComandoLote.h"

#include "app/core/Ambiente.h"
#include "app/core/Login.h"
#include "app/core/NumeroLote.h"
#include "app/core/Shell.h"
#include "platform/db/Database.h"
#include "platform/db/MensagemErro.h"
#include "platform/io/Arquivo.h"
#include "schema/Migracoes.h"

#include <QFileInfo>

namespace vestra {

int executarComandoLote(const QString &database, const QString &referencia, const QString &arquivo,
                        const QString &usuario, const QString &senha, QTextStream &erros,
                        const PassosComandoLote &passos)
{
    // The destination's folder, checked only after the process has been prepared.
    const QFileInfo pasta(QFileInfo(arquivo).absolutePath());
    try {
        const db::ConnectionParams params = parametrosConexao(database);
        // The schema update runs before the login; its warning, if any, is printed but does not
        // stop the command.
        const QString aviso = schema::atualizarBanco(params).aviso();
        if (!aviso.isEmpty())
            erros << aviso << Qt::endl;
        db::Connection c;
        c.open(params);
        if (!autenticar(c, usuario, senha)) {
            erros << QStringLiteral("Acesso não autorizado. Verifique o usuário e/ou senha !!") << Qt::endl;
            return kComandoLoteAcessoNegado;
        }
        // The reference in any case; the very case typed goes first.
        const QVariant cod = c.queryValue(QStringLiteral("select first 1 COD_PROCESSO from PROCESSO where "
                                                         "upper(REFERENCIA) = upper(?) order by case when REFERENCIA = ? "
                                                         "then 0 else 1 end, COD_PROCESSO"),
                                          {referencia.trimmed(), referencia.trimmed()});
        // No matching row gives an invalid QVariant and a NULL code gives a null one; both count
        // as not found.
        if (cod.isNull() || !cod.isValid()) {
            erros << QStringLiteral("Processo não encontrado: %1").arg(referencia) << Qt::endl;
            return kComandoLoteReferenciaDesconhecida;
        }
        if (!passos.preparar(c, cod.toInt(), erros))
            return kComandoLoteComProblemas;
        if (!pasta.isDir() || !pasta.isWritable()) {
            erros << QStringLiteral("Não foi possível gravar %1: a pasta %2 não existe ou não aceita gravação.")
                         .arg(arquivo, pasta.filePath())
                  << Qt::endl;
            return kComandoLoteFalha;
        }
        // Taken only here, so every earlier failure leaves LOTE_ID untouched.
        const qint64 lote = tomarNumeroLote(c);
        if (const auto falha = io::gravarArquivo(arquivo, passos.montar(lote))) {
            erros << QStringLiteral("Não foi possível gravar %1 (detalhes: %2).").arg(arquivo, falha->motivo) << Qt::endl;
            return kComandoLoteFalha;
        }
        // If marcar throws, the handlers below return kComandoLoteFalha even though the file is
        // already written.
        passos.marcar(c, lote);
    } catch (const db::DbError &e) {
        // Double line breaks in the database message become spaces, so the report reads as a
        // single paragraph.
        erros << QStringLiteral("Não foi possível abrir ou ler o banco de dados %1. %2")
                     .arg(database, aplicarPontoFinal(db::textoParaUsuario(e).replace(QStringLiteral("\n\n"), QStringLiteral(" "))))
              << Qt::endl;
        return kComandoLoteFalha;
    } catch (const std::exception &e) {
        erros << QStringLiteral("Não foi possível gerar o lote do banco de dados %1. %2").arg(database, textoRelatorioErro(e))
              << Qt::endl;
        return kComandoLoteFalha;
    }
    return kComandoLoteGerado;
}

} // namespace vestra
