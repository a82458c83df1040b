// due_csv_import_5000: the DU-E item import of a 5,000-row CSV file in add
// mode (every question answered by a script, each row with an NCM and a
// unit to look up), through the data module's views; against splitting the
// same file and inserting the same rows with one prepared insert of our own
// statement layer, in one transaction. Goal: the import within 2.0 times
// the raw path. Both run on the embedded engine, in the same run.

#include "app/core/TDM.h"
#include "due/core/CsvDue.h"
#include "platform/io/CodePage.h"
#include "platform/io/Csv.h"
#include "platform/io/Numero.h"
#include "platform/prompts/Prompts.h"
#include "testing/TempDatabase.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace vestra;

namespace {

// Number of data rows written to the CSV file. BM_due_csv_import_5000 also expects the import to
// report exactly this many rows written.
constexpr int kLinhas = 5000;

// Fixture for both CSV benchmarks. It fills a temporary database with one process, its DU-E, one
// cover item, the unit of measure 10 and one NCM row. It then writes the CSV file into a temporary
// folder.
struct CsvDb {
    fixtures::TempDatabase temp;
    QTemporaryDir pasta;
    QString arquivo;
    CsvDb()
    {
        db::Connection c;
        c.open(temp.params());
        c.executeDirect(QStringLiteral("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP-1')"));
        c.executeDirect(QStringLiteral("insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE) values (1, 1)"));
        c.executeDirect(QStringLiteral("insert into PROCESSO_DUE_CAPA_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, "
                                       "COD_DUE_CAPA_ITEM, ENQUADRAMENTO_1, PAIS_DESTINO) values (1, 1, 1, '80000', 'US')"));
        c.executeDirect(QStringLiteral("update or insert into TB_UNIDADE_MEDIDA (CODIGO, DESCRICAO, SIGLA) values "
                                       "(10, 'QUILOGRAMA LIQUIDO', 'KGL') matching (CODIGO)"));
        // The new NCM code is the current maximum plus one, so it cannot collide with rows already
        // in the table. On an empty table, coalesce gives 0 and the row gets code 1.
        const int ncm = c.queryValue(QStringLiteral("select coalesce(max(CODIGO), 0) from TB_NCM")).toInt();
        c.executeDirect(QStringLiteral("insert into TB_NCM (CODIGO, NCM, NCM_DESTAQUE, UNIDADE_MEDIDA) values "
                                       "(?, '09011110', '', 10)"),
                        {ncm + 1});

        // Header row. The raw path skips it by starting its row loop at index 1.
        QString t = QStringLiteral("Codigo;Descricao;Complemento;NCM;CFOP;Atributo;QtdeME;Peso;Unidade;QtdeMC;CV;LE;"
                                   "Seguro;Frete\r\n");
        for (int i = 1; i <= kLinhas; ++i) {
            // Every row has 36 fields, so join writes 35 separators. Indexes left unset (5 and 14
            // to 34) stay empty. Index 35 holds the justification.
            QStringList k(36);
            k[0] = QStringLiteral("CAFE-%1").arg(i);
            k[1] = QStringLiteral("Café cru em grão, tipo 2, peneira 17/18, lote %1").arg(i);
            k[2] = QStringLiteral("Safra 2026");
            k[3] = QStringLiteral("0901.11.10");
            k[4] = QStringLiteral("7101");
            k[6] = QStringLiteral("60");
            k[7] = QStringLiteral("60,5");
            k[8] = QStringLiteral("KGL");
            k[9] = QStringLiteral("1");
            // Thousands dot and decimal comma. For i = 1, 100 + 1 % 900 is 101, giving "1.101,50".
            // For i = 900 the value wraps back to 100, giving "1.100,50".
            k[10] = QStringLiteral("1.%1,50").arg(100 + i % 900);
            k[11] = QStringLiteral("1.%1,00").arg(100 + i % 900);
            k[12] = QStringLiteral("12,5");
            k[13] = QStringLiteral("100");
            k[35] = QStringLiteral("Sem justificativa");
            t += k.join(QLatin1Char(';')) + QStringLiteral("\r\n");
        }
        arquivo = QDir(pasta.path()).filePath(QStringLiteral("itens.csv"));
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the CSV file");
        // The file is stored in Windows-1252, so readers must decode it with that code page to get
        // the accented descriptions back.
        f.write(io::paraWindows1252(t));
    }
    // Deletes every item. Both benchmarks call it with timing paused, so each iteration inserts
    // into an empty item table.
    void limpar()
    {
        db::Connection c;
        c.open(temp.params());
        c.executeDirect(QStringLiteral("delete from PROCESSO_DUE_ITEM"));
    }
};

// Function-local static: the fixture is built on first use and then shared by both benchmarks in
// the run.
CsvDb &csv()
{
    static CsvDb db;
    return db;
}

// Yes to the confirmation and to adding, No to the other questions, the
// file to the dialog.
class Respostas : public Prompts {
public:
    explicit Respostas(QString arquivo) : m_arquivo(std::move(arquivo)) {}
    // Answers by message text alone. Only the import confirmation and the add-mode question get
    // BotaoSim; every other message gets BotaoNao, whatever the default button.
    Botao mensagem(Icone, const QString &, const QString &texto, Botoes, Botao) override
    {
        return texto.contains(QStringLiteral("Confirma a importação")) || texto.contains(QStringLiteral("incluir/adicionar"))
                   ? BotaoSim
                   : BotaoNao;
    }
    // No value is returned, so any input question is treated as cancelled.
    std::optional<QString> entrada(const QString &, const QString &, const QString &, bool) override { return {}; }
    QString abrirArquivo(const QString &, const QString &, const QString &) override { return m_arquivo; }
    QString salvarArquivo(const QString &, const QString &, const QString &) override { return {}; }
    QString escolherPasta(const QString &, const QString &) override { return {}; }
    // The progress object ignores every update and never reports cancellation, so the import is
    // never stopped from here.
    std::unique_ptr<Progresso> progresso(const QString &, int, int) override
    {
        struct Nada : Progresso {
            void definirMaximo(int) override {}
            void definirTexto(const QString &) override {}
            void avancar() override {}
            bool cancelado() const override { return false; }
            void fechar() override {}
        };
        return std::make_unique<Nada>();
    }

private:
    QString m_arquivo;
};

void BM_due_csv_import_5000_raw(benchmark::State &state)
{
    db::Connection c;
    c.open(csv().temp.params());
    // The insert is prepared once, outside the timed loop. setTransaction later moves it into each
    // iteration's transaction.
    std::unique_ptr<db::Statement> insert;
    {
        db::Transaction tx(c);
        insert = std::make_unique<db::Statement>(
            tx, QStringLiteral("insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, PRODUTO, "
                               "NFE_DESCRICAO, DESCRICAO_COMPLEMENTAR, NFE_NCM, NFE_NCM_CODIGO, NCM_UNIDADE_MEDIDA, "
                               "CFOP, QUANTIDADE_ME, PESO_LIQUIDO, ME_COMERCIALIZACAO, QUANTIDADE_MC, VALOR_CV, "
                               "VALOR_LE, VALOR_SEGURO, VALOR_FRETE, ENQUADRAMENTO_1, PAIS_DESTINO, JUSTIFICATIVA, "
                               "COMISSAO_AGENTE_VALOR, CRIACAO, ALTERACAO) values (1, 1, ?, ?, ?, ?, ?, 1, 10, ?, ?, "
                               "?, 10, ?, ?, ?, ?, ?, '80000', 'US', ?, 0, '20261213094105', '20261213094105')"));
        tx.commit();
    }
    // Removes the thousands dots, then parses with io::lerNumero. A field it cannot read becomes
    // 0. Example: "1.101,50" is parsed as "1101,50".
    auto numero = [](QString t) { return io::lerNumero(t.remove(QLatin1Char('.'))).valor.value_or(0); };
    for (auto _ : state) {
        QFile f(csv().arquivo);
        f.open(QIODevice::ReadOnly);
        // The whole file is read, decoded and split inside every iteration, so file handling is
        // timed just as it is in the import.
        const QStringList linhas =
            io::dividirLinhas(io::decodificarArquivo(f.readAll(), io::Codificacao::Windows1252), QLatin1Char(';'));
        db::Transaction tx(c);
        insert->setTransaction(tx);
        // Starting at 1 skips the header. i is also bound as COD_DUE_ITEM, so items get codes 1 to
        // 5000 in file order.
        for (int i = 1; i < linhas.size(); ++i) {
            QStringList k = io::dividirCampos(linhas[i], QLatin1Char(';'));
            // Pads short rows so that indexes up to 35 always exist.
            k.resize(36);
            // The NCM goes in without dots: "0901.11.10" becomes "09011110". Field 8 (the unit) is
            // not bound, because the unit code 10 is fixed in the SQL.
            insert->bindAll({i, k[0], k[1], k[2], QString(k[3]).remove(QLatin1Char('.')), k[4], numero(k[6]),
                             numero(k[7]), numero(k[9]), numero(k[10]), numero(k[11]), numero(k[12]), numero(k[13]),
                             k[35]});
            insert->execute();
        }
        tx.commit();
        // The delete is kept out of the timed figure.
        state.PauseTiming();
        csv().limpar();
        state.ResumeTiming();
    }
}

void BM_due_csv_import_5000(benchmark::State &state)
{
    // A fixed clock keeps the creation and change timestamps identical across runs.
    FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(9, 41, 5))};
    TDM dm(csv().temp.params(), clock);
    dm.abrirVisoesIniciais();
    Respostas respostas(csv().arquivo);
    // The import window settings are built once, outside the loop.
    const due::JanelaCsv janela = due::janelaCsvPadrao(dm, respostas, {});
    due::DialogoCsv dialogo;
    for (auto _ : state) {
        // Reloading process 1 is untimed, so each import starts from a freshly opened process.
        state.PauseTiming();
        dm.cdsProcesso->close();
        dm.cdsProcesso->setParam(QStringLiteral("NUM_CODIGO"), 1);
        dm.cdsProcesso->open();
        state.ResumeTiming();
        const due::ResultadoCsv r = due::importarCsvItens(dm, respostas, janela, dialogo);
        // A row count other than kLinhas marks the run as failed instead of reporting a time for
        // different work.
        if (r.gravadas != kLinhas)
            state.SkipWithError("not every row was imported");
        state.PauseTiming();
        // The process view is closed before the items are deleted, so the view is not left holding
        // the rows being removed.
        dm.cdsProcesso->close();
        csv().limpar();
        state.ResumeTiming();
    }
}

} // namespace

// One iteration per repetition: each of the three repetitions times exactly one full 5,000-row
// import.
BENCHMARK(BM_due_csv_import_5000_raw)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_due_csv_import_5000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
