/*
 * Imports DU-E items, item net weights and item sub-records from semicolon-separated Windows-1252
 * files into the data module's process views, and exports the item's referenced invoices to such a
 * file. Each import first checks podeImportar and asks for confirmation, showing the expected
 * column order. It then lets the user pick a file, reads every data row through a ColunaCsv layout
 * (cleaning first, then the Leitura), and writes everything inside one emLote batch of the item
 * view, with paraCadaLinha driving the progress window. A row that fails to read or write cancels
 * the edits in progress and comes out as an ErroCsv naming its file line. The returned
 * ResultadoCsv counts rows read, written and skipped, and the item import uses Consultas for its
 * NCM, attribute and unit look-ups.
 */
#include "due/core/CsvDue.h"

#include "app/core/TDM.h"
#include "app/core/Texto.h"
#include "due/core/NFeTemp.h"
#include "due/core/Ncm.h"
#include "platform/Clock.h"
#include "platform/io/Arquivo.h"
#include "platform/io/CodePage.h"
#include "platform/io/Csv.h"
#include "platform/io/Numero.h"
#include "platform/prompts/Prompts.h"
#include "due/core/VisoesDue.h"

#include <deque>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <optional>

namespace vestra::due {

using db::CachedView;
using State = CachedView::State;

namespace {

// ------------------------------------------------------------------ layouts

// How a cell becomes a value.
enum class Leitura {
    // Texto keeps the cleaned cell unchanged; every kind gives a null value for a cell left empty
    // by its cleaning.
    Texto,
    Inteiro,  // a whole number
    Decimal,  // the locale's reading: a decimal comma and no other mark
    Valor,    // the value columns: not a number gives 0, kept with five decimals
    Data,     // dd/mm/yyyy
    Ncm,      // eight digits, the leading zero put back when a spreadsheet lost it
};

// Cleaning of a cell, after the quotes of its import are gone.
enum Limpeza : unsigned {
    SemLimpeza = 0,
    SemPontos = 1,  // "." removed ("25.5" reads as 255)
    SemBrancos = 2, // blanks removed
    // Codes taken from the raw cell: LimparExtremos, then straight quotes,
    // full stops and closing curly quotes removed.
    Codigo = 4,
};

// What the engine does with a column besides writing it.
enum class Regra {
    Nenhuma,
    Descricao,    // with the copy-code choice: PRODUTO + "-" + cell
    QuantidadeMe, // decided on the unit before the row's own unit column
    PesoLiquido,  // the same, and to QUANTIDADE_ME as well on unit 10
    Unidade,      // unit look-up
    OuQuantidadeItem, // empty: the item's QUANTIDADE_ME
    CapaItem,     // skipped with the header-data choice
};

// Item writes the current item row, Drawback a new row of the item's drawback view, and Linha a
// new row of a sub-record's own view.
enum class Alvo { Item, Drawback, Linha };

// One file column: the target row kind, the field name in that view, how the cell is cleaned and
// read, and any special handling by the engine.
struct ColunaCsv {
    const char *titulo; // heading in the confirmation text (item import)
    Alvo alvo;
    // The column name in the target view; it is a char literal, turned into a QString by s() when
    // written.
    const char *campo;
    Leitura leitura = Leitura::Texto;
    unsigned limpeza = SemLimpeza;
    Regra regra = Regra::Nenhuma;
};

// The item import, one entry per file column.
const QVector<ColunaCsv> &colunasItens()
{
    // Built once, in file column order; importarCsvItens uses positions 0 (the PRODUTO key), 5
    // (the attribute step) and kColunaDrawback, so inserting a column here shifts all three.
    static const QVector<ColunaCsv> c{
        {"Codigo do produto", Alvo::Item, "PRODUTO"},
        {"Descrição", Alvo::Item, "NFE_DESCRICAO", Leitura::Texto, SemLimpeza, Regra::Descricao},
        {"Descrição complementar", Alvo::Item, "DESCRICAO_COMPLEMENTAR"},
        {"NCM", Alvo::Item, "NFE_NCM", Leitura::Texto, Codigo},
        {"CFOP", Alvo::Item, "CFOP", Leitura::Texto, Codigo},
        {"Atributo", Alvo::Item, "ATRIBUTO"},
        {"Quantidade ME", Alvo::Item, "QUANTIDADE_ME", Leitura::Decimal, SemPontos, Regra::QuantidadeMe},
        {"Peso Líquido", Alvo::Item, "PESO_LIQUIDO", Leitura::Decimal, SemPontos, Regra::PesoLiquido},
        {"Unid. MC (Sigla/Codigo)", Alvo::Item, "ME_COMERCIALIZACAO", Leitura::Texto, SemBrancos, Regra::Unidade},
        {"Quantidade MC", Alvo::Item, "QUANTIDADE_MC", Leitura::Decimal, SemPontos},
        {"Valor CV", Alvo::Item, "VALOR_CV", Leitura::Valor, SemPontos},
        {"Valor LE", Alvo::Item, "VALOR_LE", Leitura::Valor, SemPontos},
        {"Seguro", Alvo::Item, "VALOR_SEGURO", Leitura::Valor, SemPontos},
        {"Frete", Alvo::Item, "VALOR_FRETE", Leitura::Valor, SemPontos},
        {"Enquadramento 1", Alvo::Item, "ENQUADRAMENTO_1", Leitura::Texto, SemLimpeza, Regra::CapaItem},
        {"Enquadramento 2", Alvo::Item, "ENQUADRAMENTO_2", Leitura::Texto, SemLimpeza, Regra::CapaItem},
        {"Enquadramento 3", Alvo::Item, "ENQUADRAMENTO_3", Leitura::Texto, SemLimpeza, Regra::CapaItem},
        {"Enquadramento 4", Alvo::Item, "ENQUADRAMENTO_4", Leitura::Texto, SemLimpeza, Regra::CapaItem},
        {"Prioridade Carga", Alvo::Item, "PRIORIDADE_CARGA", Leitura::Texto, SemLimpeza, Regra::CapaItem},
        {"Prioridade Carga Data", Alvo::Item, "PRIORIDADE_CARGA_DATA", Leitura::Data, SemLimpeza, Regra::CapaItem},
        {"Prioridade Carga Descrição", Alvo::Item, "PRIORIDADE_CARGA_DESC", Leitura::Texto, SemLimpeza,
         Regra::CapaItem},
        {"Condição de Venda", Alvo::Item, "CONDICAO_VENDA", Leitura::Texto, SemLimpeza, Regra::CapaItem},
        {"Comissão Agente - Porcentagem", Alvo::Item, "COMISSAO_AGENTE_PERCENTUAL", Leitura::Decimal, SemLimpeza,
         Regra::CapaItem},
        {"Tipo declaração", Alvo::Item, "TIPO_DECLARACAO", Leitura::Texto, SemLimpeza, Regra::CapaItem},
        {"Pais de Destino", Alvo::Item, "PAIS_DESTINO", Leitura::Texto, SemLimpeza, Regra::CapaItem},
        {"Chave NFe", Alvo::Item, "CHAVE_NFE"},
        {"Item ChaveNfe", Alvo::Item, "ITEM", Leitura::Inteiro},
        {"DB Tipo", Alvo::Drawback, "TIPO"},
        {"DB CNPJ", Alvo::Drawback, "CNPJ"},
        {"DB NCM", Alvo::Drawback, "NCM", Leitura::Ncm},
        {"DB Ato", Alvo::Drawback, "ATO_CONCESSORIO"},
        {"DB Item", Alvo::Drawback, "ITEM_ATO_CONCESSORIO"},
        {"DB Valor C/Cob", Alvo::Drawback, "VALOR_RE_COM_COBERTURA", Leitura::Decimal},
        {"DB Valor S/Cob", Alvo::Drawback, "VALOR_RE_SEM_COBERTURA", Leitura::Decimal},
        {"DB Qtde", Alvo::Drawback, "QUANTIDADE", Leitura::Decimal},
        {"Justificativa", Alvo::Item, "JUSTIFICATIVA"},
    };
    return c;
}

// One-based, so it points at "DB Tipo", the 28th entry; importarCsvItens reads its value at index
// 27.
constexpr int kColunaDrawback = 28; // a non-empty cell adds a drawback row

// A sub-record import: column 1 is the item key, then the sub-record's
// columns as its description reads them.
struct LayoutSubRegistro {
    // The text shown between the confirmation's opening sentence and its question.
    QString lista; // the columns as the confirmation lists them
    // A pointer to a member of VisoesDue, resolved against visoesDue(dm) at import time.
    CachedView *VisoesDue::*visao; // null: the item itself is edited
    QVector<ColunaCsv> colunas;
};

// Layouts are indexed by int(tipo), so each SubRegistroCsv value must equal its sub-record's
// position in subRegistrosDue().
const LayoutSubRegistro &layoutSubRegistro(SubRegistroCsv tipo)
{
    // Built on first use and kept for the program's life; each sub-record's fields become columns
    // in their declared order.
    static const QList<LayoutSubRegistro> layouts = [] {
        // ColunaCsv keeps a raw char pointer, so the Latin-1 names must outlive the layouts;
        // push_back on a deque never moves the elements already stored, so earlier constData
        // pointers stay valid.
        static std::deque<QByteArray> nomes; // the column names the layouts point at
        QList<LayoutSubRegistro> r;
        for (const SubRegistroDue t : subRegistrosDue()) {
            const SubRegistroDef &d = subRegistroDue(t);
            LayoutSubRegistro l{d.listaCsv, d.visao, {}};
            for (const CampoSubRegistro &c : d.campos) {
                nomes.push_back(c.coluna.toLatin1());
                // LeituraCampoCsv kinds other than Inteiro, Decimal and Ncm are read as text.
                const Leitura leitura = c.leitura == LeituraCampoCsv::Inteiro   ? Leitura::Inteiro
                                        : c.leitura == LeituraCampoCsv::Decimal ? Leitura::Decimal
                                        : c.leitura == LeituraCampoCsv::Ncm     ? Leitura::Ncm
                                                                                : Leitura::Texto;
                // Example: a field with both csvSemPontos and csvSemBrancos gives SemPontos |
                // SemBrancos = 3.
                const unsigned limpeza = (c.csvSemPontos ? SemPontos : SemLimpeza) | (c.csvSemBrancos ? SemBrancos : SemLimpeza);
                // The heading is empty because sub-record confirmations show the definition's
                // listaCsv instead; a sub-record without a view writes straight into the item.
                l.colunas.append({"", d.visao ? Alvo::Linha : Alvo::Item, nomes.back().constData(), leitura, limpeza,
                                  c.csvQuantidadeDoItem ? Regra::OuQuantidadeItem : Regra::Nenhuma});
            }
            r.append(l);
        }
        return r;
    }();
    return layouts[int(tipo)];
}

// ------------------------------------------------------------------ reading

QString s(const char *texto) { return QString::fromUtf8(texto); }

const QString kAtencao = QStringLiteral("Atenção");
const QString kTituloAbrir = QStringLiteral("Abrir arquivo CSV");

// The rows of a file: line 1 is the header; each row as wide as the layout.
struct LinhaCsv {
    // One-based and counting embedded line breaks, so error messages match what an editor shows.
    int numero; // the file line where the row starts
    QStringList celulas;
};

// Returns only the data rows; throws runtime_error when the file cannot be opened or read
// completely.
QVector<LinhaCsv> lerArquivoCsv(const QString &caminho, int largura)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(caminho, f.errorString()).toStdString());
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw std::runtime_error(
            QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(caminho, f.errorString()).toStdString());
    // The whole file is decoded as Windows-1252 before any splitting, so accented headings and
    // cells read correctly.
    const QString texto = io::decodificarArquivo(bytes, io::Codificacao::Windows1252);
    // Per the loop below, a quoted cell's line breaks stay inside a single element of this list.
    const QStringList linhas = io::dividirLinhas(texto, QLatin1Char(';'));
    QVector<LinhaCsv> rows;
    rows.reserve(linhas.size());
    int numero = 1;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const QString &linha = linhas[i];
        // The header is skipped as data, but its breaks are still counted, so the first data row
        // normally gets number 2.
        if (i > 0) {
            QStringList celulas = io::dividirCampos(linha, QLatin1Char(';'));
            // Pads short rows with empty cells and drops cells beyond the layout, so every later
            // index into celulas is in range.
            celulas.resize(largura);
            rows.append({numero, std::move(celulas)});
        }
        // A quoted cell may hold line breaks: the next row starts further down.
        int quebras = 1;
        for (qsizetype k = 0; k < linha.size(); ++k) {
            const QChar c = linha[k];
            // A CR counts only when it is not followed by LF, so a CRLF pair adds one break, not
            // two.
            if (c == u'\n' || (c == u'\r' && (k + 1 >= linha.size() || linha[k + 1] != u'\n')))
                ++quebras;
        }
        numero += quebras;
    }
    return rows;
}

