#include "app/core/RelatorioCsv.h"

#include "platform/db/CachedView.h"
#include "platform/db/Database.h"
#include "platform/io/Arquivo.h"
#include "platform/io/CodePage.h"
#include "platform/io/Numero.h"
#include "platform/prompts/Prompts.h"

#include <QDateTime>

#include <stdexcept>

namespace vestra {

namespace {

QString textoSimples(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.metaType() == QMetaType::fromType<db::Timestamp>()) {
        const db::Timestamp t = v.value<db::Timestamp>();
        return t.time == 0 ? t.date.toString(QStringLiteral("dd/MM/yyyy")) : t.toString();
    }
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("dd/MM/yyyy"))
                                        : dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return io::comoTexto(v.toDouble(), io::Separador::Virgula);
    default:
        return v.toString();
    }
}

} // namespace

QString valorCsv(const QVariant &valor)
{
    QString t = textoSimples(valor);
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QString valorCsvComoGravado(const QVariant &valor)
{
    QString t = textoSimples(valor);
    if (!t.contains(QLatin1Char(';')) && !t.contains(QLatin1Char('"')) && !t.contains(QLatin1Char('\n'))
        && !t.contains(QLatin1Char('\r')))
        return t;
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QByteArray conteudoCsvVisao(db::CachedView &visao, const QStringList &semColunas)
{
    if (!visao.isOpen() || visao.isEmpty())
        return {};
    QList<int> colunas;
    QString texto;
    for (int i = 0; i < visao.fieldCount(); ++i) {
        if (!visao.fields()[i].isStored() || semColunas.contains(visao.fields()[i].name))
            continue;
        colunas << i;
        texto += visao.fields()[i].name;
        texto += QLatin1Char(';');
    }
    texto += QLatin1String("\r\n");
    // Read by position, so the view's current row (and its details) stay.
    for (int linha = 0; linha < visao.recordCount(); ++linha) {
        for (const int c : std::as_const(colunas)) {
            texto += valorCsvComoGravado(visao.value(linha, c));
            texto += QLatin1Char(';');
        }
        texto += QLatin1String("\r\n");
    }
    return io::paraWindows1252(texto);
}

QByteArray conteudoCsv(const QString &cabecalho, const QStringList &linhas)
{
    QString texto;
    qsizetype tamanho = cabecalho.size() + 2;
    for (const QString &l : linhas)
        tamanho += l.size() + 2;
    texto.reserve(tamanho);
    texto += cabecalho;
    texto += QLatin1String("\r\n");
    for (const QString &l : linhas) {
        texto += l;
        texto += QLatin1String("\r\n");
    }
    return io::paraWindows1252(texto);
}

QString nomeArquivoPeriodo(const QDate &hoje)
{
    return QStringLiteral("CSV-") + hoje.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".csv");
}

QString comExtensaoCsv(const QString &escolhido)
{
    return escolhido.endsWith(QLatin1String(".csv")) ? escolhido : escolhido + QStringLiteral(".csv");
}

std::optional<QString> gravarCsv(const QString &caminho, const QByteArray &conteudo)
{
    if (const auto falha = io::gravarArquivo(caminho, conteudo))
        return falha->motivo;
    return std::nullopt;
}

std::optional<QString> salvarCsvPeriodo(Prompts &prompts, const Clock &relogio, const QString &pastaInicial,
                                        const QByteArray &conteudo)
{
    QString pasta = pastaInicial;
    if (!pasta.isEmpty() && !pasta.endsWith(QLatin1Char('/')))
        pasta += QLatin1Char('/');
    const QString escolhido = prompts.salvarArquivo(QStringLiteral("Salvar arquivo CSV"),
                                                    pasta + nomeArquivoPeriodo(relogio.today()),
                                                    QStringLiteral("Arquivo CSV (*.csv)"));
    if (escolhido.isEmpty())
        return std::nullopt;
    const QString caminho = comExtensaoCsv(escolhido);
    if (const auto erro = gravarCsv(caminho, conteudo))
        throw std::runtime_error(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(caminho, *erro).toStdString());
    return caminho;
}

} // namespace vestra
