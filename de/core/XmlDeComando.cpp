#include "de/core/XmlDeComando.h"

#include "app/core/Ambiente.h"
#include "app/core/Login.h"
#include "app/core/Shell.h"
#include "de/core/LoteDe.h"
#include "platform/db/Database.h"
#include "platform/db/MensagemErro.h"
#include "platform/io/Arquivo.h"
#include "schema/Migracoes.h"

#include <QFileInfo>

namespace vestra::de {

int gerarXmlDeComando(const QString &database, const QString &referencia, const QString &arquivo,
                      const QString &usuario, const QString &senha, QTextStream &erros)
{
    const QFileInfo pasta(QFileInfo(arquivo).absolutePath());
    try {
        const db::ConnectionParams params = parametrosConexao(database);
        const QString aviso = schema::atualizarBanco(params).aviso();
        if (!aviso.isEmpty())
            erros << aviso << Qt::endl;
        db::Connection c;
        c.open(params);
        if (!autenticar(c, usuario, senha)) {
            erros << QStringLiteral("Acesso não autorizado. Verifique o usuário e/ou senha !!") << Qt::endl;
            return kAcessoNegadoDe;
        }
        // The reference in any case; the very case typed goes first.
        const QVariant cod = c.queryValue(QStringLiteral("select first 1 COD_PROCESSO from PROCESSO where "
                                                         "upper(REFERENCIA) = upper(?) order by case when REFERENCIA = ? "
                                                         "then 0 else 1 end, COD_PROCESSO"),
                                          {referencia.trimmed(), referencia.trimmed()});
        if (cod.isNull() || !cod.isValid()) {
            erros << QStringLiteral("Processo não encontrado: %1").arg(referencia) << Qt::endl;
            return kReferenciaDesconhecidaDe;
        }
        const std::optional<RetratoDe> r = lerRetratoDe(c, cod.toInt());
        if (!r) {
            erros << QStringLiteral("O processo não tem DE cadastrada.") << Qt::endl;
            return kLoteDeComProblemas;
        }
        const QStringList problemas = validarLoteDe(*r);
        if (!problemas.isEmpty()) {
            erros << kXmlNaoGerado << Qt::endl;
            for (const QString &p : problemas)
                erros << p << Qt::endl;
            return kLoteDeComProblemas;
        }
        if (!pasta.isDir() || !pasta.isWritable()) {
            erros << QStringLiteral("Não foi possível gravar %1: a pasta %2 não existe ou não aceita gravação.")
                         .arg(arquivo, pasta.filePath())
                  << Qt::endl;
            return kFalhaLoteDe;
        }
        const qint64 lote = tomarNumeroLote(c);
        const QByteArray documento = montarLoteDe(*r, lote);
        if (const auto falha = io::gravarArquivo(arquivo, documento)) {
            erros << QStringLiteral("Não foi possível gravar %1 (detalhes: %2).").arg(arquivo, falha->motivo) << Qt::endl;
            return kFalhaLoteDe;
        }
        c.executeDirect(QStringLiteral("update PROCESSO_DDE set NUM_LOTE_INTERNO = ? where COD_PROCESSO = ? and COD_DDE = ?"),
                        {QString::number(lote), r->codProcesso, r->codDde});
    } catch (const db::DbError &e) {
        erros << QStringLiteral("Não foi possível abrir ou ler o banco de dados %1. %2")
                     .arg(database, aplicarPontoFinal(db::textoParaUsuario(e).replace(QStringLiteral("\n\n"), QStringLiteral(" "))))
              << Qt::endl;
        return kFalhaLoteDe;
    } catch (const std::exception &e) {
        erros << QStringLiteral("Não foi possível gerar o lote do banco de dados %1. %2").arg(database, textoRelatorioErro(e))
              << Qt::endl;
        return kFalhaLoteDe;
    }
    return kLoteDeGerado;
}

} // namespace vestra::de
