/*
 * Runs one report from the command line with no window. gerarRelatorioComando resolves the report
 * name through definicaoDoRelatorio, brings the database up to date, checks the login on a
 * short-lived connection, then opens a TDM on the same parameters and finds the process by
 * reference. It reuses the interactive report functions by handing them a ServicosRelatorio whose
 * prompts write to the error stream and whose display step keeps the document's PDF instead of
 * showing it. When a PDF was made it is written to the output file, and each way out returns one
 * SaidaRelatorio code.
 */
#include "processes/core/RelatorioComando.h"

#include "app/core/Ambiente.h"
#include "app/core/Login.h"
#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "platform/db/CachedView.h"
#include "platform/db/MensagemErro.h"
#include "platform/io/Arquivo.h"
#include "platform/prompts/Prompts.h"
#include "processes/core/Relatorios.h"
#include "schema/Migracoes.h"

#include <QFileInfo>

#include <optional>

namespace vestra {

namespace {

// A batch has nobody to answer: messages go to standard error, and
// nothing else is ever asked.
class PromptsLote : public Prompts {
public:
    explicit PromptsLote(QTextStream &erros) : m_erros(erros) {}
    QStringList mensagens;
    // Every message is both kept in mensagens and written to the stream, and is answered OK
    // whatever buttons were offered, so a report function that asks a question always gets the OK
    // answer.
    Botao mensagem(Icone, const QString &, const QString &texto, Botoes, Botao) override
    {
        mensagens << texto;
        m_erros << texto << Qt::endl;
        return BotaoOk;
    }
    // No input, file or folder can be chosen: entrada gives no value and the three file dialogs
    // give an empty path.
    std::optional<QString> entrada(const QString &, const QString &, const QString &, bool) override
    {
        return std::nullopt;
    }
    QString abrirArquivo(const QString &, const QString &, const QString &) override { return {}; }
    QString salvarArquivo(const QString &, const QString &, const QString &) override { return {}; }
    QString escolherPasta(const QString &, const QString &) override { return {}; }
    // Progress does nothing and never reports a cancel, so a long fill runs to its end.
    std::unique_ptr<Progresso> progresso(const QString &, int, int) override
    {
        struct Nada : Progresso {
            void definirMaximo(int) override {}
            void definirTexto(const QString &) override {}
            void avancar() override {}
            bool cancelado() const override { return false; }
            void fechar() override {}
        };
        return std::make_unique<Nada>();
    }

private:
    QTextStream &m_erros;
};

} // namespace

// Strips one leading "rpt" and one trailing ".mustache", in any case, then matches the rest
// against the shipped definitions' base names. For example, "rptCapa.mustache" becomes "Capa",
// which equals the base name of "capa.mustache" ignoring case, so "capa.mustache" is returned.
QString definicaoDoRelatorio(const QString &nome)
{
    QString n = nome.trimmed();
    if (n.startsWith(QLatin1String("rpt"), Qt::CaseInsensitive))
        n = n.mid(3);
    if (n.endsWith(QLatin1String(".mustache"), Qt::CaseInsensitive))
        n.chop(9);
    for (const QString &d : definicoesDoPrograma())
        if (QFileInfo(d).completeBaseName().compare(n, Qt::CaseInsensitive) == 0)
            return d;
    return {};
}

int gerarRelatorioComando(const QString &database, const QString &pastaPrograma, const QString &nome,
                          const QString &referencia, const QString &arquivo, const QString &usuario,
                          const QString &senha, const Clock &relogio, QTextStream &erros)
{
    // An unknown name is reported before the database is touched, and it shares exit code 2 with
    // an unknown reference.
    const QString definicao = definicaoDoRelatorio(nome);
    if (definicao.isEmpty()) {
        erros << QStringLiteral("Relatório desconhecido: %1 (capa, ConferenciaRE, ConferenciaDE, ConferenciaDUE ou "
                                "Numerario)")
                     .arg(nome)
              << Qt::endl;
        return kRelatorioReferenciaDesconhecida;
    }
    try {
        const db::ConnectionParams params = parametrosConexao(database);
        // The schema update runs before the login. Its warning, when there is one, is only printed
        // and the report goes on.
        const QString aviso = schema::atualizarBanco(params).aviso();
        if (!aviso.isEmpty())
            erros << aviso << Qt::endl;
        {
            db::Connection c;
            c.open(params);
            if (!autenticar(c, usuario, senha)) {
                erros << QStringLiteral("Acesso não autorizado. Verifique o usuário e/ou senha !!") << Qt::endl;
                return kRelatorioAcessoNegado;
            }
        }
        TDM dm(params, relogio);
        dm.abrirVisoesIniciais();
        // Shipped definitions missing from the program folder are copied there before any report
        // reads them.
        instalarDefinicoes(pastaPrograma);
        // The reference in any case; the very case typed goes first.
        const QVariant achada = dm.conexao().queryValue(
            QStringLiteral("select first 1 REFERENCIA from PROCESSO where upper(REFERENCIA) = upper(?) order by case "
                           "when REFERENCIA = ? then 0 else 1 end, COD_PROCESSO"),
            {referencia.trimmed(), referencia.trimmed()});
        // With rows "ABC1" (code 5) and "abc1" (code 9), typing "abc1" finds "abc1", while typing
        // "Abc1" matches neither exactly and gets the lower code, "ABC1". A null or invalid value
        // is taken as no row, and from here on the stored reference is used, not the typed one.
        if (achada.isNull() || !achada.isValid()) {
            erros << QStringLiteral("Processo não encontrado: %1").arg(referencia) << Qt::endl;
            return kRelatorioReferenciaDesconhecida;
        }
        const QString ref = achada.toString();

        PromptsLote prompts(erros);
        std::optional<QByteArray> pdf;
        // The search always answers empty, as if closed without a choice, and showing a report
        // only stores its PDF in pdf. A report function that returns without showing leaves pdf
        // empty.
        const ServicosRelatorio s{prompts, [](const PedidoPesquisa &) { return QString(); }, pastaPrograma,
                                  [&pdf](const report::Documento &doc) { pdf = doc.pdf(); }};
        if (definicao == kDefinicaoConferenciaRE || definicao == kDefinicaoConferenciaDE
            || definicao == kDefinicaoConferenciaDUE) {
            const Conferencia tipo = definicao == kDefinicaoConferenciaRE   ? Conferencia::RE
                                     : definicao == kDefinicaoConferenciaDE ? Conferencia::DE
                                                                            : Conferencia::DUE;
            imprimirConferencia(dm, s, tipo, ref);
        } else {
            // Cover and cash advance read the process view as it stands, so it is reopened on the
            // stored reference and filtered to that reference before the report is built.
            db::CachedView &p = *dm.cdsProcesso;
            p.close();
            p.clearParams();
            p.setParam(QStringLiteral("NUM_REFERENCIA"), ref);
            p.open();
            p.setFilter(db::Filter::equals(QStringLiteral("REFERENCIA"), ref));
            if (definicao == kDefinicaoCapa) {
                // The cover goes straight to montarRelatorio rather than imprimirCapa, which would
                // ask the search for more processes.
                pdf = montarRelatorio(pastaPrograma, definicao, fontesDados(dm), relogio).pdf();
            } else {
                db::CachedView *numerario = dm.visao(QStringLiteral("cdsProcesso_Numerario"));
                db::CachedView *despesas = dm.visao(QStringLiteral("cdsProcesso_Numerario_Despesa"));
                // A missing view or a process with no cash advance prints a message and leaves pdf
                // empty, so exit code 1 follows.
                if (!numerario || !despesas || !imprimirNumerario(dm, s, *numerario, *despesas))
                    erros << QStringLiteral("Processo não tem numerário.") << Qt::endl;
            }
        }
        // Every path that showed nothing ends here with code 1, including a check report whose
        // process has no rows of that kind.
        if (!pdf)
            return kRelatorioSemDados;
        // The write failure's reason is shown to the user; the write is not retried.
        if (const auto falha = io::gravarArquivo(arquivo, *pdf)) {
            erros << QStringLiteral("Não foi possível gravar %1 (detalhes: %2).").arg(arquivo, falha->motivo)
                  << Qt::endl;
            return kRelatorioFalha;
        }
    } catch (const db::DbError &e) {
        // Database errors name the database, and the user text's double line breaks become spaces
        // so the message stays on one line.
        erros << QStringLiteral("Não foi possível abrir ou ler o banco de dados %1. %2")
                     .arg(database, aplicarPontoFinal(
                                        db::textoParaUsuario(e).replace(QStringLiteral("\n\n"), QStringLiteral(" "))))
              << Qt::endl;
        return kRelatorioFalha;
    } catch (const std::exception &e) {
        // Any other exception ends with code 4, such as the logic_error thrown when a shipped
        // definition is missing from the program's resources.
        erros << QStringLiteral("Não foi possível gerar o relatório. %1").arg(textoRelatorioErro(e)) << Qt::endl;
        return kRelatorioFalha;
    }
    return kRelatorioGerado;
}

} // namespace vestra