// Removes both curly double quotes, U+201C and U+201D, wherever they appear in the text.
QString semAspasCurvas(QString t)
{
    t.remove(QChar(0x201C));
    t.remove(QChar(0x201D));
    return t;
}

// Straight quotes are removed as well; only the weight and sub-record imports ask for this,
// through todasAspas.
QString semAspas(QString t)
{
    t.remove(QLatin1Char('"'));
    return semAspasCurvas(std::move(t));
}

// With Codigo set, the other flags and todasAspas are ignored.
QString limpar(const QString &bruta, unsigned limpeza, bool todasAspas)
{
    if (limpeza & Codigo) {
        // Example: an NCM cell holding "8471.30.12" becomes "84713012".
        QString t = LimparExtremos(bruta);
        t.remove(QLatin1Char('"'));
        t.remove(QLatin1Char('.'));
        t.remove(QChar(0x201D));
        return t;
    }
    QString t = todasAspas ? semAspas(bruta) : semAspasCurvas(bruta);
    if (limpeza & SemPontos)
        t.remove(QLatin1Char('.'));
    if (limpeza & SemBrancos)
        t.remove(QLatin1Char(' '));
    return t;
}

// Trims first, so " 7 " reads as 7, while "7,0" or "12a" give nothing.
std::optional<int> inteiro(const QString &t)
{
    bool ok = false;
    const int v = t.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// The locale's reading of a number: the decimal comma, no thousands marks.
std::optional<double> decimal(const QString &t)
{
    // Any full stop is refused, so "1.234,5" reads only after SemPontos has turned it into
    // "1234,5", which gives 1234.5.
    if (t.contains(QLatin1Char('.')))
        return std::nullopt;
    return io::lerNumero(t).valor;
}

QString naoNumero(const QString &t, int coluna) { return QStringLiteral("'%1' não é um número válido (coluna %2).").arg(t).arg(coluna); }

// A cleaned, read cell; null when nothing is left after the cleaning.
QVariant lerCelula(const ColunaCsv &c, const QString &bruta, int coluna, bool todasAspas)
{
    const QString t = limpar(bruta, c.limpeza, todasAspas);
    // Callers skip null values, so an empty cell leaves the target field with the value it already
    // had.
    if (t.isEmpty())
        return {};
    switch (c.leitura) {
    case Leitura::Texto:
        return t;
    case Leitura::Inteiro: {
        const auto v = inteiro(t);
        if (!v)
            throw std::invalid_argument(
                QStringLiteral("'%1' não é um número inteiro válido (coluna %2).").arg(t).arg(coluna).toStdString());
        return *v;
    }
    case Leitura::Decimal: {
        const auto v = decimal(t);
        if (!v)
            throw std::invalid_argument(naoNumero(t, coluna).toStdString());
        return *v;
    }
    case Leitura::Valor:
        // Never fails: a value cell that is not a number is written as 0.
        return io::R5(decimal(t).value_or(0.0));
    case Leitura::Ncm: {
        const auto n = ncmOitoDigitos(t);
        if (!n)
            throw std::invalid_argument(
                QStringLiteral("'%1' não é uma NCM válida (coluna %2).").arg(t).arg(coluna).toStdString());
        return *n;
    }
    case Leitura::Data: {
        // Two formats are tried, so both "05/03/2024" and "5/3/2024" are accepted.
        QDate d = QDate::fromString(t.trimmed(), QStringLiteral("dd/MM/yyyy"));
        if (!d.isValid())
            d = QDate::fromString(t.trimmed(), QStringLiteral("d/M/yyyy"));
        if (!d.isValid())
            throw std::invalid_argument(
                QStringLiteral("'%1' não é uma data válida (coluna %2).").arg(t).arg(coluna).toStdString());
        return d;
    }
    }
    // Reached only for a Leitura value with no case above.
    return t;
}

// Reads a row's cells by the layout; columns are numbered from `primeira`.
QVector<QVariant> lerLinha(const LinhaCsv &linha, const QVector<ColunaCsv> &colunas, int primeira, bool todasAspas)
{
    // One value per layout column, null where the cell was empty after cleaning.
    QVector<QVariant> valores(colunas.size());
    for (int i = 0; i < colunas.size(); ++i) {
        try {
            // value() gives an empty string for a missing cell; with primeira = 1 the third layout
            // column reports column 3.
            valores[i] = lerCelula(colunas[i], linha.celulas.value(primeira - 1 + i), primeira + i, todasAspas);
        } catch (const std::invalid_argument &e) {
            // Rethrown carrying the row's file line, so erroNaLinha passes it on unchanged.
            throw ErroCsv(linha.numero, QString::fromStdString(e.what()));
        }
    }
    return valores;
}

// ------------------------------------------------------------- the commands

QString confirmacao(const QString &frase, const QString &lista, const QString &fim)
{
    // Every confirmation begins with the .CSV warning, followed by the phrase, the column list and
    // the closing question.
    return QStringLiteral("ATENÇÃO!!! O arquivo obrigatoriamente terá que ser na extensão .CSV\n\n") + frase
           + QStringLiteral(" \n") + lista + fim;
}

// Null counts as not editing, which lets podeImportar take an absent view of sub-record rows.
bool editando(const CachedView *v)
{
    return v && (v->state() == State::Editing || v->state() == State::Inserting);
}

// A DU-E must be open, and its items (and the rows the command adds) not
// being edited.
bool podeImportar(TDM &dm, const CachedView *linhas = nullptr)
{
    // The DU-E view must exist, be open and hold a row, or every import silently returns an
    // unexecuted result.
    const CachedView *due = visoesDue(dm).cdsProcesso_DUE;
    if (!due || !due->isOpen() || due->isEmpty())
        return false;
    return !editando(visoesDue(dm).cdsProcesso_DUE_Item) && !editando(linhas);
}

// A given filter replaces the remembered one; the folder of a chosen file is remembered for the
// next dialog, and a cancelled dialog gives an empty name and changes nothing.
QString escolherArquivo(Prompts &prompts, DialogoCsv &dialogo, const QString *filtro)
{
    if (filtro)
        dialogo.filtro = *filtro;
    const QString arquivo = prompts.abrirArquivo(kTituloAbrir, dialogo.pasta, dialogo.filtro);
    if (!arquivo.isEmpty())
        dialogo.pasta = QFileInfo(arquivo).absolutePath();
    return arquivo;
}

// The import runs in one batch of the process tree: what was posted is
// written back at the end, whatever stopped the loop.
template<class F>
void emLote(CachedView &v, F &&corpo)
{
    // Posts made by the body are held until endBatch, which writes them back.
    v.beginBatch();
    try {
        corpo();
    } catch (const std::exception &e) {
        // endBatch still runs after a failure, so the rows posted before the failing one are kept.
        try {
            v.endBatch();
        } catch (const std::exception &gravacao) {
            // When writing back fails too, both messages are joined into one runtime_error, and
            // the original exception type is lost.
            throw std::runtime_error(
                (QString::fromStdString(e.what()) + QLatin1Char('\n') + QString::fromStdString(gravacao.what()))
                    .toStdString());
        }
        // Rethrows the original exception, so an ErroCsv keeps its line number.
        throw;
    }
    // Reached only when the body finished without throwing.
    v.endBatch();
}

// The first item whose PRODUTO equals the key ignoring case, else the item
// numbered by it; nothing for a key that is neither.
bool localizarItem(CachedView &item, const QString &chave, bool porNumero)
{
    // An empty key never matches, so rows without a product code are counted as ignored by the
    // callers.
    if (chave.isEmpty())
        return false;
    // A successful locate moves the item view's cursor, and the next edit() works on that item.
    if (item.locate(QStringLiteral("PRODUTO"), chave))
        return true;
    if (!porNumero)
        return false;
    // Only keys that read as whole numbers are tried against COD_DUE_ITEM.
    const auto numero = inteiro(chave);
    return numero && item.locate(QStringLiteral("COD_DUE_ITEM"), *numero);
}

// Drops a pending insert or edit so a failed row leaves nothing half-written in the batch.
void cancelarSeEditando(CachedView *v)
{
    if (editando(v))
        v->cancel();
}

// The look-ups of the item import, indexed once per import.
class Consultas {
public:
    // Holds references, so the data module, the prompts and the window must outlive it; one
    // instance serves one import run.
    Consultas(TDM &dm, Prompts &prompts, const JanelaCsv &janela) : m_dm(dm), m_prompts(prompts), m_janela(janela) {}

    // NCM look-up and attribute step of the current item.
    void ncm(CachedView &item)
    {
        // Nothing happens for an item without an NCM, so its code, unit and attribute stay as they
        // were.
        QString ncm = item.text(QStringLiteral("NFE_NCM")).trimmed();
        if (ncm.isEmpty())
            return;
        // A spreadsheet that kept the NCM as a number lost its leading zero.
        if (const auto oito = ncmOitoDigitos(ncm); oito && *oito != ncm) {
            ncm = *oito;
            // Example: "1012100" becomes "01012100", and the corrected text is written back before
            // the look-up.
            item.setValue(QStringLiteral("NFE_NCM"), ncm);
        }
        // Opened before indiceNcm runs, since the index is built from the rows the open view
        // holds.
        CachedView &tabela = aberta(*m_dm.cdsNCM);
        std::optional<int> linha = indiceNcm().value(ncm, -1);
        // The -1 default marks an NCM missing from the index.
        if (*linha < 0) {
            linha.reset();
            // The search runs only after a Yes and when the window supplies one; it returns a
            // CODIGO text, which porCodigo turns into a row index.
            if (m_prompts.perguntar(QStringLiteral("NCM não cadastrado no sistema. Deseja consultar por NCM?"),
                                    kAtencao)
                && m_janela.pesquisar) {
                const QString codigo =
                    m_janela.pesquisar({QStringLiteral("TB_NCM order by NCM"), QStringLiteral("NCM, DESCRICAO, CODIGO"),
                                        2, QStringLiteral("CODIGO"), {}});
                // A blank or non-numeric choice leaves no row, and the item's NCM fields are then
                // cleared.
                if (const auto c = inteiro(codigo))
                    linha = porCodigo(tabela, *c);
            }
        }
        // The three NCM fields are cleared and the attribute step is skipped; ATRIBUTO keeps
        // whatever the file's column 6 put there.
        if (!linha) {
            for (const char *campo : {"NFE_NCM", "NFE_NCM_CODIGO", "NCM_UNIDADE_MEDIDA"})
                item.setValue(s(campo), QVariant());
            return;
        }
        const db::Row &r = *tabela.allRows().at(*linha);
        // The NCM text is rewritten from the table as well, so the item holds the table's own
        // spelling of the NCM.
        item.setValue(QStringLiteral("NFE_NCM_CODIGO"), tabela.rowValue(r, tabela.fieldIndex(QStringLiteral("CODIGO"))));
        item.setValue(QStringLiteral("NFE_NCM"), tabela.rowValue(r, tabela.fieldIndex(QStringLiteral("NCM"))));
        item.setValue(QStringLiteral("NCM_UNIDADE_MEDIDA"),
                      tabela.rowValue(r, tabela.fieldIndex(QStringLiteral("UNIDADE_MEDIDA"))));
        // Runs only once an NCM row is known, because the attribute table is filtered by the
        // item's NCM.
        atributo(item);
    }

    // The unit of column 9.
    void unidade(CachedView &item, const QString &u)
    {
        CachedView &tabela = aberta(*m_dm.cdsUnidadeNCM);
        std::optional<int> codigo;
        const int fSigla = tabela.fieldIndex(QStringLiteral("SIGLA"));
        const int fCodigo = tabela.fieldIndex(QStringLiteral("CODIGO"));
        // Built on the first call of the import; if the table is empty at that call, the scan runs
        // again on later calls.
        if (m_siglas.isEmpty() && !tabela.allRows().isEmpty()) {
            for (const db::RowPtr &r : tabela.allRows()) {
                const int c = tabela.rowValue(*r, fCodigo).toInt();
                const QString sigla = tabela.rowValue(*r, fSigla).toString().toUpper();
                if (!m_siglas.contains(sigla)) // the first row of a sigla is the one found
                    m_siglas.insert(sigla, c);
                m_codigos.insert(c);
            }
        }
        // A sigla matches first, ignoring case, and a number is taken as a code only when it is
        // nonzero and present in the table.
        if (const auto it = m_siglas.constFind(u.toUpper()); it != m_siglas.cend())
            codigo = *it;
        else if (const auto n = inteiro(u); n && *n != 0 && m_codigos.contains(*n))
            codigo = *n;
        if (!codigo) {
            // Declining any of the three prompts returns without touching ME_COMERCIALIZACAO, so
            // the item keeps its earlier unit.
            if (!m_prompts.perguntar(QStringLiteral("Unidade de medida (") + u
                                         + QStringLiteral(") não cadastrada no sistema. Deseja cadastrar agora?"),
                                     kAtencao))
                return;
            // Both prompts start with the cell's text as the default answer.
            const auto sigla = m_prompts.entrada(QStringLiteral("Digite a sigla da Unidade"), QStringLiteral("Unidade"), u);
            if (!sigla)
                return;
            const auto descricao =
                m_prompts.entrada(QStringLiteral("Digite a descrição da Unidade"), QStringLiteral("Unidade"), u);
            if (!descricao)
                return;
            tabela.append();
            try {
                tabela.setValue(QStringLiteral("SIGLA"), *sigla);
                tabela.setValue(QStringLiteral("DESCRICAO"), *descricao);
                tabela.post();
            } catch (...) {
                cancelarSeEditando(&tabela);
                throw;
            }
            // The code is read from the row just posted and added to both caches, so later rows
            // with the same sigla need no prompt.
            codigo = tabela.value(QStringLiteral("CODIGO")).toInt();
            m_siglas.insert(sigla->toUpper(), *codigo);
            m_codigos.insert(*codigo);
        }
        item.setValue(QStringLiteral("ME_COMERCIALIZACAO"), *codigo);
    }

    // Called when an import ends normally, so attribute choices are not carried into the next
    // import.
    void limpar() { m_escolhas.clear(); }

private:
    static CachedView &aberta(CachedView &v)
    {
        if (!v.isOpen())
            v.open();
        return v;
    }

    // Maps each NCM text to its row index in cdsNCM, built on first use in each import.
    const QHash<QString, int> &indiceNcm()
    {
        CachedView &tabela = *m_dm.cdsNCM;
        if (m_ncms.isEmpty()) {
            const int f = tabela.fieldIndex(QStringLiteral("NCM"));
            const auto &rows = tabela.allRows();
            // Walking backwards lets earlier rows overwrite later ones: an NCM on rows 3 and 7
            // maps to 3.
            for (int i = int(rows.size()) - 1; i >= 0; --i)
                m_ncms.insert(tabela.rowValue(*rows[i], f).toString(), i); // the first row of an NCM wins
        }
        return m_ncms;
    }

    // Linear scan used only after a user's search; returns the position in allRows(), the same
    // indexing indiceNcm uses.
    static std::optional<int> porCodigo(const CachedView &tabela, int codigo)
    {
        const int f = tabela.fieldIndex(QStringLiteral("CODIGO"));
        const auto &rows = tabela.allRows();
        for (int i = 0; i < rows.size(); ++i)
            if (tabela.rowValue(*rows[i], f).toInt() == codigo)
                return i;
        return std::nullopt;
    }

    // With no attribute rows for the NCM, the item keeps the attribute from the file.
    void atributo(CachedView &item)
    {
        const QString ncm = item.text(QStringLiteral("NFE_NCM"));
        CachedView &tabela = aberta(*m_dm.cdsNCM_Atributo);
        const int fNcm = tabela.fieldIndex(QStringLiteral("NCM"));
        const int fAtributo = tabela.fieldIndex(QStringLiteral("ATRIBUTO"));
        const int fCodigo = tabela.fieldIndex(QStringLiteral("CODIGO"));
        QVector<const db::Row *> linhas;
        for (const db::RowPtr &r : tabela.allRows())
            if (tabela.rowValue(*r, fNcm).toString() == ncm)
                linhas << r.get();
        if (linhas.isEmpty())
            return;
        // A single attribute row is taken without asking.
        if (linhas.size() == 1) {
            item.setValue(QStringLiteral("ATRIBUTO"), tabela.rowValue(*linhas[0], fAtributo));
            item.setValue(QStringLiteral("ATRIBUTO_CODIGO"), tabela.rowValue(*linhas[0], fCodigo));
            return;
        }
        // An NCM already settled earlier in this import reuses that answer, so the user is asked
        // at most once per NCM.
        for (const NFeTemp &e : std::as_const(m_escolhas)) {
            if (e.ncm == ncm) {
                item.setValue(QStringLiteral("ATRIBUTO"), e.atributo);
                item.setValue(QStringLiteral("ATRIBUTO_CODIGO"), e.atributoCodigo ? QVariant(*e.atributoCodigo) : QVariant());
                return;
            }
        }
        if (!m_janela.pesquisar)
            return;
        // The search is restricted to the NCM's own attribute rows.
        const QString escolhido = m_janela.pesquisar({QStringLiteral("TB_NCM_ATRIBUTO"),
                                                      QStringLiteral("NCM, ATRIBUTO, DESCRICAO, CODIGO"), 3,
                                                      QStringLiteral("CODIGO"), {{QStringLiteral("NCM"), ncm}}});
        const auto codigo = inteiro(escolhido);
        if (!codigo)
            return;
        // Only a code that belongs to one of the NCM's rows is accepted; any other choice leaves
        // ATRIBUTO as the file gave it.
        for (const db::Row *r : std::as_const(linhas)) {
            if (tabela.rowValue(*r, fCodigo).toInt() != *codigo)
                continue;
            NFeTemp e;
            // The choice is recorded together with the item's NCM code when that code is not null.
            e.ncm = ncm;
            if (const QVariant c = item.value(QStringLiteral("NFE_NCM_CODIGO")); !c.isNull())
                e.ncmCodigo = c.toInt();
            e.atributo = tabela.rowValue(*r, fAtributo).toString();
            e.atributoCodigo = *codigo;
            m_escolhas.append(e);
            item.setValue(QStringLiteral("ATRIBUTO"), e.atributo);
            item.setValue(QStringLiteral("ATRIBUTO_CODIGO"), *codigo);
            return;
        }
    }

    TDM &m_dm;
    Prompts &m_prompts;
    const JanelaCsv &m_janela;
    QHash<QString, int> m_ncms;      // NCM -> its first row in cdsNCM
    QHash<QString, int> m_siglas;    // SIGLA in upper case -> CODIGO
    // Every CODIGO of cdsUnidadeNCM, so a cell holding a numeric code can be accepted.
    QSet<int> m_codigos;
    TabelaNFeTemp m_escolhas;        // the attribute chosen per NCM in this import
};

// Adds one row to `linhas` (already under the current item) from the values.
void adicionarLinha(CachedView &linhas, const QVector<ColunaCsv> &colunas, const QVector<QVariant> &valores,
                    Alvo alvo, const CachedView &item)
{
    // Runs after the item row is posted, so the new row attaches to the current item.
    linhas.append();
    try {
        for (int i = 0; i < colunas.size(); ++i) {
            if (colunas[i].alvo != alvo)
                continue;
            QVariant v = valores[i];
            // Example: an empty quantity cell in a column marked csvQuantidadeDoItem takes the
            // item's QUANTIDADE_ME, say 12,5.
            if (v.isNull() && colunas[i].regra == Regra::OuQuantidadeItem)
                v = item.value(QStringLiteral("QUANTIDADE_ME"));
            // Null cells are skipped, leaving the new row's defaults.
            if (!v.isNull())
                linhas.setValue(s(colunas[i].campo), v);
        }
        linhas.post();
    } catch (...) {
        // The half-filled row is cancelled before rethrowing, so the batch never receives it.
        cancelarSeEditando(&linhas);
        throw;
    }
}

// Runs `passo` for each data row with the progress window; a failure of the
// row names its file line.
template<class F>
void paraCadaLinha(Prompts &prompts, const QVector<LinhaCsv> &rows, ResultadoCsv &resultado, F &&passo)
{
    // The bar's maximum is the number of data rows, advancing once per row handled.
    auto progresso = prompts.progresso(QStringLiteral("Importando arquivo CSV..."), int(rows.size()));
    for (const LinhaCsv &linha : rows) {
        // Checked before each row, so a cancel stops before the next row and the rows already
        // handled stay written.
        if (progresso->cancelado()) {
            resultado.cancelado = true;
            break;
        }
        // A step returning false stops the loop without counting that row; an exception from the
        // step also leaves the loop.
        if (!passo(linha))
            break;
        progresso->avancar();
    }
    progresso->fechar();
}

// Keeps an ErroCsv that already names its line, such as one thrown by lerLinha, and wraps any
// other exception with the row's line.
ErroCsv erroNaLinha(int linha, const std::exception &e)
{
    if (const auto *csv = dynamic_cast<const ErroCsv *>(&e))
        return *csv;
    return ErroCsv(linha, QString::fromStdString(e.what()));
}

} // namespace

