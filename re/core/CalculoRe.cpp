/*
 * Compares an RE cover's totals with the sums over its additions, applies one-item corrections
 * asked through Prompts, and writes additions or items as CSV text. A correction runs from
 * alterarItem through perguntarValor for each value. aplicar then writes the item's columns and
 * moves the same columns of the addition by the same difference. refazerLinhas then recomputes the
 * addition's lone manufacturer and drawback lines from the item rows. All work is on the Linha
 * copies passed in, and no view is read or written here; the CSV path goes csvAdicoes or csvItens,
 * then csv and campoCsv, then arquivoCsv.
 */
#include "re/core/CalculoRe.h"

#include "platform/io/CodePage.h"
#include "platform/io/Numero.h"
#include "platform/prompts/Prompts.h"

#include <cmath>

namespace vestra::re {

using io::R2;
using io::R5;

namespace {

bool vazio(const QVariant &v)
{
    return valorVazio(v);
}

double num(const Linha &l, const QString &c)
{
    return numeroDe(l, c);
}

bool quilograma(const Linha &l, const QString &coluna)
{
    const QVariant v = l.value(coluna);
    // True only when the column holds a non-empty value equal to 10; an empty value is false
    // before any conversion is tried.
    return !vazio(v) && v.toDouble() == 10;
}

double arred(double v, int casas)
{
    return io::arredondar(v, casas);
}

// The user's answer as a number; nothing when cancelled or refused (the
// refusal is said).
std::optional<double> perguntarValor(Prompts &p, const QString &titulo, double atual, int casas)
{
    // The box proposes the current value with `casas` decimals; a nullopt from entrada is a cancel
    // and returns at once, with no message.
    const std::optional<QString> resposta = p.entrada(titulo, titulo, io::formatarNumero(atual, casas, false));
    if (!resposta)
        return std::nullopt;
    const QString recusa = io::recusaNumero(*resposta);
    // A blank answer with no refusal text gets the fixed message, and any other refusal shows
    // recusaNumero's own text; either way the caller sees nullopt, just as for a cancel.
    if (!recusa.isEmpty() || resposta->trimmed().isEmpty()) {
        p.mensagem(Icone::Erro, QStringLiteral("Vestra"),
                   recusa.isEmpty() ? QStringLiteral("\"\" não é um número válido.") : recusa);
        return std::nullopt;
    }
    // Reached only when nothing was refused and the text is not blank, so the parsed value is used
    // without a further check; it is rounded to the box's decimals, e.g. 12,344 at 2 places
    // becomes 12.34.
    return arred(*io::lerNumero(*resposta).valor, casas);
}

struct Mudanca {
    QString coluna;
    double novo;
};

// Sets the item's columns and carries each difference into the addition.
void aplicar(ItemCalculo &c, const QVector<Mudanca> &mudancas, int casas)
{
    for (const Mudanca &m : mudancas) {
        // The difference old − new is taken before the column is overwritten, and the addition
        // loses it, so it gains new − old. Example: item freight 100 set to 120 gives d = −20, so
        // an addition freight of 500 becomes 520. With no addition only the item changes.
        const double d = arred(num(c.item, m.coluna) - m.novo, casas);
        c.item[m.coluna] = m.novo;
        if (c.adicao)
            (*c.adicao)[m.coluna] = arred(num(*c.adicao, m.coluna) - d, casas);
    }
}

// The addition's single manufacturer and drawback lines take the sums over
// its items.
void refazerLinhas(ItemCalculo &c)
{
    // Without an addition there are no lines to refresh.
    if (!c.adicao)
        return;
    // c.item already holds the values aplicar just wrote, so the sums include the correction;
    // outrosItens supplies the rest of the addition.
    QVector<const Linha *> itens{&c.item};
    for (const Linha &o : c.outrosItens)
        itens << &o;
    // Under FCA the manufacturer value sums the CV value; under any other condition it sums the LE
    // value.
    const bool fca = c.capa.value(QStringLiteral("CONDICAO_VENDA_COD")).toString() == QLatin1String("FCA");
    // Only a single manufacturer line is rewritten; with zero or several lines nothing changes
    // here.
    if (c.fabricantes.size() == 1) {
        double peso = 0, qtde = 0, valor = 0;
        for (const Linha *i : itens) {
            // Each term is rounded before it is added and the running total is rounded again:
            // weight and quantity at 5 places, value at 2.
            peso = R5(peso + R5(num(*i, QStringLiteral("PL_QUANTIDADE"))));
            qtde = R5(qtde + R5(num(*i, QStringLiteral("ME_QUANTIDADE"))));
            valor = R2(valor + R2(num(*i, fca ? QStringLiteral("PT_VALOR_CV") : QStringLiteral("PT_VALOR_LE"))));
        }
        Linha &f = c.fabricantes.first();
        f[QStringLiteral("PESO")] = peso;
        f[QStringLiteral("QTDE")] = qtde;
        f[QStringLiteral("VALOR")] = valor;
    }
    // Likewise only a single drawback line; it sums only the items whose DRAWBACK_ATO text equals
    // the line's ATO_CONCESSORIO, so items under another act add nothing.
    if (c.drawbacks.size() == 1) {
        Linha &d = c.drawbacks.first();
        const QString ato = d.value(QStringLiteral("ATO_CONCESSORIO")).toString();
        double com = 0, sem = 0, qtde = 0;
        for (const Linha *i : itens) {
            if (i->value(QStringLiteral("DRAWBACK_ATO")).toString() != ato)
                continue;
            com = R2(com + R2(num(*i, QStringLiteral("PT_VALOR_COM_COBERTURA_LE"))));
            sem = R2(sem + R2(num(*i, QStringLiteral("PT_VALOR_SEM_COBERTURA_LE"))));
            qtde = R5(qtde + R5(num(*i, QStringLiteral("ME_QUANTIDADE"))));
        }
        d[QStringLiteral("VALOR_RE_COM_COBERTURA")] = com;
        d[QStringLiteral("VALOR_RE_SEM_COBERTURA")] = sem;
        d[QStringLiteral("QUANTIDADE")] = qtde;
    }
}

QString campoCsv(const Linha &l, const QString &coluna)
{
    const QVariant v = l.value(coluna);
    // An empty value becomes an empty field, not zero.
    if (vazio(v))
        return {};
    // Numeric variants go through comoTexto with a comma as decimal separator; strings and every
    // other type use QVariant's own text.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return io::comoTexto(v.toDouble(), io::Separador::Virgula);
    default:
        return v.toString();
    }
}

QStringList csv(const QString &cabecalho, const QStringList &colunas, const QVector<Linha> &linhas)
{
    // The header is taken as given, and each row gives one line of fields in `colunas` order,
    // joined by ';' with no quoting.
    QStringList out{cabecalho};
    for (const Linha &l : linhas) {
        QStringList campos;
        for (const QString &c : colunas)
            campos << campoCsv(l, c);
        out << campos.join(u';');
    }
    return out;
}

} // namespace

