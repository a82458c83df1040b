#include "due/core/XmlDueComando.h"

#include "app/core/Ambiente.h"
#include "app/core/Login.h"
#include "app/core/Shell.h"
#include "due/core/LeituraDue.h"
#include "schema/Migracoes.h"

namespace vestra::due {

int gerarXmlDueComando(const QString &database, const QString &referencia, const QString &arquivo,
                       const QString &usuario, const QString &senha, QTextStream &erros)
{
    RetratoDoProcesso lido;
    try {
        db::Connection c;
        c.open(parametrosConexao(database));
        schema::migrar(c);
        if (!autenticar(c, usuario, senha)) {
            erros << QStringLiteral("Acesso não autorizado. Verifique o usuário e/ou senha !!") << Qt::endl;
            return kAcessoNegado;
        }
        lido = lerRetratoDue(c, referencia);
    } catch (const std::exception &e) {
        erros << textoRelatorioErro(e) << Qt::endl;
        return kFalhaXmlDue;
    }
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
    if (const auto erro = gravarXmlDue(arquivo, xml.documento)) {
        erros << QStringLiteral("Não foi possível gravar %1: %2").arg(arquivo, *erro) << Qt::endl;
        return kFalhaXmlDue;
    }
    return kXmlGerado;
}

} // namespace vestra::due