// --------------------------------------------------------------------- public

ErroCsv::ErroCsv(int linha, const QString &motivo)
    : std::runtime_error(QStringLiteral("Erro na linha %1 do arquivo CSV: %2").arg(linha).arg(motivo).toStdString()),
      m_linha(linha), m_motivo(motivo)
{
}

// The headings come from colunasItens, so the confirmation always lists the columns the engine
// reads, in the same order.
QString textoConfirmacaoItens()
{
    // The layout's headings, broken into lines where the message always
    // broke them (with no comma after "DB Item").
    QString lista;
    const QVector<ColunaCsv> &colunas = colunasItens();
    for (int i = 0; i < colunas.size(); ++i) {
        lista += s(colunas[i].titulo);
        const int numero = i + 1;
        // Breaks follow headings 6, 10, 16, 19, 22 and 25; heading 32 ends its line without a
        // comma, and the last heading ends with a full stop.
        if (numero == colunas.size())
            lista += QLatin1Char('.');
        else if (numero == 32)
            lista += QLatin1Char('\n');
        else if (numero == 6 || numero == 10 || numero == 16 || numero == 19 || numero == 22 || numero == 25)
            lista += QStringLiteral(",\n");
        else
            lista += QStringLiteral(", ");
    }
    return confirmacao(QStringLiteral("As informações terão que estar nesta ordem:"), lista,
                       QStringLiteral("\nConfirma a importação do arquivo?"));
}