bool TotalCalculo::zero() const
{
    // The formatted text is compared, so a difference that rounds away at the shown places counts
    // as zero: 0.004 at 2 places shows as "0,00".
    return diferencaTexto == QLatin1String("0,00") || diferencaTexto == QLatin1String("0,00000");
}

QVector<TotalCalculo> totaisCalculo(const Linha &capa, const QVector<Linha> &adicoes)
{
    struct Def {
        const char *capaRotulo;
        const char *rotulo;
        const char *capa;
        const char *adicao;
        int casas;
        bool colorida;
    };
    // Each entry pairs a cover column with the additions' column summed against it, the decimals
    // used for rounding and formatting, and whether the window colours it; the table order is the
    // window's order.
    static const Def defs[] = {
        {" Peso total - Capa ", " Peso total - Adição ", "PAGTOTAL_PESO_TOTAL", "PL_QUANTIDADE", 5, true},
        {" Valor total (CIF) ", " Valor Total (CV) ", "PAGTOTAL_VALOR_TOTAL", "PT_VALOR_CV", 2, true},
        {" Valor Total (FOB)", " Valor Total (LE) ", "PAGTOTAL_VALOR_FOB", "PT_VALOR_LE", 2, true},
        {" Valor Total C/Cob ", " Valor Total C/ Cob ", "PAGTOTAL_COM_COB_CAMBIAL", "PT_VALOR_COM_COBERTURA_CV", 2,
         false},
        {" Valor Total S/Cob ", " Valor Total S/ Cob ", "PAGTOTAL_SEM_COB_CAMBIAL", "PT_VALOR_SEM_COBERTURA_CV", 2,
         false},
        {" Frete - Capa ", " Frete - Adição ", "PAGTOTAL_FRETE_TOTAL", "PT_VALOR_FRETE", 2, true},
        {" Seguro - Capa ", " Seguro - Adição ", "PAGTOTAL_SEGURO_TOTAL", "PT_VALOR_SEGURO", 2, true},
        {" Acre - Capa ", " Acre - Adição ", "PAGTOTAL_ACRESCIMO_TOTAL", "PT_VALOR_ACRESCIMO", 2, false},
    };
    QVector<TotalCalculo> out;
    for (const Def &d : defs) {
        TotalCalculo t;
        t.capaRotulo = QString::fromUtf8(d.capaRotulo);
        t.somaRotulo = QString::fromUtf8(d.rotulo);
        t.capaColuna = QString::fromLatin1(d.capa);
        t.capa = num(capa, t.capaColuna);
        const QString coluna = QString::fromLatin1(d.adicao);
        for (const Linha &a : adicoes)
            t.soma = arred(t.soma + arred(num(a, coluna), d.casas), d.casas);
        t.capaTexto = io::formatarNumero(t.capa, d.casas, false);
        t.somaTexto = io::formatarNumero(t.soma, d.casas, false);
        // Cover minus sum, so a positive figure means the cover exceeds the additions.
        t.diferencaTexto = io::formatarNumero(t.capa - t.soma, d.casas, false);
        t.colorida = d.colorida;
        out << t;
    }
    return out;
}

