/*
 * Holds the DU-E's fixed lists, drawback kinds and document kinds, as function-local statics built
 * on first call. It also converts the DU-E number between typed, stored and shown forms, driven by
 * a mask of fourteen character positions.
 */
#include "due/core/ListasDue.h"

namespace vestra::due {

using namespace Qt::StringLiterals;

namespace {

// Positions of the DU-E number's mask that take a character: "9" a digit,
// "l" a letter; the dash between the last two is a literal.
constexpr QLatin1StringView kPosicoesRegDue("99ll9999999999");
// Thirteen stored characters come before the dash: "21BR000123456" then "7".
constexpr int kPosicaoTraco = 13;

// Non-ASCII characters are refused even where Unicode counts them as digits or letters, such as an
// accented letter.
bool cabe(QChar posicao, QChar c)
{
    if (c.unicode() >= 128)
        return false;
    return posicao == u'9' ? c.isDigit() : c.isLetter();
}

} // namespace

const QList<QPair<QString, QString>> &tiposDrawback()
{
    static const QList<QPair<QString, QString>> tipos{
        {u"Suspensão Comum"_s, u"AC"_s},
        {u"Suspensão Genérico"_s, u"DSG"_s},
        {u"Suspensão Intermediário"_s, u"DBSI"_s},
        {u"Suspensão Intermediário Genérico"_s, u"DSIG"_s},
        {u"Suspensão Embarcação Comum"_s, u"DSEC"_s},
        {u"Suspensão Embarcação Genérico"_s, u"DSEG"_s},
        {u"Suspensão Fornecimento no Mercado Interno Comum"_s, u"DSMC"_s},
        {u"Suspensão Fornecimento no Mercado Interno Genérico"_s, u"DSMG"_s},
    };
    return tipos;
}

QString codigoDrawback(const QString &legenda)
{
    // The caption must match exactly, case and blanks included. legendaDrawback, by contrast,
    // trims the code it is given.
    for (const auto &[l, c] : tiposDrawback())
        if (l == legenda)
            return c;
    return {};
}

QString legendaDrawback(const QString &codigo)
{
    const QString procurado = codigo.trimmed();
    for (const auto &[l, c] : tiposDrawback())
        if (c == procurado)
            return l;
    return {};
}

const QStringList &tiposDocumentoExportacao()
{
    static const QStringList tipos{u"RE"_s, u"DSE"_s, u"DE"_s, u"DDE"_s, u"DUE"_s};
    return tipos;
}

const QStringList &tiposDocumentoImportacao()
{
    static const QStringList tipos{u"DI"_s, u"DSI"_s, u"DSIF"_s, u"EDBV"_s};
    return tipos;
}

// A character that does not fit the next position is skipped without using that position. Input
// beyond fourteen accepted characters is dropped. For example, "21br-000123456-7x" gives
// "21BR0001234567": the dashes fit no digit position, and "x" comes after the last position.
QString regDueGravado(const QString &digitado)
{
    QString gravado;
    qsizetype p = 0;
    for (QChar c : digitado) {
        if (p >= kPosicoesRegDue.size())
            break;
        if (!cabe(kPosicoesRegDue[p], c))
            continue;
        gravado += c.toUpper();
        ++p;
    }
    return gravado;
}

QString regDueExibido(const QString &gravado)
{
    // A partial or overlong number, such as "21BR00", is shown exactly as stored.
    if (gravado.size() != kPosicoesRegDue.size())
        return gravado;
    return gravado.left(kPosicaoTraco) + u'-' + gravado.mid(kPosicaoTraco);
}

} // namespace vestra::due
