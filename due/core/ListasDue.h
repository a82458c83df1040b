#pragma once

// The DU-E's fixed lists (drawback kinds, export and import document kinds)
// and the DU-E number as the user types it.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace vestra::due {

// Drawback kinds: (caption the user picks, code stored in
// PROCESSO_DUE_ITEM_DRAWBACK.TIPO), in the order the list shows them.
const QList<QPair<QString, QString>> &tiposDrawback();
QString codigoDrawback(const QString &legenda); // empty for an unknown caption
QString legendaDrawback(const QString &codigo); // empty for an unknown code

// Kinds offered for PROCESSO_DUE_ITEM_DOC_EXP.TIPO and PROCESSO_DUE_ITEM_DOC_IMP.TIPO.
const QStringList &tiposDocumentoExportacao();
const QStringList &tiposDocumentoImportacao();

// REG_DUE is typed through the mask "!99>ll999999999\-9;0;_": two digits, two
// letters (upper case), nine digits, a dash and a check digit; the dash is
// not stored. regDueGravado gives what the mask stores for a typed text: each
// character that fits the next position, letters in upper case; dashes,
// blanks and characters that fit no position are refused as the mask
// refuses them.
QString regDueGravado(const QString &digitado);
// The stored number as the mask shows it ("21BR000123456-7"); a number of
// another length is shown as stored.
QString regDueExibido(const QString &gravado);

} // namespace vestra::due