QString rotuloAlteracao(AlteracaoCalculo a)
{
    switch (a) {
    case AlteracaoCalculo::ValorCv:
        return QStringLiteral("&Alterar Valor &CV C/Cob e S/ Cob");
    case AlteracaoCalculo::ValorLe:
        return QStringLiteral("Alterar Valor &LE C/Cob e S/ Cob");
    case AlteracaoCalculo::Frete:
        return QStringLiteral("Alterar Valor &Frete");
    case AlteracaoCalculo::Seguro:
        return QStringLiteral("Alterar Valor &Seguro");
    case AlteracaoCalculo::Umc:
        return QStringLiteral("Alterar Valor &UMC");
    case AlteracaoCalculo::Ume:
        return QStringLiteral("Alterar Valor UM&E");
    case AlteracaoCalculo::Peso:
        return QStringLiteral("Alterar &Peso Total");
    }
    // Reached only for a value outside the enum; the caption is then empty.
    return {};
}

bool alterarItem(AlteracaoCalculo a, ItemCalculo &c, Prompts &p)
{
    // Every box proposes the item's current value of the column it asks for.
    const auto pergunta = [&](const QString &titulo, const QString &coluna, int casas) {
        return perguntarValor(p, titulo, num(c.item, coluna), casas);
    };
    switch (a) {
    case AlteracaoCalculo::ValorCv:
    case AlteracaoCalculo::ValorLe: {
        const QString lado = a == AlteracaoCalculo::ValorCv ? QStringLiteral("CV") : QStringLiteral("LE");
        const QStringList colunas = {QStringLiteral("PT_VALOR_") + lado, QStringLiteral("PT_VALOR_COM_COBERTURA_") + lado,
                                     QStringLiteral("PT_VALOR_SEM_COBERTURA_") + lado};
        const QStringList titulos = {QStringLiteral("Valor ") + lado, QStringLiteral("Valor C/ Cob ") + lado,
                                     QStringLiteral("Valor S/ Cob ") + lado};
        QVector<Mudanca> mudancas;
        // All three answers are collected before anything is applied, so cancelling the second or
        // third box leaves the item and the addition untouched.
        for (int k = 0; k < 3; ++k) {
            const std::optional<double> v = pergunta(titulos[k], colunas[k], 2);
            if (!v)
                return false;
            mudancas << Mudanca{colunas[k], *v};
        }
        aplicar(c, mudancas, 2);
        break;
    }
    case AlteracaoCalculo::Frete:
    case AlteracaoCalculo::Seguro: {
        const QString coluna = a == AlteracaoCalculo::Frete ? QStringLiteral("PT_VALOR_FRETE") : QStringLiteral("PT_VALOR_SEGURO");
        const std::optional<double> v =
            pergunta(a == AlteracaoCalculo::Frete ? QStringLiteral("Valor Frete") : QStringLiteral("Valor Seguro"), coluna, 2);
        if (!v)
            return false;
        // d is old minus new freight or insurance; subtracting it from the CV value and from the
        // split column moves both by the same amount as the changed value.
        const double d = R2(num(c.item, coluna) - *v);
        // The change goes into the CV value and the split column carrying
        // it: without cover only when the item has nothing with cover.
        const bool semCobertura = num(c.item, QStringLiteral("PT_VALOR_COM_COBERTURA_CV")) == 0
                                  && num(c.item, QStringLiteral("PT_VALOR_SEM_COBERTURA_CV")) > 0;
        const QString dividida =
            semCobertura ? QStringLiteral("PT_VALOR_SEM_COBERTURA_CV") : QStringLiteral("PT_VALOR_COM_COBERTURA_CV");
        // All three new values are computed from the item as it was before aplicar runs. Example:
        // freight 50 set to 70 gives d = −20, so a CV of 1000 becomes 1020 and, with cover
        // present, a with-cover CV of 1000 becomes 1020; the addition moves by 20 in each column.
        aplicar(c,
                {Mudanca{coluna, *v}, Mudanca{QStringLiteral("PT_VALOR_CV"), R2(num(c.item, QStringLiteral("PT_VALOR_CV")) - d)},
                 Mudanca{dividida, R2(num(c.item, dividida) - d)}},
                2);
        break;
    }
    case AlteracaoCalculo::Umc: {
        const std::optional<double> v = pergunta(QStringLiteral("Valor UMC"), QStringLiteral("ME_COM_QUANTIDADE"), 5);
        if (!v)
            return false;
        aplicar(c, {Mudanca{QStringLiteral("ME_COM_QUANTIDADE"), *v}}, 5);
        break;
    }
    case AlteracaoCalculo::Ume: {
        const std::optional<double> v = pergunta(QStringLiteral("Valor UME"), QStringLiteral("ME_QUANTIDADE"), 5);
        if (!v)
            return false;
        QVector<Mudanca> m{{QStringLiteral("ME_QUANTIDADE"), *v}};
        // Here ME_COM_QUANTIDADE takes the same answer as ME_QUANTIDADE.
        if (quilograma(c.item, QStringLiteral("ME_COMERCIALIZACAO")))
            m << Mudanca{QStringLiteral("ME_COM_QUANTIDADE"), *v};
        aplicar(c, m, 5);
        break;
    }
    case AlteracaoCalculo::Peso: {
        const std::optional<double> v = pergunta(QStringLiteral("Peso total"), QStringLiteral("PL_QUANTIDADE"), 5);
        if (!v)
            return false;
        QVector<Mudanca> m{{QStringLiteral("PL_QUANTIDADE"), *v}};
        // The weight answer is also copied into ME_QUANTIDADE when NCM_UNIDADE_MEDIDA equals 10,
        // and into ME_COM_QUANTIDADE when ME_COMERCIALIZACAO equals 10; the two checks are
        // independent.
        if (quilograma(c.item, QStringLiteral("NCM_UNIDADE_MEDIDA")))
            m << Mudanca{QStringLiteral("ME_QUANTIDADE"), *v};
        if (quilograma(c.item, QStringLiteral("ME_COMERCIALIZACAO")))
            m << Mudanca{QStringLiteral("ME_COM_QUANTIDADE"), *v};
        aplicar(c, m, 5);
        break;
    }
    }
    // Runs after every accepted correction, so the lone manufacturer and drawback lines match the
    // corrected item.
    refazerLinhas(c);
    return true;
}