QString textoConfirmacaoPeso()
{
    return confirmacao(QStringLiteral("As informações terão que estar nesta ordem:"),
                       QStringLiteral("Código do Produto, Item, Peso Líquido."),
                       QStringLiteral("\n\nConfirma a importação do arquivo?"));
}

QString textoConfirmacaoSubRegistro(SubRegistroCsv tipo)
{
    return confirmacao(QStringLiteral("Os informações terão que estar nesta ordem:"), layoutSubRegistro(tipo).lista,
                       QStringLiteral("\n\nConfirma a importação do arquivo?"));
}

// The lambdas capture dm and prompts by reference, so both must outlive the returned JanelaCsv.
JanelaCsv janelaCsvPadrao(TDM &dm, Prompts &prompts, Pesquisador pesquisar)
{
    JanelaCsv j;
    j.novoItem = [&dm, &prompts] {
        CachedView &capa = *visoesDue(dm).cdsProcesso_DUE_Capa_Item;
        CachedView &item = *visoesDue(dm).cdsProcesso_DUE_Item;
        // Without a capa-item row, a Yes leaves no row being inserted, which makes
        // importarCsvItens stop at that row; a No appends a blank item.
        if (capa.isEmpty()) {
            if (prompts.perguntar(QStringLiteral("Não existe uma capa padrão para os itens, deseja cadastrar agora?"),
                                  kAtencao))
                return;
            item.append();
            return;
        }
        item.append();
        for (const char *campo : {"ENQUADRAMENTO_1", "ENQUADRAMENTO_2", "ENQUADRAMENTO_3", "ENQUADRAMENTO_4",
                                  "PRIORIDADE_CARGA", "PRIORIDADE_CARGA_DATA", "PRIORIDADE_CARGA_DESC", "CONDICAO_VENDA",
                                  "COMISSAO_AGENTE_PERCENTUAL", "TIPO_DECLARACAO", "PAIS_DESTINO"}) {
            const QVariant v = capa.value(s(campo));
            // Only capa values that are neither null nor an empty string are copied, so a blank
            // capa field leaves the new item's default.
            if (!v.isNull() && !(v.typeId() == QMetaType::QString && v.toString().isEmpty()))
                item.setValue(s(campo), v);
        }
    };
    j.gravarItem = [&dm] { visoesDue(dm).cdsProcesso_DUE_Item->post(); };
    j.pesquisar = std::move(pesquisar);
    return j;
}

