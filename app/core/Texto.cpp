#include "app/core/Texto.h"

namespace vestra {

bool ValidarChaveAcesso(const QString &chave)
{
    const QString k = RemoverEspacos(chave);
    if (k.size() != 44)
        return false;
    for (QChar ch : k)
        if (ch < u'0' || ch > u'9')
            return false;
    int soma = 0;
    int peso = 2;
    for (int i = 42; i >= 0; --i) {
        soma += (k[i].unicode() - u'0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    if (soma == 0)
        return false;
    const int r = soma % 11;
    const int digito = r < 2 ? 0 : 11 - r;
    return k[43].unicode() - u'0' == digito;
}

QString ZerosEsquerda(const QString &texto, int tamanho)
{
    if (texto.size() >= tamanho)
        return texto;
    return QString(tamanho - texto.size(), QLatin1Char('0')) + texto;
}

namespace {
bool imprimivel(QChar c)
{
    return c.unicode() >= 33 && c.unicode() <= 126;
}
} // namespace

QString LimparExtremos(const QString &texto)
{
    qsizetype inicio = 0;
    while (inicio < texto.size() && !imprimivel(texto[inicio]))
        ++inicio;
    QString r = texto.mid(inicio, 255);
    qsizetype fim = r.size();
    while (fim > 0 && !imprimivel(r[fim - 1]))
        --fim;
    r.truncate(fim);
    return r;
}

QString RemoverCaractere(QChar c, const QString &texto)
{
    QString r = texto;
    r.remove(c);
    return r;
}

QString RemoverEspacos(const QString &texto)
{
    return RemoverCaractere(QLatin1Char(' '), texto);
}

QString SomenteNumeros(const QString &texto)
{
    QString r;
    r.reserve(texto.size());
    for (QChar ch : texto)
        if (ch >= u'0' && ch <= u'9')
            r += ch;
    return r;
}

QString SubstituirCaractere(QChar c, const QString &substituto, const QString &texto)
{
    QString r = texto;
    r.replace(c, substituto);
    return r;
}

} // namespace vestra
