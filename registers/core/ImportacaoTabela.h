#pragma once

// Replacing a code table's rows by a file's: one engine for the delimited
// files of every table, configured per table by a descriptor, and the XML
// file of the customs premises. An import is one transaction: the old rows
// go and the new ones come together, and a bad line leaves the table as it
// was.

#include "platform/db/Database.h"
#include "platform/io/Csv.h"

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <stdexcept>

namespace vestra {

class Prompts;
class Progresso;
class TDM;
namespace db {
class CachedView;
}

// "Column = field n" of an imported line (fields count from 0), or the
// `tamanho` characters of the field from `inicio` (a code packing two
// columns).
struct CampoImportado {
    QString coluna;
    int campo = 0;
    int inicio = 0;
    int tamanho = -1; // to the field's end
};

struct DescritorImportacao {
    QString tabela;            // a table of the catalogue
    QString comando;           // empties the table
    QString copia;             // copy kept under the program folder's "CSV", or empty
    io::Codificacao codificacao = io::Codificacao::Windows1252;
    QChar delimitador = u',';
    int primeiraLinha = 1;     // lines count from 0
    QVector<CampoImportado> campos;
    // Row rules: the key column padded on the left with "0" to this many
    // characters (0: as read); lines whose key was already taken skipped;
    // only lines whose field 0 has exactly this many characters taken (0: all).
    int preencherChave = 0;
    bool ignorarChaveRepetida = false;
    int tamanhoCampo0 = 0;
    // A row written before the file's rows (column, value).
    QVector<QPair<QString, QString>> linhaInicial;
    // A key column the file does not fill: numbered from 1.
    QString chaveGerada;
    bool progresso = true;
};

// The import of the code-table window `janela` ("TfrmPaises", ...); null for
// a window without a file import.
const DescritorImportacao *descritorImportacao(const QString &janela);

// A line the table refuses; the table is left as it was.
class ErroImportacao : public std::runtime_error {
public:
    ErroImportacao(int linha, const QString &motivo);
    int linha() const { return m_linha; } // from 1, as an editor counts
    const QString &motivo() const { return m_motivo; }
    QString texto() const;

private:
    int m_linha;
    QString m_motivo;
};

// Replaces the table's rows by those of `linhas`, in one transaction. The
// progress, when given, advances once per line; a cancel there rolls back and
// returns -1. Returns the rows written. Throws ErroImportacao.
int importarLinhas(db::Connection &conexao, const DescritorImportacao &d, const QStringList &linhas,
                   Progresso *progresso = nullptr);

// Replaces the customs premises by the "RecintoAduaneiro" elements of an XML
// document (read with no external entities and no network), in one
// transaction. Returns the rows written; nothing (-1) for a document without
// a root element. Throws ErroImportacao (with the element's line) or
// std::runtime_error for a document that cannot be read.
int importarRecintosXml(db::Connection &conexao, const QByteArray &xml);

enum class ResultadoImportacao { Recusada, SemArquivo, Cancelada, Importada };

// The whole command: the question, the file dialog, the copy under
// `pastaPrograma` + "CSV/", the progress window, the import, and the view
// reopened on its first row. Throws as the functions above (and
// std::runtime_error when the file cannot be read or copied).
ResultadoImportacao importarArquivo(Prompts &prompts, db::CachedView &visao, const DescritorImportacao &d,
                                    const QString &pastaPrograma);
ResultadoImportacao importarRecintos(Prompts &prompts, db::CachedView &visao);

inline const QString kPerguntaImportacao = QStringLiteral(
    "ATENÇÃO!!! Ao importar nova tabela todos os registros existentes serão apagados e serão preenchidos pelo "
    "novo(s) registros referente ao arquivo");

} // namespace vestra