QStringList csvAdicoes(const QVector<Linha> &adicoes)
{
    static const QStringList colunas = {
        QStringLiteral("COD_ADICAO"),         QStringLiteral("QTDE_ITEM"),
        QStringLiteral("NCM"),                QStringLiteral("NCM_DESTAQUE"),
        QStringLiteral("NALADI"),             QStringLiteral("CONDICAO_VENDA_COD"),
        QStringLiteral("PT_VALOR_COM_COBERTURA_CV"), QStringLiteral("PT_VALOR_SEM_COBERTURA_CV"),
        QStringLiteral("PT_VALOR_CV"),        QStringLiteral("PT_VALOR_LE"),
        QStringLiteral("PT_VALOR_FRETE"),     QStringLiteral("PT_VALOR_SEGURO"),
        QStringLiteral("ME_COM_QUANTIDADE"),  QStringLiteral("ME_QUANTIDADE"),
        QStringLiteral("PL_QUANTIDADE")};
    // Fifteen header fields in the same order as the fifteen columns above, so a change to one
    // list needs the same change to the other.
    return csv(QStringLiteral("ITEM;QTDE ADICAO;NCM;NCM DESTAQUE;NALADI;INCOTERM;VALOR C/ COB CV;VALOR S/ COB CV;"
                              "VALOR CV;VALOR LE;VALOR FRETE;VALOR SEGURO;UMC QTDE;UME QTDE;PESO"),
               colunas, adicoes);
}

