#pragma once

// "&Exportar CSV" of the party registers: a register's rows as a
// ";"-separated file for spreadsheets and other programs.

#include <QString>

#include <optional>

namespace vestra {

class Prompts;
class TDM;

enum class CadastroCsv { Cliente, Importador, Exportador, Fabricante };

// The file name proposed for a register ("CSV-CLIENTE.csv", ...).
QString nomeArquivoCadastro(CadastroCsv cadastro);

// Writes the register's view (every row from the first; the view keeps its
// position) to the file the user chooses in "Salvar arquivo CSV", starting
// in PATH_XML_SAVE with the register's name; ".csv" is appended unless the
// name ends in exactly ".csv". The file goes through a temporary file; then
// "Arquivo salvo com sucesso!". Returns the path written, nothing when the
// user cancelled; a failed write throws with its reason.
std::optional<QString> exportarCsvCadastro(TDM &dm, Prompts &prompts, CadastroCsv cadastro);

} // namespace vestra