// In include mode each row appends an item; in change mode the first cell must match an existing
// item's PRODUTO, and numbers are not tried.
ResultadoCsv importarCsvItens(TDM &dm, Prompts &prompts, const JanelaCsv &janela, DialogoCsv &dialogo)
{
    ResultadoCsv resultado;
    CachedView &item = *visoesDue(dm).cdsProcesso_DUE_Item;
    CachedView &drawback = *visoesDue(dm).cdsProcesso_DUE_Item_Drawback;
    if (!podeImportar(dm))
        return resultado;
    // Declining the confirmation returns an unexecuted result, before any file is chosen.
    if (!prompts.perguntar(textoConfirmacaoItens(), kAtencao, false))
        return resultado;
    const bool incluir =
        prompts.perguntar(QStringLiteral("Deseja incluir/adicionar os itens?\nClique em \"Não\" para alterar."),
                          kAtencao, false);
    bool dadosCapa = false, copiarCodigo = false;
    if (incluir) {
        // The capa question is asked only when a capa-item row exists; in change mode neither
        // question is asked and both stay false.
        if (!visoesDue(dm).cdsProcesso_DUE_Capa_Item->isEmpty())
            dadosCapa = prompts.perguntar(
                QStringLiteral("Deseja utilizar os dados da capa e ignorar os dados da planilha?"), kAtencao);
        copiarCodigo = prompts.perguntar(QStringLiteral("Deseja copiar o código do produto para a descrição?"), kAtencao);
    }
    const QString filtro = QStringLiteral("Arquivo XML (*.csv);;Todos os Arquivos (*.*)");
    const QString arquivo = escolherArquivo(prompts, dialogo, &filtro);
    if (arquivo.isEmpty())
        return resultado;
    // From here on the result counts as executed, even if reading the file then throws.
    resultado.executado = true;

    const QVector<ColunaCsv> &colunas = colunasItens();
    const QVector<LinhaCsv> rows = lerArquivoCsv(arquivo, int(colunas.size()));
    resultado.linhas = int(rows.size());
    Consultas consultas(dm, prompts, janela);
    // Falls back to posting the item view when the window gives no way to write the item.
    const auto gravar = janela.gravarItem ? janela.gravarItem : std::function<void()>([&item] { item.post(); });

    emLote(item, [&] {
        paraCadaLinha(prompts, rows, resultado, [&](const LinhaCsv &linha) {
            // The whole row is read first: a cell that is not a number
            // stops the import before this row changes anything.
            const QVector<QVariant> v = lerLinha(linha, colunas, 1, false);
            if (incluir) {
                if (janela.novoItem)
                    janela.novoItem();
                else
                    item.append();
                // If novoItem left no row being inserted, the import stops here; earlier rows are
                // kept by the batch.
                if (item.state() != State::Inserting) {
                    resultado.interrompido = true;
                    prompts.avisar(QStringLiteral("Nenhum item foi incluído: a importação parou na linha %1 do "
                                                  "arquivo. As linhas anteriores foram gravadas.")
                                       .arg(linha.numero));
                    return false;
                }
            } else {
                // In change mode a key that matches no item is shown to the user, counted as
                // ignored, and the import continues.
                const QString chave = v[0].toString();
                if (!localizarItem(item, chave, false)) {
                    prompts.informar(chave);
                    ++resultado.ignoradas;
                    return true;
                }
                item.edit();
            }
            try {
                // The unit as it is before this row's own unit column.
                const bool unidade10 = item.value(QStringLiteral("ME_COMERCIALIZACAO")).toInt() == 10;
                for (int i = 0; i < colunas.size(); ++i) {
                    const ColunaCsv &c = colunas[i];
                    // Drawback columns are written after the item row, and the capa-item columns
                    // are skipped when the user chose the capa's data.
                    if (c.alvo != Alvo::Item || (dadosCapa && c.regra == Regra::CapaItem))
                        continue;
                    if (!v[i].isNull()) {
                        switch (c.regra) {
                        case Regra::Descricao:
                            // Column 1 has already written PRODUTO, so a product "P10" and
                            // description "Pump" give "P10-Pump".
                            item.setValue(s(c.campo), copiarCodigo ? item.text(QStringLiteral("PRODUTO"))
                                                                         + QLatin1Char('-') + v[i].toString()
                                                                   : v[i]);
                            break;
                        case Regra::QuantidadeMe:
                            if (!unidade10)
                                item.setValue(s(c.campo), v[i]);
                            break;
                        case Regra::PesoLiquido:
                            // Example: with unit 10, a weight of 12,5 sets both PESO_LIQUIDO and
                            // QUANTIDADE_ME to 12,5, and the row's own Quantidade ME cell is
                            // ignored.
                            item.setValue(s(c.campo), v[i]);
                            if (unidade10)
                                item.setValue(QStringLiteral("QUANTIDADE_ME"), v[i]);
                            break;
                        case Regra::Unidade:
                            consultas.unidade(item, v[i].toString());
                            break;
                        default:
                            item.setValue(s(c.campo), v[i]);
                        }
                    }
                    // Index 5 is "Atributo"; the NCM from column 4 is resolved here, so an
                    // attribute choice from the tables overwrites the file's attribute.
                    if (i == 5) // after the attribute column
                        consultas.ncm(item);
                }
                gravar();
                // A drawback row is added only when the "DB Tipo" cell is filled, using the file's
                // columns 28 to 35.
                if (!v[kColunaDrawback - 1].isNull())
                    adicionarLinha(drawback, colunas, v, Alvo::Drawback, item);
            } catch (const std::exception &e) {
                // The drawback row is cancelled before the item, and the error carries the row's
                // file line out of the batch.
                cancelarSeEditando(&drawback);
                cancelarSeEditando(&item);
                throw erroNaLinha(linha.numero, e);
            }
            // Ignored rows and the row that stopped the import are not counted.
            ++resultado.gravadas;
            if (janela.repintar)
                janela.repintar();
            return true;
        });
        // The import ends on the first item once anything was written.
        // Only here: moving there after each row re-read the first item's
        // sub-records every time, and the next row finds its item by key
        // or appends whatever the cursor is on.
        if (resultado.gravadas > 0)
            item.first();
    });
    // Runs only when the batch finished without an exception.
    consultas.limpar();
    return resultado;
}

