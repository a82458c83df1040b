/*
 * Works out once which template columns a cover takes, then copies them across. The column list is
 * built on the first call to copiarPadrao and kept for every later call.
 */
#include "re/core/CopiaPadraoRe.h"

#include "platform/db/CachedView.h"
#include "schema/Catalogo.h"

namespace vestra::re {

QStringList colunasDoPadrao()
{
    const schema::TabelaDef &padrao = schema::tabela(QStringLiteral("PADRAO_RE_CAPA"));
    const schema::TabelaDef &capa = schema::tabela(QStringLiteral("PROCESSO_CAPA"));
    QStringList armazenadas;
    for (const db::FieldDef &f : padrao.colunas)
        if (f.isStored())
            armazenadas << f.name;
    QStringList colunas;
    // This skips the first three and the last two stored template columns. With 10 stored columns,
    // i runs from 3 to 7. A name is kept only if the cover also stores a column with that name.
    for (qsizetype i = 3; i < armazenadas.size() - 2; ++i)
        for (const db::FieldDef &c : capa.colunas)
            if (c.name == armazenadas[i] && c.isStored())
                colunas << c.name;
    return colunas;
}

void copiarPadrao(const db::CachedView &padrao, db::CachedView &capa)
{
    static const QStringList colunas = colunasDoPadrao();
    for (const QString &c : colunas)
        capa.setValue(c, padrao.value(c));
}

} // namespace vestra::re
