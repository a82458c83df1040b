#pragma once

// The configuration row: what "&Salvar" and the firm-name editor do to it.

#include <QString>

#include <optional>

namespace vestra {

class TDM;

// A folder with its trailing separator; an empty one stays empty.
QString comSeparador(const QString &pasta);

// The row of the configuration view, appended when the table has none, and
// put into editing.
void editarConfiguracao(TDM &dm);

// "&Salvar": folders of files written and read get their trailing
// separator, then the row is posted (and written back at once).
void salvarConfiguracao(TDM &dm);

// The reference sequence as stored (four digits), or nothing when the text
// is not a whole number from 0 to 9999.
std::optional<QString> sequenciaValida(const QString &texto);

// The segredo key of a Siscomex account's password.
QString segredoSiscomex(int codSiscomex);

} // namespace vestra