QStringList csvItens(const QVector<Linha> &itens)
{
    static const QStringList colunas = {
        QStringLiteral("COD_ITEM"),           QStringLiteral("ADICAO"),
        QStringLiteral("CHAVE_NFE"),          QStringLiteral("PT_VALOR_CV"),
        QStringLiteral("PT_VALOR_LE"),        QStringLiteral("PT_VALOR_COM_COBERTURA_CV"),
        QStringLiteral("PT_VALOR_COM_COBERTURA_LE"), QStringLiteral("PT_VALOR_SEM_COBERTURA_CV"),
        QStringLiteral("PT_VALOR_SEM_COBERTURA_LE"), QStringLiteral("PT_VALOR_FRETE"),
        QStringLiteral("PT_VALOR_SEGURO"),    QStringLiteral("ME_COM_QUANTIDADE"),
        QStringLiteral("ME_QUANTIDADE"),      QStringLiteral("PL_QUANTIDADE")};
    // Fourteen header fields match the fourteen columns; the spaces inside the header text go into
    // the file exactly as written.
    return csv(QStringLiteral("ITEM;ADICAO;CHAVE NFE;VALOR CV;VALOR LE;VALOR C/ COB CV; VALOR C/ COB LE;"
                              "VALOR S/ COB CV;VALOR S/ COB LE;VALOR FRETE;VALOR SEGURO; UMC QTDE; ME QTDE; PESO"),
               colunas, itens);
}

QByteArray arquivoCsv(const QStringList &linhas)
{
    QString texto;
    // Every line, the last included, ends with CR LF before the whole text is encoded as
    // Windows-1252.
    for (const QString &l : linhas)
        texto += l + QStringLiteral("\r\n");
    return io::paraWindows1252(texto);
}

} // namespace vestra::re