// Each row sets PESO_LIQUIDO on one existing item; no item is ever added.
ResultadoCsv importarCsvPeso(TDM &dm, Prompts &prompts, DialogoCsv &dialogo)
{
    ResultadoCsv resultado;
    CachedView &item = *visoesDue(dm).cdsProcesso_DUE_Item;
    if (!podeImportar(dm))
        return resultado;
    if (!prompts.perguntar(textoConfirmacaoPeso(), kAtencao, false))
        return resultado;
    const QString arquivo = escolherArquivo(prompts, dialogo, nullptr);
    if (arquivo.isEmpty())
        return resultado;
    resultado.executado = true;

    static const QVector<ColunaCsv> colunas{
        {"Código do Produto", Alvo::Item, "PRODUTO"},
        {"Item", Alvo::Item, "COD_DUE_ITEM"},
        {"Peso Líquido", Alvo::Item, "PESO_LIQUIDO", Leitura::Decimal},
    };
    const QVector<LinhaCsv> rows = lerArquivoCsv(arquivo, int(colunas.size()));
    resultado.linhas = int(rows.size());
    emLote(item, [&] {
        paraCadaLinha(prompts, rows, resultado, [&](const LinhaCsv &linha) {
            // Straight quotes are removed as well as curly ones.
            const QVector<QVariant> v = lerLinha(linha, colunas, 1, true);
            const QString produto = v[0].toString(), numero = v[1].toString();
            bool achou = false;
            // The product code wins; the item number is tried only when the product cell is empty.
            if (!produto.isEmpty())
                achou = item.locate(QStringLiteral("PRODUTO"), produto);
            else if (const auto n = inteiro(numero))
                achou = item.locate(QStringLiteral("COD_DUE_ITEM"), *n);
            // A row without a weight is ignored rather than clearing the item's weight.
            if (!achou || v[2].isNull()) {
                ++resultado.ignoradas;
                return true;
            }
            try {
                item.edit();
                item.setValue(QStringLiteral("PESO_LIQUIDO"), v[2]);
                item.post();
            } catch (const std::exception &e) {
                cancelarSeEditando(&item);
                throw erroNaLinha(linha.numero, e);
            }
            ++resultado.gravadas;
            return true;
        });
    });
    // Runs only after a batch with no exception, even when nothing was written.
    item.first();
    return resultado;
}

