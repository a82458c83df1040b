#pragma once

// The change log (LOG, LOG_PRE, LOG_POS) is written by triggers on the audited
// tables. Their bodies name every column, so they are made here from the
// tables' current columns whenever the schema changes (see migrar): a column
// added by a later version is logged without anyone writing its trigger.

#include "platform/db/Database.h"

#include <QStringList>

namespace vestra::schema {

const QStringList &tabelasAuditadas();

// Columns whose values never reach the log: passwords and other secrets, by
// their names (SENHA, PASSWORD, PASSPHRASE, ...).
bool colunaSecreta(const QString &coluna);

// Drops the log triggers, so that a script may drop or alter the columns
// they name.
void removerGatilhosLog(db::Connection &connection);
// Makes (or remakes) the log triggers of every audited table.
void recriarGatilhosLog(db::Connection &connection);
// True when every audited table has its log triggers.
bool gatilhosLogCompletos(db::Connection &connection);

} // namespace vestra::schema
