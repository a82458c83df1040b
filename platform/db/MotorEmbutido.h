#pragma once

// How this program runs Firebird's embedded engine.
//
// Out of the box the embedded engine opens a database file exclusively, so a
// second program on the same machine (a second window of Vestra, the command
// line's `--xml-due`) is refused while the first holds the file. Before the
// client library reads its configuration we point it (FIREBIRD) at a small
// configuration folder of our own that takes the system's settings and adds
// a shared server mode: every local process then opens the file at once and
// the engines coordinate through the lock manager, as a server's connections do.

#include <QString>

namespace vestra::db {

// Sets the engine up once per process, before its first use; does nothing
// when FIREBIRD is already set (an administrator's own configuration wins).
// Returns the configuration folder in use (empty when left to the system's).
QString prepararMotorEmbutido();

// True for a database string without a server part ("/path/file.fdb"), which
// the embedded engine opens in this process.
bool bancoEmbutido(const QString &database);

} // namespace vestra::db
