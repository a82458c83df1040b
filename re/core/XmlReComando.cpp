#include "re/core/XmlReComando.h"

#include "app/core/Ambiente.h"
#include "app/core/Login.h"
#include "app/core/Shell.h"
#include "platform/db/MensagemErro.h"
#include "platform/io/Arquivo.h"
#include "re/core/GeracaoLoteRe.h"
#include "re/core/LoteRe.h"
#include "schema/Migracoes.h"

#include <QFileInfo>

namespace vestra::re {

int gerarXmlReComando(const QString &database, const QString &referencia, const QString &arquivo,
                      const QString &usuario, const QString &senha, bool alteracao, QTextStream &erros)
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
            return kAcessoNegadoRe;
        }
        // The reference in any case; the very case typed goes first.
        const QVariant cod = c.queryValue(QStringLiteral("select first 1 COD_PROCESSO from PROCESSO where "
                                                         "upper(REFERENCIA) = upper(?) order by case when REFERENCIA = ? "
                                                         "then 0 else 1 end, COD_PROCESSO"),
                                          {referencia.trimmed(), referencia.trimmed()});
        if (cod.isNull() || !cod.isValid()) {
            erros << QStringLiteral("Processo não encontrado: %1").arg(referencia) << Qt::endl;
            return kReferenciaDesconhecidaRe;
        }
        const std::optional<RetratoLote> r = lerRetratoLote(c, cod.toInt());
        if (!r) {
            erros << QStringLiteral("Não existe nenhuma capa de RE preenchida!") << Qt::endl;
            return kLoteComProblemas;
        }
        QVector<Linha> adicoes;
        for (const AdicaoLote &a : r->adicoes)
            adicoes << a.linha;
        if (!totaisConferem(r->capa, adicoes)) {
            erros << kDivergencia << Qt::endl;
            return kLoteComProblemas;
        }
        if (!pasta.isDir() || !pasta.isWritable()) {
            erros << QStringLiteral("Não foi possível gravar %1: a pasta %2 não existe ou não aceita gravação.")
                         .arg(arquivo, pasta.filePath())
                  << Qt::endl;
            return kFalhaLoteRe;
        }
        const TipoArquivoLote tipo = alteracao && podeSerAlteracao(r->capa.value(QStringLiteral("NUM_RE")).toString())
                                         ? TipoArquivoLote::Alteracao
                                         : TipoArquivoLote::Inclusao;
        const qint64 lote = tomarNumeroLote(c);
        const QByteArray documento = montarLoteRe(*r, tipo, lote, lerEnderecosRe());
        if (const auto falha = io::gravarArquivo(arquivo, documento)) {
            erros << QStringLiteral("Não foi possível gravar %1 (detalhes: %2).").arg(arquivo, falha->motivo) << Qt::endl;
            return kFalhaLoteRe;
        }
        c.executeDirect(QStringLiteral("update PROCESSO_CAPA set NUM_LOTE_INTERNO = ? where COD_PROCESSO = ? and COD_CAPA = ?"),
                        {QString::number(lote), r->codProcesso, r->codCapa});
    } catch (const db::DbError &e) {
        erros << QStringLiteral("Não foi possível abrir ou ler o banco de dados %1. %2")
                     .arg(database, aplicarPontoFinal(db::textoParaUsuario(e).replace(QStringLiteral("\n\n"), QStringLiteral(" "))))
              << Qt::endl;
        return kFalhaLoteRe;
    } catch (const std::exception &e) {
        erros << QStringLiteral("Não foi possível gerar o lote do banco de dados %1. %2").arg(database, textoRelatorioErro(e))
              << Qt::endl;
        return kFalhaLoteRe;
    }
    return kLoteGerado;
}

} // namespace vestra::re
