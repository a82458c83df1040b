/*
 * Turns values and views into the CSV text used by period reports and register exports, then asks
 * for a path and writes the file. textoCsv gives a value's text. valorCsv always quotes it;
 * campoCsv quotes it only when a character would break the line. conteudoCsvVisao, conteudoCsv and
 * linhasCsv assemble lines ending in CR LF and convert them to Windows-1252. salvarCsv and
 * salvarCsvPeriodo run the save dialog and hand the bytes to gravarCsv.
 */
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

QString textoCsv(const QVariant &v)
{
    // Invalid and null values both give empty text, so a missing date or number becomes an empty
    // field.
    if (!v.isValid() || v.isNull())
        return {};
    // The custom db::Timestamp type is tested before the switch on typeId. A time of 0 means
    // midnight, so only the date is written.
    if (v.metaType() == QMetaType::fromType<db::Timestamp>()) {
        const db::Timestamp t = v.value<db::Timestamp>();
        return t.time == 0 ? t.date.toString(QStringLiteral("dd/MM/yyyy")) : t.toString();
    }
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A midnight value writes only dd/MM/yyyy. Any other time adds HH:mm:ss after a space.
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("dd/MM/yyyy"))
                                        : dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // Float is widened to double. It is written with the decimal comma, so 1.5 becomes "1,5".
        return io::comoTexto(v.toDouble(), io::Separador::Virgula);
    default:
        return v.toString();
    }
}

namespace {

QString entreAspas(QString t)
{
    // Inner quotes are doubled before wrapping, so a"b becomes "a""b".
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

} // namespace

QString valorCsv(const QVariant &valor)
{
    return entreAspas(textoCsv(valor));
}

QString campoCsv(const QVariant &valor)
{
    QString t = textoCsv(valor);
    // The first ";", quote, CR or LF found makes the whole field quoted. For example, x;y becomes
    // "x;y", while plain text is returned bare.
    for (const QChar c : std::as_const(t))
        if (c == QLatin1Char(';') || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return entreAspas(std::move(t));
    return t;
}

QByteArray conteudoCsvVisao(db::CachedView &visao, const QStringList &semColunas)
{
    if (!visao.isOpen() || visao.isEmpty())
        return {};
    QList<int> colunas;
    QString texto;
    for (int i = 0; i < visao.fieldCount(); ++i) {
        // Columns that are not stored, and those named in semColunas, are skipped. colunas keeps
        // the chosen indexes so the data lines match the header.
        if (!visao.fields()[i].isStored() || semColunas.contains(visao.fields()[i].name))
            continue;
        colunas << i;
        texto += visao.fields()[i].name;
        // Every header name, like every value, is followed by ";", so each line ends with a
        // separator before CR LF.
        texto += QLatin1Char(';');
    }
    texto += QLatin1String("\r\n");
    // Read by position, so the view's current row (and its details) stay.
    for (int linha = 0; linha < visao.recordCount(); ++linha) {
        for (const int c : std::as_const(colunas)) {
            texto += campoCsv(visao.value(linha, c));
            texto += QLatin1Char(';');
        }
        texto += QLatin1String("\r\n");
    }
    // The Windows-1252 conversion happens once, on the whole text.
    return io::paraWindows1252(texto);
}

MesPeriodo mesAnterior(const QDate &hoje)
{
    // primeiro is the first day of hoje's month. One month back gives the start, and one day back
    // gives the last day of the previous month. A January date therefore yields December of the
    // year before.
    const QDate primeiro(hoje.year(), hoje.month(), 1);
    return {primeiro.addMonths(-1), primeiro.addDays(-1)};
}

QByteArray linhasCsv(const QStringList &linhas)
{
    QString texto;
    qsizetype tamanho = 0;
    for (const QString &l : linhas)
        tamanho += l.size() + 2;
    texto.reserve(tamanho);
    for (const QString &l : linhas) {
        texto += l;
        texto += QLatin1String("\r\n");
    }
    return io::paraWindows1252(texto);
}

QByteArray conteudoCsv(const QString &cabecalho, const QStringList &linhas)
{
    QStringList todas;
    todas.reserve(linhas.size() + 1);
    // The header becomes the first line, followed by the data lines in their given order.
    todas << cabecalho;
    todas += linhas;
    return linhasCsv(todas);
}

QString nomeArquivoPeriodo(const QDate &hoje)
{
    // The date is written as ddMMyyyy with no separators.
    return QStringLiteral("CSV-") + hoje.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".csv");
}

QString comExtensaoCsv(const QString &escolhido)
{
    // The test is case-sensitive, so "a.CSV" becomes "a.CSV.csv".
    return escolhido.endsWith(QLatin1String(".csv")) ? escolhido : escolhido + QStringLiteral(".csv");
}

std::optional<QString> gravarCsv(const QString &caminho, const QByteArray &conteudo)
{
    // Only the failure's reason text is passed back; success returns nothing.
    if (const auto falha = io::gravarArquivo(caminho, conteudo))
        return falha->motivo;
    return std::nullopt;
}

std::optional<QString> salvarCsvPeriodo(Prompts &prompts, const Clock &relogio, const QString &pastaInicial,
                                        const QByteArray &conteudo)
{
    // The proposed name comes from relogio.today(), not from the system date directly.
    return salvarCsv(prompts, pastaInicial, nomeArquivoPeriodo(relogio.today()), conteudo);
}

std::optional<QString> salvarCsv(Prompts &prompts, const QString &pastaInicial, const QString &nome,
                                 const QByteArray &conteudo)
{
    QString pasta = pastaInicial;
    // A "/" is added so folder and name join. An empty folder stays empty, and the dialog then
    // proposes the bare name.
    if (!pasta.isEmpty() && !pasta.endsWith(QLatin1Char('/')))
        pasta += QLatin1Char('/');
    const QString escolhido = prompts.salvarArquivo(QStringLiteral("Salvar arquivo CSV"), pasta + nome,
                                                    QStringLiteral("Arquivo CSV (*.csv)"));
    // An empty choice is the cancelled dialog: nothing is written and nothing is returned.
    if (escolhido.isEmpty())
        return std::nullopt;
    const QString caminho = comExtensaoCsv(escolhido);
    // A write failure becomes an exception here, unlike gravarCsv, which returns the reason.
    if (const auto erro = gravarCsv(caminho, conteudo))
        throw std::runtime_error(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(caminho, *erro).toStdString());
    return caminho;
}

} // namespace vestra