// Each row adds one row to the sub-record's view under the matching item, or, for a sub-record
// without a view, writes its fields into that item.
ResultadoCsv importarCsvSubRegistro(SubRegistroCsv tipo, TDM &dm, Prompts &prompts, DialogoCsv &dialogo)
{
    ResultadoCsv resultado;
    const LayoutSubRegistro &layout = layoutSubRegistro(tipo);
    CachedView &item = *visoesDue(dm).cdsProcesso_DUE_Item;
    CachedView *linhas = layout.visao ? visoesDue(dm).*layout.visao : nullptr;
    // Also refuses while the sub-record view is being edited, since each row appends to it.
    if (!podeImportar(dm, linhas))
        return resultado;
    if (!prompts.perguntar(textoConfirmacaoSubRegistro(tipo), kAtencao, false))
        return resultado;
    const QString filtro = QStringLiteral("Arquivo CSV (*.CSV);;Todos os Arquivos (*.*)");
    const QString arquivo = escolherArquivo(prompts, dialogo, &filtro);
    if (arquivo.isEmpty())
        return resultado;
    // Asked as it always was; every row adds a row whatever the answer.
    prompts.perguntar(QStringLiteral("Deseja que o sistema faça inclusão?"), kAtencao, false);
    resultado.executado = true;

    // The key column comes first, so the layout's columns are numbered from 2 in error messages.
    QVector<ColunaCsv> colunas{{"", Alvo::Item, "PRODUTO"}};
    colunas += layout.colunas;
    const QVector<LinhaCsv> rows = lerArquivoCsv(arquivo, int(colunas.size()));
    resultado.linhas = int(rows.size());
    emLote(item, [&] {
        paraCadaLinha(prompts, rows, resultado, [&](const LinhaCsv &linha) {
            const QVector<QVariant> v = lerLinha(linha, colunas, 1, true);
            // Matches by PRODUTO first, then by a numeric COD_DUE_ITEM; rows naming neither are
            // ignored.
            if (!localizarItem(item, v[0].toString(), true)) {
                ++resultado.ignoradas;
                return true;
            }
            try {
                // Column 0 targets the item, so adicionarLinha with Alvo::Linha never copies the
                // key into the sub-record row.
                if (linhas) {
                    adicionarLinha(*linhas, colunas, v, Alvo::Linha, item);
                } else {
                    item.edit();
                    // Starts at 1 so the key is never written back into PRODUTO; empty cells keep
                    // the item's current values.
                    for (int i = 1; i < colunas.size(); ++i)
                        if (!v[i].isNull())
                            item.setValue(s(colunas[i].campo), v[i]);
                    item.post();
                }
            } catch (const std::exception &e) {
                // A failed sub-record row was already cancelled inside adicionarLinha; here only a
                // pending item edit is dropped.
                cancelarSeEditando(&item);
                throw erroNaLinha(linha.numero, e);
            }
            ++resultado.gravadas;
            return true;
        });
    });
    return resultado;
}

