/*
 * Helpers for the single configuration row in TDM's cdsConfiguracao. editarConfiguracao opens the
 * row for editing, appending one when the table is empty. salvarConfiguracao normalises the folder
 * fields and posts. The rest are text checks for the reference sequence and the key for Siscomex
 * passwords.
 */
#include "app/core/Configuracao.h"

#include "app/core/TDM.h"
#include "platform/db/CachedView.h"

namespace vestra {

QString comSeparador(const QString &pasta)
{
    if (pasta.isEmpty() || pasta.endsWith(QLatin1Char('/')))
        return pasta;
    return pasta + QLatin1Char('/');
}

void editarConfiguracao(TDM &dm)
{
    db::CachedView &c = *dm.cdsConfiguracao;
    // A view already editing or inserting is left as it is, so a second call keeps the pending
    // changes.
    if (c.state() != db::CachedView::State::Browsing)
        return;
    if (c.recordCount() == 0)
        c.append();
    else
        c.edit();
}

void salvarConfiguracao(TDM &dm)
{
    db::CachedView &c = *dm.cdsConfiguracao;
    if (c.state() == db::CachedView::State::Browsing)
        return;
    // Only non-empty folder fields are touched, so an empty field stays empty rather than becoming
    // "/".
    for (const char *campo : {"PATH_XML_SAVE", "PATH_XML_LER", "PATH_XML_FIN_FAT", "PATH_SISCEX", "PATH_IWW"}) {
        const QString nome = QString::fromLatin1(campo);
        const QString atual = c.text(nome);
        if (!atual.isEmpty())
            c.setValue(nome, comSeparador(atual));
    }
    c.post();
}

std::optional<QString> sequenciaValida(const QString &texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok || n < 0 || n > 9999)
        return std::nullopt;
    // Pads to four digits, e.g. " 42 " becomes "0042"; "-1" or "10000" give nothing.
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

QString segredoSiscomex(int codSiscomex)
{
    return QStringLiteral("SISCOMEX/%1").arg(codSiscomex);
}

} // namespace vestra
