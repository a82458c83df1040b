// "&Exportar CSV" of the party registers: the file byte for byte (code
// page, CR LF, ";" after every value), values as stored, a value that
// holds ";" quoted, an empty register, the file name chosen, a cancel.

#include "app/core/TDM.h"
#include "platform/db/CachedView.h"
#include "platform/io/Csv.h"
#include "processes/core/ExportacaoCadastros.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vestra;
using fixtures::ScriptedPrompts;

namespace {

// Each test gets a fresh temporary database, a temporary output folder, a fixed clock and scripted
// prompts.
class ExportacaoCadastrosTest : public ::testing::Test {
protected:
    fixtures::TempDatabase temp;
    QTemporaryDir saida;
    FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
    std::unique_ptr<TDM> dm;
    ScriptedPrompts prompts;

    void SetUp() override
    {
        dm = std::make_unique<TDM>(temp.params(), clock);
        // The configuration table is left with one row whose PATH_XML_SAVE is the output folder.
        sql("delete from CONFIGURACOES");
        dm->conexao().executeDirect(QStringLiteral("insert into CONFIGURACOES (NR_SERIE, PATH_XML_SAVE) values (1, ?)"),
                                    {saida.path()});
    }
    void sql(const char *text) { dm->conexao().executeDirect(QString::fromUtf8(text)); }
    QString caminho(const QString &nome) const { return QDir(saida.path()).filePath(nome); }
    QByteArray ler(const QString &nome) const
    {
        QFile f(caminho(nome));
        // A missing file reads as "<ausente>", so it never equals an expected empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
    }
    // Exports with the save dialog answered `nome` and the success message.
    void exportar(CadastroCsv cadastro, const QString &nome)
    {
        // Answers are scripted before the call. The initial views are opened after the test's
        // inserts, so they see those rows.
        prompts.arquivo(QStringLiteral("Salvar arquivo CSV"), caminho(nome));
        prompts.mensagem(QStringLiteral("Arquivo salvo com sucesso!"));
        dm->abrirVisoesIniciais();
        exportarCsvCadastro(*dm, prompts, cadastro);
    }
};

TEST_F(ExportacaoCadastrosTest, FabricanteDeUmaLinhaByteAByte)
{
    sql("insert into FABRICANTE (CODIGO_FABRICANTE, CODIGO, NOME, NOME_RESUMIDO, TIPO_PESSOA, CNPJ, ENDERECO, CEP, "
        "CIDADE, UF, COD_PAIS, NOME_PAIS, DDD1, TELEFONE1, CLIENTE_ORIGEM) values (3, 3, 'Metalúrgica Ação Ltda', "
        "'ACAO', 'J', '11222333000181', 'Rua das Flores, 10', '01310100', 'São Paulo', 'SP', '105', 'BRASIL', 11, "
        "33334444, 8)");
    exportar(CadastroCsv::Fabricante, QStringLiteral("fab.csv"));

    // Compared byte for byte. Header and row each end with ";" and CR LF, unset columns stay empty
    // between separators, and any change of encoding, column order or line ending fails the test.
    const QByteArray esperado =
        "CODIGO_FABRICANTE;CODIGO;NOME;NOME_RESUMIDO;TIPO_PESSOA;CNPJ;CPF;EXTERIOR;ENDERECO;BAIRRO;CEP;CIDADE;UF;"
        "ESTADO;COD_PAIS;NOME_PAIS;TIPO_TEL1;DDD1;TELEFONE1;TIPO_TEL2;DDD2;TELEFONE2;OBSERVACAO;CONTATO;EMAIL;SITE;\r\n"
        "3;3;Metal\xFArgica A\xE7\xE3o Ltda;ACAO;J;11222333000181;;;Rua das Flores, 10;;01310100;S\xE3o Paulo;SP;;105;"
        "BRASIL;;11;33334444;;;;;;;;\r\n";
    EXPECT_EQ(ler(QStringLiteral("fab.csv")), esperado);
    EXPECT_TRUE(ler(QStringLiteral("fab.csv")).contains(QByteArray("\x53\xE3\x6F\x20\x50\x61\x75\x6C\x6F")));
    // The last prompt seen is recorded as title|text.
    EXPECT_EQ(prompts.vistos().last(), QStringLiteral("Salvando arquivo|Arquivo salvo com sucesso!"));
}

TEST_F(ExportacaoCadastrosTest, ClientesComoGravadosDoPrimeiroRegistroEPosicaoMantida)
{
    sql("insert into CLIENTES (CODIGO, NOME, CNPJ, CPF, CEP, VENCTO_PROCURACAO, SALDO, TIPO_PESSOA) values (1, "
        "'Café Bom; \"Exportação\"', '11222333000181', null, '01310100', DATE '2027-03-05', 1234.5, 'J')");
    sql("insert into CLIENTES (CODIGO, NOME) values (2, 'Segundo')");
    dm->abrirVisoesIniciais();
    // The second client is made current, to check that the export leaves the position where it
    // was.
    dm->cdsClientes->setCurrentIndex(1);
    // The name is chosen without an extension, and the file is written as cli.csv.
    prompts.arquivo(QStringLiteral("Salvar arquivo CSV"), caminho(QStringLiteral("cli")));
    prompts.mensagem(QStringLiteral("Arquivo salvo com sucesso!"));
    exportarCsvCadastro(*dm, prompts, CadastroCsv::Cliente);
    EXPECT_EQ(dm->cdsClientes->currentIndex(), 1);

    const QString texto = QString::fromLatin1(ler(QStringLiteral("cli.csv")));
    const QStringList linhas = io::dividirLinhas(texto, QLatin1Char(';'));
    ASSERT_EQ(linhas.size(), 3);
    const QStringList cabecalho = io::dividirCampos(linhas[0], QLatin1Char(';'));
    const QStringList primeira = io::dividirCampos(linhas[1], QLatin1Char(';'));
    ASSERT_EQ(cabecalho.size(), 40); // 39 columns, each followed by ";"
    ASSERT_EQ(primeira.size(), 40);
    auto campo = [&](const char *nome) { return primeira[cabecalho.indexOf(QString::fromLatin1(nome))]; };
    EXPECT_EQ(campo("CODIGO"), QStringLiteral("1"));
    EXPECT_EQ(campo("NOME"), QString::fromUtf8("Café Bom; \"Exportação\""));
    EXPECT_EQ(campo("CNPJ"), QStringLiteral("11222333000181"));
    EXPECT_EQ(campo("CPF"), QString());
    // Stored values come out as day/month/year for the date and with a comma as the decimal
    // separator.
    EXPECT_EQ(campo("VENCTO_PROCURACAO"), QStringLiteral("05/03/2027"));
    EXPECT_EQ(campo("SALDO"), QStringLiteral("1234,5"));
    // SALDO at index 27 fixes the column order.
    EXPECT_EQ(cabecalho.indexOf(QStringLiteral("SALDO")), 27);
    EXPECT_TRUE(io::dividirCampos(linhas[2], QLatin1Char(';'))[0] == QStringLiteral("2"));
    // Only the value holding ";" and quotes is quoted, its quotes doubled.
    EXPECT_TRUE(linhas[1].startsWith(QString::fromUtf8("1;;;;;;\"Café Bom; \"\"Exportação\"\"\";11222333000181;;")))
        << linhas[1].toStdString();
}

TEST_F(ExportacaoCadastrosTest, CadastroVazioGravaArquivoVazio)
{
    exportar(CadastroCsv::Importador, QStringLiteral("imp.csv"));
    // An empty register writes an empty file, without even the header.
    EXPECT_EQ(ler(QStringLiteral("imp.csv")), QByteArray());
}

TEST_F(ExportacaoCadastrosTest, NomeEscolhidoECancelamento)
{
    sql("insert into EXPORTADOR (CODIGO_EXPORTADOR, NOME) values (1, 'Exportadora')");
    // Only a lower-case ".csv" counts as the extension: "lista" and "lista.csv" both write
    // lista.csv, while "lista.CSV" gets another ".csv" added.
    const struct {
        const char *escolhido;
        const char *gravado;
    } casos[] = {{"lista", "lista.csv"}, {"lista.csv", "lista.csv"}, {"lista.CSV", "lista.CSV.csv"}};
    for (const auto &c : casos) {
        // The expected file is removed first, so each case proves its own write.
        QFile::remove(caminho(QString::fromLatin1(c.gravado)));
        exportar(CadastroCsv::Exportador, QString::fromLatin1(c.escolhido));
        EXPECT_TRUE(ler(QString::fromLatin1(c.gravado)).startsWith("CODIGO_EXPORTADOR;NOME;")) << c.escolhido;
    }
    const int mensagens = prompts.vistos().size();
    // An empty answer from the dialog is a cancel: no value is returned, no new file appears, and
    // only the dialog itself is added to the prompts seen.
    prompts.arquivo(QStringLiteral("Salvar arquivo CSV"), QString());
    EXPECT_FALSE(exportarCsvCadastro(*dm, prompts, CadastroCsv::Exportador).has_value());
    EXPECT_EQ(QDir(saida.path()).entryList(QDir::Files).size(), 2); // lista.csv and lista.CSV.csv
    EXPECT_EQ(prompts.vistos().size(), mensagens + 1);              // the dialog, no message
}

} // namespace