// One header line, then one line per row of the NF reference view, in the field order of campos.
QByteArray conteudoCsvNfRef(TDM &dm)
{
    CachedView &nf = *visoesDue(dm).cdsProcesso_DUE_Item_NF_Ref;
    QStringList linhas{QStringLiteral(
        "ITEM NF REF;ITEM;CHAVE;QTDE ESTATISTICA;NCM;CFOP;UNIDADE TRIB.;QTDE TRIBUTAÇÃO;PAIS IMPORTADOR")};
    static const char *const campos[] = {"COD_DUE_ITEM_NF_REF", "ITEM", "CHAVE", "QTDE_MED_ESTATISTICA", "NCM",
                                         "CFOP", "UNIDADE_TRIBUTAVEL", "QTDE_TRIBUTACAO", "PAIS_IMPORTADOR"};
    // When the view is closed, only the header is produced.
    for (int r = 0; nf.isOpen() && r < nf.recordCount(); ++r) {
        QStringList celulas;
        for (const char *campo : campos) {
            const QVariant v = nf.value(r, nf.fieldIndex(s(campo)));
            // Null fields become empty cells and doubles use a decimal comma; other values use
            // their text form.
            if (v.isNull())
                celulas << QString();
            else if (v.typeId() == QMetaType::Double)
                celulas << io::comoTexto(v.toDouble(), io::Separador::Virgula);
            else
                celulas << v.toString();
        }
        linhas << celulas.join(QLatin1Char(';'));
    }
    // Lines end with CRLF, the last line included, and the text is encoded as Windows-1252, the
    // encoding the imports read.
    return io::paraWindows1252(linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Returns false without writing when no item is loaded or the save dialog is cancelled.
bool exportarCsvNfRef(TDM &dm, Prompts &prompts, const Clock &relogio,
                      const std::function<void(const QString &pasta)> &abrirPasta)
{
    CachedView &item = *visoesDue(dm).cdsProcesso_DUE_Item;
    if (!item.isOpen() || item.isEmpty())
        return false;
    QString pasta;
    // The configuration's PATH_XML_SAVE is the default folder; without it the dialog gets the bare
    // file name.
    if (dm.cdsConfiguracao && dm.cdsConfiguracao->isOpen() && !dm.cdsConfiguracao->isEmpty())
        pasta = dm.cdsConfiguracao->text(QStringLiteral("PATH_XML_SAVE"));
    // Named after the clock's current day as day, month and four-digit year run together, so two
    // exports on one day suggest the same name.
    const QString nome = QStringLiteral("CSV-") + relogio.today().toString(QStringLiteral("ddMMyyyy"))
                         + QStringLiteral(".csv");
    QString arquivo = prompts.salvarArquivo(QStringLiteral("Salvar arquivo CSV"),
                                            pasta.isEmpty() ? nome : QDir(pasta).filePath(nome),
                                            QStringLiteral("Arquivo CSV (*.csv)"));
    if (arquivo.isEmpty())
        return false;
    // The test is case-sensitive, so a name ending in ".CSV" still gets ".csv" appended.
    if (!arquivo.endsWith(QStringLiteral(".csv")))
        arquivo += QStringLiteral(".csv");
    const QByteArray bytes = conteudoCsvNfRef(dm);
    io::gravarArquivoOuFalhar(arquivo, bytes);
    // Given the folder of the written file, only after the write has returned.
    if (abrirPasta)
        abrirPasta(QFileInfo(arquivo).absolutePath());
    return true;
}

} // namespace vestra::due
