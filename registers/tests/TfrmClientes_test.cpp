/*
 * Tests for the client window TfrmClientes and the edit-mask helpers it uses, run on the
 * JanelaPartes fixture. A test seeds CLIENTES and other tables with SQL, opens the window over
 * dm->cdsClientes, drives it through named buttons and editors, and checks the view's state and
 * the stored rows. Any prompt is queued with its expected text and answer before the click that
 * shows it. Saving a client also writes rows into EXPORTADOR, IMPORTADOR or FABRICANTE according
 * to its TIPO_EXP, TIPO_IMP and TIPO_FAB flags, and several tests check that later saves find
 * those rows again rather than adding new ones. Other cases cover CSV import, the CNPJ web query
 * against a local HTTP server, rights, search and dates.
 */
#include "registers/core/ConsultaCnpj.h"
#include "app/core/Talvor.h"
#include "registers/tests/JanelaPartes.h"
#include "registers/ui/CamposParte.h"
#include "registers/ui/TfrmClientes.h"
#include "platform/db/CachedView.h"
#include "platform/io/CodePage.h"
#include "platform/io/IniFile.h"
#include "testing/ServidorHttp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

using namespace vestra;
using namespace vestra::testes;
using State = db::CachedView::State;

namespace {

// The duplicate-identifier text; the window shows it after a line that names the record's short
// name.
const QString kDuplicado = QStringLiteral("CNPJ/CPF/Exterior já cadastrado. Verifique o cadastro!");

// Fixture holding one client window; its helpers find the window's widgets and seed or read
// CLIENTES.
class Clientes : public JanelaPartes {
protected:
    std::unique_ptr<TfrmClientes> janela;

    void abrir()
    {
        // The new window is built before the assignment destroys any earlier one.
        janela = std::make_unique<TfrmClientes>(*shell, *dm);
        janela->show();
    }
    QAbstractButton *botao(const char *nome) { return filho<QAbstractButton>(janela.get(), nome); }
    void digitar(const char *nome, const QString &texto) { JanelaPartes::digitar(janela.get(), nome, texto); }
    // Each tuple must give eleven values in this column order: CODIGO, NOME_RES, NOME,
    // TIPO_PESSOA, CNPJ, CPF, EXTERIOR, TELEFONE, TIPO_IMP, TIPO_EXP, TIPO_FAB.
    void clientes(const QString &valores)
    {
        sql(QStringLiteral("insert into CLIENTES (CODIGO, NOME_RES, NOME, TIPO_PESSOA, CNPJ, CPF, EXTERIOR, TELEFONE, "
                           "TIPO_IMP, TIPO_EXP, TIPO_FAB) values ")
            + valores);
    }
    QVariant cliente(const char *coluna, int codigo)
    {
        // The column name is spliced into the query text, while the code is bound as a parameter.
        return banco(QStringLiteral("select %1 from CLIENTES where CODIGO = ?").arg(QLatin1String(coluna)), {codigo});
    }
};

} // namespace

TEST(MascaraCampo, ColumnMasksBecomeQtInputMasks)
{
    // Each case pairs a column mask, written as pattern, literal flag and blank character
    // separated by semicolons, with the expected Qt mask and with whether literals are kept in the
    // stored value.
    const struct {
        const char *mascara;
        const char *qt;
        bool literais;
    } casos[] = {
        {"99\\.999\\.999\\/9999-99;0;_", "00.000.000/0000-00;_", false},
        {"99999\\-999;0;_", "00000-000;_", false},
        {"(99)999999999;0;_", "(00)000000000;_", false},
        {"999\\.999\\.999\\-99;1;_", "000.000.000-00;_", true},
        {"9.9999;0;_", "0.0000;_", false},
        {"0000;1; ", "9999; ", true},
        {">LL-00;0", ">AA-99;_", false},
        {"\\A\\9cC;1;*", "\\A\\9xX;*", true}, // literals that Qt would read as mask characters are escaped
    };
    // From the cases: 9 becomes Qt 0, 0 becomes 9, L becomes A, and c and C become x and X.
    // Escapes before a dot, slash or dash are dropped, and the blank defaults to _ when the third
    // part is missing.
    for (const auto &c : casos) {
        EXPECT_EQ(mascaraQt(QString::fromLatin1(c.mascara)), QString::fromLatin1(c.qt)) << c.mascara;
        EXPECT_EQ(mascaraGuardaLiterais(QString::fromLatin1(c.mascara)), c.literais) << c.mascara;
    }

    QLineEdit cnpj;
    // The Qt mask shows the literals, while the text set holds digits only.
    cnpj.setInputMask(mascaraQt(QStringLiteral("99\\.999\\.999\\/9999-99;0;_")));
    cnpj.setText(QStringLiteral("11222333000181"));
    EXPECT_EQ(cnpj.displayText(), QStringLiteral("11.222.333/0001-81"));
    // With literals not kept, the value has the dots, slash and dash stripped back out.
    EXPECT_EQ(valorMascarado(&cnpj, false), QStringLiteral("11222333000181"));
    QLineEdit telefone;
    telefone.setInputMask(mascaraQt(QStringLiteral("(99)999999999;0;_")));
    telefone.setText(QStringLiteral("1133334444"));
    EXPECT_EQ(valorMascarado(&telefone, false), QStringLiteral("1133334444"));
    // With literals kept, the parentheses stay; the mask has eleven digit places, ten were filled,
    // and the empty place is not returned.
    EXPECT_EQ(valorMascarado(&telefone, true), QStringLiteral("(11)33334444"));
}

TEST_F(Clientes, IdentifierOfAnotherClientIsRefusedWithTheMessage)
{
    // One client per person type, each holding the value a new row will repeat: CNPJ for J, CPF
    // for F and EXTERIOR for E.
    clientes(QStringLiteral("(7, 'ACME', 'ACME SA', 'J', '11222333000181', null, null, null, 'N', 'N', 'N')"));
    clientes(QStringLiteral("(8, 'JOAO', 'JOAO', 'F', null, '52998224725', null, null, 'N', 'N', 'N')"));
    clientes(QStringLiteral("(9, 'FOREIGN', 'FOREIGN CO', 'E', null, null, 'FOREIGN CO', null, 'N', 'N', 'N')"));
    abrirEstacao();
    abrir();

    const struct {
        const char *tipo;
        const char *edicao;
        const char *valor;
    } casos[] = {{"rbTipoJ", "dbCNPJ", "11222333000181"}, {"rbTipoF", "dbCPF", "52998224725"},
                 {"rbTipoE", "dbExterior", "FOREIGN CO"}};
    for (const auto &c : casos) {
        botao("btnInserir")->click();
        digitar("dbNomeRes", QStringLiteral("NOVO"));
        botao(c.tipo)->click();
        digitar(c.edicao, QString::fromLatin1(c.valor));
        prompts.mensagem(kDuplicado);
        botao("btnGravar")->click();
        // The refused text is prefixed with the new row's short name, NOVO, and is shown with the
        // error icon.
        EXPECT_EQ(ultimaMensagem(), QStringLiteral("Atenção|O registro (NOVO) não foi salvo!!! \n") + kDuplicado)
            << c.edicao;
        EXPECT_EQ(prompts.ultimoIcone(), Icone::Erro);
        EXPECT_EQ(dm->cdsClientes->state(), State::Inserting) << "the row stays for correction";
        // Cancelling asks for confirmation; Sim discards the inserted row, so the next case starts
        // from browsing.
        prompts.mensagem(QStringLiteral("Deseja cancelar?"), BotaoSim);
        botao("btnCancelar")->click();
    }
    EXPECT_EQ(contar(QStringLiteral("CLIENTES")), 3);

    // A foreign client without EXTERIOR is only checked against itself.
    for (int i = 0; i < 2; ++i) {
        // Two foreign clients with an empty EXTERIOR both save, taking the count from 3 to 5, so
        // an empty EXTERIOR is not matched against other rows.
        botao("btnInserir")->click();
        digitar("dbNomeRes", QStringLiteral("SEM EXTERIOR"));
        botao("rbTipoE")->click();
        botao("btnGravar")->click();
        EXPECT_EQ(dm->cdsClientes->state(), State::Browsing);
    }
    EXPECT_EQ(contar(QStringLiteral("CLIENTES")), 5);

    // Saving a client again with its own identifier is accepted and stamped.
    ASSERT_TRUE(dm->cdsClientes->locate(QStringLiteral("CODIGO"), 7));
    // Client 7's own CNPJ is already in the table, yet saving the row again passes because the row
    // is not counted against itself.
    botao("btnEditar")->click();
    digitar("dbContato", QStringLiteral("Ana"));
    botao("btnGravar")->click();
    EXPECT_EQ(dm->cdsClientes->state(), State::Browsing);
    EXPECT_EQ(cliente("CONTATO", 7).toString(), QStringLiteral("Ana"));
    // The save also stamps ALTERACAO; the test expects this exact 14-character value.
    EXPECT_EQ(cliente("ALTERACAO", 7).toString(), QStringLiteral("20261213094105"));
    EXPECT_TRUE(prompts.atendido());
}

TEST_F(Clientes, SavingCopiesIntoTheRegistersOfItsFlagsOnly)
{
    abrir();
    botao("btnInserir")->click();
    digitar("dbNomeRes", QStringLiteral("FABRICA"));
    digitar("dbNome", QStringLiteral("fabrica de pecas"));
    digitar("dbCNPJ", QStringLiteral("11222333000181"));
    digitar("dbTelefone", QStringLiteral("11987654321"));
    // Only the manufacturer flag is set, so the save writes FABRICANTE and leaves the other two
    // registers empty.
    botao("dbTipoFab")->click();
    botao("btnGravar")->click();
    ASSERT_EQ(dm->cdsClientes->state(), State::Browsing);
    // The new client's code is read from the view after the save, so that its register row can be
    // checked.
    const int codigo = dm->cdsClientes->value(QStringLiteral("CODIGO")).toInt();
    EXPECT_EQ(cliente("NOME", codigo).toString(), QStringLiteral("FABRICA DE PECAS")) << "typed in upper case";
    EXPECT_EQ(cliente("CNPJ", codigo).toString(), QStringLiteral("11222333000181")) << "without the mask's literals";
    EXPECT_EQ(cliente("TELEFONE", codigo).toString(), QStringLiteral("11987654321"));

    EXPECT_EQ(contar(QStringLiteral("FABRICANTE")), 1);
    EXPECT_EQ(contar(QStringLiteral("EXPORTADOR")), 0);
    EXPECT_EQ(contar(QStringLiteral("IMPORTADOR")), 0);
    auto fabricante = [&](const char *coluna) {
        return banco(QStringLiteral("select %1 from FABRICANTE").arg(QLatin1String(coluna)));
    };
    EXPECT_EQ(fabricante("CODIGO").toInt(), codigo);
    EXPECT_EQ(fabricante("NOME").toString(), QStringLiteral("FABRICA DE PECAS"));
    EXPECT_EQ(fabricante("NOME_RESUMIDO").toString(), QStringLiteral("FABRICA"));
    // No type was clicked, so the new row's default J is what gets copied.
    EXPECT_EQ(fabricante("TIPO_PESSOA").toString(), QStringLiteral("J"));
    EXPECT_EQ(fabricante("CNPJ").toString(), QStringLiteral("11222333000181"));
    // The 11-digit phone is split: the first two digits go to DDD1 and the remaining nine,
    // 987654321, go to TELEFONE1.
    EXPECT_EQ(fabricante("DDD1").toInt(), 11);
    EXPECT_EQ(fabricante("TELEFONE1").toInt(), 987654321);
    EXPECT_EQ(fabricante("COD_PAIS").toString(), QStringLiteral("105")) << "no country: Brazil";
    EXPECT_EQ(fabricante("NOME_PAIS").toString(), QStringLiteral("105"));
    EXPECT_TRUE(prompts.atendido());
}

TEST_F(Clientes, SavingAgainUpdatesTheSameRegisterRows)
{
    // An exporter with the client's CNPJ already there, with a key of its own.
    sql(QStringLiteral("insert into EXPORTADOR (CODIGO_EXPORTADOR, CODIGO, NOME, CNPJ) values (5, 40, 'VELHO', "
                       "'11222333000181')"));
    // Client 7 shares that CNPJ and is flagged as an exporter; its 10-digit phone is split into
    // DDD1 11 and TELEFONE1 33334444 in the copy.
    clientes(QStringLiteral("(7, 'ACME', 'ACME SA', 'J', '11222333000181', null, null, '1133334444', 'N', 'S', 'N')"));
    // A company without CNPJ, and an importer whose CNPJ changes between saves.
    clientes(QStringLiteral("(8, 'SEM CNPJ', 'SEM CNPJ', 'J', null, null, null, null, 'N', 'S', 'N')"));
    clientes(QStringLiteral("(9, 'COMPRADOR', 'COMPRADOR', 'J', '99888777000100', null, null, null, 'S', 'N', 'N')"));
    abrirEstacao();
    abrir();

    // Each client is saved twice, so the second pass must find and update the rows that the first
    // pass wrote.
    for (int vez = 1; vez <= 2; ++vez) {
        for (int codigo : {7, 8, 9}) {
            ASSERT_TRUE(dm->cdsClientes->locate(QStringLiteral("CODIGO"), codigo));
            botao("btnEditar")->click();
            digitar("dbNome", QStringLiteral("NOME %1").arg(vez));
            // On the second pass client 9's CNPJ changes, so its importer row can no longer be
            // found by the old CNPJ.
            if (codigo == 9 && vez == 2)
                digitar("dbCNPJ", QStringLiteral("99888777000282"));
            botao("btnGravar")->click();
            ASSERT_EQ(dm->cdsClientes->state(), State::Browsing);
        }
    }
    // Two exporter rows: the existing one, reused for client 7, and one for client 8; client 9 is
    // an importer only.
    EXPECT_EQ(contar(QStringLiteral("EXPORTADOR")), 2);
    // The reused row now carries CODIGO 7 instead of 40 and still has key 5.
    EXPECT_EQ(banco(QStringLiteral("select CODIGO_EXPORTADOR from EXPORTADOR where CODIGO = 7")).toInt(), 5)
        << "the exporter with the client's CNPJ keeps its key";
    EXPECT_EQ(banco(QStringLiteral("select NOME from EXPORTADOR where CODIGO = 7")).toString(), QStringLiteral("NOME 2"));
    EXPECT_EQ(banco(QStringLiteral("select DDD1 from EXPORTADOR where CODIGO = 7")).toInt(), 11);
    EXPECT_EQ(banco(QStringLiteral("select TELEFONE1 from EXPORTADOR where CODIGO = 7")).toInt(), 33334444);
    EXPECT_EQ(banco(QStringLiteral("select count(*) from EXPORTADOR where CODIGO = 8")).toInt(), 1)
        << "without CNPJ the row is found by the client's code";
    // Still one importer row after the CNPJ change, and it holds the new value.
    EXPECT_EQ(contar(QStringLiteral("IMPORTADOR")), 1);
    EXPECT_EQ(banco(QStringLiteral("select CNPJ from IMPORTADOR where CODIGO = 9")).toString(),
              QStringLiteral("99888777000282"));
    // No client has TIPO_FAB set, so nothing reaches FABRICANTE.
    EXPECT_EQ(contar(QStringLiteral("FABRICANTE")), 0);
}

// A manufacturer entered in its own window takes CODIGO from its own key,
// which may equal an unrelated client's code; that client's save must leave
// the row alone and keep a row of its own.
TEST_F(Clientes, AClientSaveNeverUpdatesAnUnrelatedRegisterRow)
{
    // Unrelated manufacturer row whose key and CODIGO both equal 8, the code of the client below.
    sql(QStringLiteral("insert into FABRICANTE (CODIGO_FABRICANTE, CODIGO, NOME) values (8, 8, 'FABRICA ALHEIA')"));
    clientes(QStringLiteral("(8, 'SEM CNPJ', 'SEM CNPJ', 'J', null, null, null, null, 'N', 'N', 'S')"));
    abrirEstacao();
    abrir();
    for (int vez = 1; vez <= 2; ++vez) {
        ASSERT_TRUE(dm->cdsClientes->locate(QStringLiteral("CODIGO"), 8));
        botao("btnEditar")->click();
        digitar("dbNome", QStringLiteral("NOME %1").arg(vez));
        botao("btnGravar")->click();
        ASSERT_EQ(dm->cdsClientes->state(), State::Browsing);
    }
    EXPECT_EQ(banco(QStringLiteral("select NOME from FABRICANTE where CODIGO_FABRICANTE = 8")).toString(),
              QStringLiteral("FABRICA ALHEIA"));
    EXPECT_EQ(contar(QStringLiteral("FABRICANTE")), 2) << "the client's own row, found again at the second save";
    // The client's own copy is identified by CLIENTE_ORIGEM 8 and carries the name from the second
    // save.
    EXPECT_EQ(banco(QStringLiteral("select NOME from FABRICANTE where CLIENTE_ORIGEM = 8")).toString(),
              QStringLiteral("NOME 2"));
}

TEST_F(Clientes, PersonTypeShowsItsIdentifierAndEmptiesTheOther)
{
    // Client 7 is a J with both a CNPJ and an EXTERIOR value, so switching types shows which
    // fields get emptied.
    clientes(QStringLiteral("(7, 'ACME', 'ACME SA', 'J', '11222333000181', null, 'ACME INC', null, 'N', 'N', 'N')"));
    abrirEstacao();
    abrir();
    QWidget *cnpj = filho(janela.get(), "dbCNPJ");
    QWidget *cpf = filho(janela.get(), "dbCPF");
    QWidget *exterior = filho(janela.get(), "dbExterior");
    EXPECT_TRUE(cnpj->isVisible());
    EXPECT_FALSE(cpf->isVisible());
    EXPECT_FALSE(filho(janela.get(), "rgTipoPessoa")->isEnabled()) << "nothing changes before Editar";

    db::CachedView &c = *dm->cdsClientes;
    botao("btnEditar")->click();
    // Switching to F shows the CPF editor and nulls CNPJ in the row right away, not at save.
    botao("rbTipoF")->click();
    EXPECT_TRUE(cpf->isVisible());
    EXPECT_FALSE(cnpj->isVisible());
    EXPECT_TRUE(c.isNull(QStringLiteral("CNPJ")));
    digitar("dbCPF", QStringLiteral("52998224725"));
    // Switching to E nulls the CPF just typed, while EXTERIOR keeps its earlier value.
    botao("rbTipoE")->click();
    EXPECT_TRUE(exterior->isVisible());
    EXPECT_TRUE(c.isNull(QStringLiteral("CPF")));
    EXPECT_EQ(c.text(QStringLiteral("EXTERIOR")), QStringLiteral("ACME INC")) << "EXTERIOR is never emptied";
    // Back to J: the type is written and EXTERIOR is still untouched.
    botao("rbTipoJ")->click();
    EXPECT_EQ(c.text(QStringLiteral("TIPO_PESSOA")), QStringLiteral("J"));
    EXPECT_EQ(c.text(QStringLiteral("EXTERIOR")), QStringLiteral("ACME INC"));
}

TEST_F(Clientes, CsvImportRunsEveryLineThroughTheSave)
{
    clientes(QStringLiteral("(7, 'ACME', 'ACME SA', 'J', '11222333000181', null, null, null, 'N', 'N', 'N')"));
    abrirEstacao();
    const QString texto =
        QStringLiteral("Referencia;Nome Resumido;Imp;Exp;Fab;Nome;Endereço;Número;Complemento;Bairro;CEP;Cidade;UF;"
                       "Cod Pais;Nome Pais;Contato;Telefone;Procuração;Tipo;CNPJ;CPF;Exterior;IE;IM\r\n")
        + QStringLiteral("\"R-1\";Ação;N;S;N;\"ACME; \"\"FILIAL\"\"\";Rua A;10;;Centro;01310-100;São Paulo;SP;;;"
                         "Zé;(11) 98765-4321;31/12/2027;J;\"99.888.777/0001-66\";;;123;456\r\n")
        + QStringLiteral("R-2;DUPLICADO;N;S;N;DUP;;;;;;;;;;;;;J;11.222.333/0001-81;;;;\r\n")
        + QStringLiteral("R-3;Beta;N;N;N;BETA;;;;;;;;249;EUA;;;31/02/2027;E;;;BETA INC;;\r\n")
        + QStringLiteral("R-4;Gama;N;N;N;GAMA;Rua B;123456;;;;;;;;;;;J;;;;;\r\n");
    QFile arquivo(pasta.filePath(QStringLiteral("clientes.csv")));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    // Written in Windows-1252; the accented text must come back intact, as checked below.
    arquivo.write(io::paraWindows1252(texto));
    arquivo.close();
    abrir();

    // Answering Não to the extension warning ends the import before any file is asked for, so no
    // progress dialog appears.
    prompts.mensagem(QStringLiteral("ATENÇÃO!!! O arquivo obrigatoriamente terá que ser na extensão .CSV"), BotaoNao);
    botao("btnImportarCSV")->click();
    EXPECT_TRUE(prompts.progressos().empty()) << "No ends the import";

    // Prompts come in the order the lines raise them. R-1's CNPJ has a wrong check digit and Sim
    // saves it anyway, R-2 repeats client 7's CNPJ and is refused, R-4 is rejected on NUMERO, and
    // the summary counts R-1 and R-3 as imported.
    prompts.mensagem(QStringLiteral("Confirma a importação do arquivo?"), BotaoSim)
        .arquivo(QStringLiteral("CSV"), arquivo.fileName())
        .mensagem(QStringLiteral("CNPJ com dígito verificador inválido. Deseja gravar assim mesmo?"), BotaoSim)
        .mensagem(QStringLiteral("O registro (DUPLICADO) não foi salvo!!! \n") + kDuplicado)
        .mensagem(QStringLiteral("Linha 5 não importada: o valor do campo NUMERO"))
        .mensagem(QStringLiteral("Importação concluída: 2 importados, 2 recusados.\n\nLinhas recusadas:\n"
                                 "Linha 3: O registro (DUPLICADO) não foi salvo!!!"));
    botao("btnImportarCSV")->click();
    EXPECT_TRUE(prompts.atendido());
    // One progress dialog, sized to the four data lines, stepped once per line and closed at the
    // end.
    ASSERT_EQ(prompts.progressos().size(), 1u);
    EXPECT_EQ(prompts.progressos()[0]->maximo, 4);
    EXPECT_EQ(prompts.progressos()[0]->passos, 4);
    EXPECT_TRUE(prompts.progressos()[0]->fechado);

    // Client 7 plus R-1 and R-3.
    EXPECT_EQ(contar(QStringLiteral("CLIENTES")), 3);
    EXPECT_EQ(dm->cdsClientes->state(), State::Browsing) << "no refused line is left half-entered";
    const QVariant r1 = banco(QStringLiteral("select CODIGO from CLIENTES where REFERENCIA = 'R-1'"));
    ASSERT_TRUE(r1.isValid());
    // The quoted semicolon and the doubled quotes are read back as a single field.
    EXPECT_EQ(cliente("NOME", r1.toInt()).toString(), QStringLiteral("ACME; \"FILIAL\""));
    // Imported names keep the case given in the file, unlike text typed in the window.
    EXPECT_EQ(cliente("NOME_RES", r1.toInt()).toString(), QStringLiteral("Ação"));
    // The CNPJ is stored without its dots, slash and dash.
    EXPECT_EQ(cliente("CNPJ", r1.toInt()).toString(), QStringLiteral("99888777000166"));
    EXPECT_EQ(cliente("VENCTO_PROCURACAO", r1.toInt()).toDate(), QDate(2027, 12, 31));
    // COBRANCA_O_MESMO is not in the file, yet the imported row has it set to 1.
    EXPECT_EQ(cliente("COBRANCA_O_MESMO", r1.toInt()).toString(), QStringLiteral("1"));
    EXPECT_EQ(banco(QStringLiteral("select NOME from EXPORTADOR where CODIGO = ?"), {r1}).toString(),
              QStringLiteral("ACME; \"FILIAL\"")) << "Exp = S copies the line into the exporters";
    EXPECT_EQ(contar(QStringLiteral("EXPORTADOR")), 1);
    const QVariant r3 = banco(QStringLiteral("select CODIGO from CLIENTES where REFERENCIA = 'R-3'"));
    ASSERT_TRUE(r3.isValid());
    EXPECT_TRUE(cliente("VENCTO_PROCURACAO", r3.toInt()).isNull()) << "31/02 is no date";
    // A client keeps NOME_PAIS as the file gives it, not as the code.
    EXPECT_EQ(cliente("NOME_PAIS", r3.toInt()).toString(), QStringLiteral("EUA"));
}

TEST_F(Clientes, CnpjQueryFillsTheRowOrChangesNothing)
{
    clientes(QStringLiteral("(7, 'ACME', 'ACME SA', 'J', '11222333000181', null, null, null, 'N', 'N', 'N')"));
    abrirEstacao();
    // Local HTTP server; its base address goes into the ini file's CONEXAO section, together with
    // both timeouts set to 400.
    fixtures::ServidorHttp servidor;
    const QString talvor = pasta.filePath(kArquivoTalvor);
    io::gravarIni(talvor, QStringLiteral("CONEXAO"), kChaveEnderecoCnpj, servidor.base());
    io::gravarIni(talvor, QStringLiteral("CONEXAO"), QStringLiteral("C-TIMEOUT"), QStringLiteral("400"));
    io::gravarIni(talvor, QStringLiteral("CONEXAO"), QStringLiteral("R-TIMEOUT"), QStringLiteral("400"));
    abrir();
    auto *status = filho<QLabel>(janela.get(), "lblConsulta");
    db::CachedView &c = *dm->cdsClientes;

    // Each failure must leave this status text, the row browsing and NOME unchanged; every body
    // carries a nome of NAO, so any leak into the row would show.
    const QString falha = QStringLiteral("Consulta não realizada. Tente novamente!");
    const struct {
        const char *caso;
        int status;
        QByteArray corpo;
        bool silencio;
        bool confiavel;
    } falhas[] = {
        {"HTTP 500", 500, R"({"nome":"NAO"})", false, true},
        {"corpo vazio", 200, "", false, true},
        {"não é JSON", 200, "<html>limite de consultas</html>", false, true},
        {"objeto de erro", 200, R"({"status":"ERROR","message":"CNPJ inválido","nome":"NAO"})", false, true},
        {"tempo esgotado", 200, R"({"nome":"NAO"})", true, true},
        {"certificado não confiável", 200, R"({"nome":"NAO"})", false, false},
    };
    for (const auto &f : falhas) {
        // An empty authority list leaves the server's certificate untrusted, which the last
        // failure case uses.
        janela->definirAutoridades(f.confiavel ? servidor.autoridade() : QString());
        servidor.responder(f.status, f.corpo);
        // A silent server holds the request until the 400 timeout fires.
        servidor.silenciar(f.silencio);
        botao("spdConsultarWS")->click();
        // The click returns only after the query ends, so the silence can be lifted right after
        // it.
        servidor.silenciar(false);
        EXPECT_EQ(status->text(), falha) << f.caso;
        EXPECT_EQ(c.state(), State::Browsing) << f.caso;
        EXPECT_EQ(c.text(QStringLiteral("NOME")), QStringLiteral("ACME SA")) << f.caso;
    }

    janela->definirAutoridades(servidor.autoridade());
    // A full answer with an empty fantasia and a punctuated CEP and phone, to check how each field
    // is cleaned.
    servidor.responder(200, R"({"status":"OK","nome":"ACME COMERCIO LTDA","fantasia":"","logradouro":"AV PAULISTA",
        "numero":"1000","complemento":"ANDAR 5","bairro":"BELA VISTA","cep":"01.310-100","municipio":"SAO PAULO",
        "uf":"SP","telefone":"(11) 3333-4444","email":"x@acme.com.br"})");
    botao("spdConsultarWS")->click();
    EXPECT_EQ(status->text(), QStringLiteral("Consulta finalizada"));
    // The request path ends with the row's CNPJ, digits only.
    EXPECT_EQ(servidor.linhas().last(), QByteArray("GET /v1/cnpj/11222333000181 HTTP/1.1"));
    EXPECT_EQ(c.state(), State::Editing) << "left for the user to save";
    EXPECT_EQ(c.text(QStringLiteral("NOME")), QStringLiteral("ACME COMERCIO LTDA"));
    EXPECT_EQ(c.text(QStringLiteral("NOME_RES")), QStringLiteral("ACME COMERCIO LTDA")) << "no fantasia: the name";
    EXPECT_EQ(c.text(QStringLiteral("ENDERECO")), QStringLiteral("AV PAULISTA"));
    // The CEP loses its dot and dash.
    EXPECT_EQ(c.text(QStringLiteral("CEP")), QStringLiteral("01310100"));
    EXPECT_EQ(c.text(QStringLiteral("CIDADE")), QStringLiteral("SAO PAULO"));
    // The phone becomes the two-digit area code, a space and the digits of the number.
    EXPECT_EQ(c.text(QStringLiteral("TELEFONE")), QStringLiteral("11 33334444"));
    // The answer has no country, so 105 is stored and the list shows BRASIL; the email is left
    // null.
    EXPECT_EQ(c.text(QStringLiteral("COD_PAIS")), QStringLiteral("105"));
    EXPECT_TRUE(c.isNull(QStringLiteral("EMAIL")));
    EXPECT_EQ(filho<QComboBox>(janela.get(), "cbNomePais")->currentText(), QStringLiteral("BRASIL"));
    // The stored row does not change until the user saves.
    EXPECT_EQ(banco(QStringLiteral("select NOME from CLIENTES where CODIGO = 7")).toString(), QStringLiteral("ACME SA"));
}

TEST_F(Clientes, RightsOfTheClientRegisterHideTheirButtons)
{
    sql(QStringLiteral("insert into USUARIOS (CODIGO, USUARIO) values (1, 'ana')"));
    // Rights are set on table CLIENTE, with INSERIR and EDITAR set to N.
    sql(QStringLiteral("insert into USUARIOS_PERMISSAO (USUARIOS, COD_PERMISSAO, TABELA, INSERIR, EDITAR) "
                       "values (1, 1, 'CLIENTE', 'N', 'N')"));
    abrirEstacao();
    abrir();
    // Without insert and edit rights, the buttons that write or start editing are hidden, the CSV
    // import and the CNPJ query among them. Excluir stays, since EXCLUIR is not set.
    for (const char *oculto : {"btnInserir", "btnEditar", "btnGravar", "btnCancelar", "btnImportarCSV", "spdConsultarWS"})
        EXPECT_FALSE(botao(oculto)->isVisible()) << oculto;
    for (const char *visivel : {"btnPesquisar", "btnExcluir", "btnPrimeiro", "btnSair"})
        EXPECT_TRUE(botao(visivel)->isVisible()) << visivel;
}

TEST_F(Clientes, SearchPositionsOnTheChosenClient)
{
    clientes(QStringLiteral("(7, 'ACME', 'ACME SA', 'J', '11222333000181', null, null, null, 'N', 'N', 'N')"));
    clientes(QStringLiteral("(8, 'BETA', 'BETA SA', 'J', '99888777000100', null, null, null, 'N', 'N', 'N')"));
    abrirEstacao();
    abrir();
    // The window opens on the first of two clients, so Anterior is disabled and Próximo enabled.
    EXPECT_FALSE(botao("btnAnterior")->isEnabled());
    EXPECT_TRUE(botao("btnProximo")->isEnabled());
    escolherNaPesquisa(QStringLiteral("BETA"));
    botao("btnPesquisar")->click();
    EXPECT_EQ(dm->cdsClientes->value(QStringLiteral("CODIGO")).toInt(), 8);
    EXPECT_EQ(filho<QLineEdit>(janela.get(), "dbNome")->text(), QStringLiteral("BETA SA"));
    // Client 8 is the last row, so Próximo is disabled.
    EXPECT_FALSE(botao("btnProximo")->isEnabled());

    prompts.mensagem(QStringLiteral("Deseja excluir esse cliente?"), BotaoSim);
    botao("btnExcluir")->click();
    // The confirmed delete removes client 8 and leaves one row.
    EXPECT_EQ(contar(QStringLiteral("CLIENTES")), 1);
}

TEST_F(Clientes, RefusedWriteIsReportedAndTheRowStaysForCorrection)
{
    clientes(QStringLiteral("(7, 'ACME', 'ACME SA', 'J', '11222333000181', null, null, null, 'N', 'S', 'N')"));
    abrirEstacao();
    abrir();
    botao("btnEditar")->click();
    digitar("dbContato", QStringLiteral("Ana"));
    // The row disappears while the window is editing it, so the write at save fails.
    sql(QStringLiteral("delete from CLIENTES where CODIGO = 7")); // by another workstation
    prompts.mensagem(QStringLiteral("excluído por outra estação"));
    botao("btnGravar")->click();
    // The failure is shown under the Vestra title, not under the validation title Atenção.
    EXPECT_TRUE(ultimaMensagem().startsWith(QStringLiteral("Vestra|"))) << ultimaMensagem().toStdString();
    EXPECT_EQ(dm->cdsClientes->state(), State::Editing);
    EXPECT_TRUE(dm->cdsClientes->hasPendingChanges());
    // Client 7 is flagged as an exporter, yet a failed client write copies nothing.
    EXPECT_EQ(contar(QStringLiteral("EXPORTADOR")), 0) << "nothing is copied from a client not saved";
}

TEST_F(Clientes, ProxyDateShowsStoresAndEmptiesTheDate)
{
    clientes(QStringLiteral("(7, 'ACME', 'ACME SA', 'J', '11222333000181', null, null, null, 'N', 'N', 'N')"));
    sql(QStringLiteral("update CLIENTES set VENCTO_PROCURACAO = '2027-12-31' where CODIGO = 7"));
    abrirEstacao();
    abrir();
    auto *data = filho<QLineEdit>(janela.get(), "dbProcuracao");
    // The stored date is shown as day/month/year.
    EXPECT_EQ(data->text(), QStringLiteral("31/12/2027"));
    botao("btnEditar")->click();
    data->setFocus();
    data->selectAll();
    // Deleting the selected text and pressing Return stores null, not an empty or zero date.
    QTest::keyClick(data, Qt::Key_Delete);
    QTest::keyClick(data, Qt::Key_Return);
    EXPECT_TRUE(dm->cdsClientes->isNull(QStringLiteral("VENCTO_PROCURACAO")));
    // Eight digits typed into the masked field are read as day, month and year and give a date on
    // Return.
    QTest::keyClicks(data, QStringLiteral("30062028"));
    QTest::keyClick(data, Qt::Key_Return);
    EXPECT_EQ(dm->cdsClientes->value(QStringLiteral("VENCTO_PROCURACAO")).toDate(), QDate(2028, 6, 30));
}

// A wrong check digit is saved only when the user says so; the alphanumeric CNPJ is kept as typed.
TEST_F(Clientes, CnpjCheckDigitsAreCheckedAndLettersKept)
{
    abrirEstacao();
    abrir();
    botao("btnInserir")->click();
    digitar("dbNomeRes", QStringLiteral("NOVA"));
    auto *cnpj = filho<QLineEdit>(janela.get(), "dbCNPJ");
    cnpj->setFocus();
    // Typing starts at the first mask position.
    cnpj->setCursorPosition(0);
    QTest::keyClicks(cnpj, QStringLiteral("12abc34501de36"));
    // Letters typed in lower case are stored in upper case among the digits.
    EXPECT_EQ(dm->cdsClientes->text(QStringLiteral("CNPJ")), QStringLiteral("12ABC34501DE36"));
    // The last check digit is wrong, so saving asks first, and Não stops the save.
    prompts.mensagem(QStringLiteral("CNPJ com dígito verificador inválido. Deseja gravar assim mesmo?"), BotaoNao);
    botao("btnGravar")->click();
    EXPECT_EQ(dm->cdsClientes->state(), State::Inserting) << "Não keeps the row for correction";
    cnpj->selectAll();
    // Only the last digit differs, and this value passes the check, so no prompt is queued and the
    // row saves as typed, in upper case.
    QTest::keyClicks(cnpj, QStringLiteral("12abc34501de35"));
    botao("btnGravar")->click();
    EXPECT_EQ(banco(QStringLiteral("select CNPJ from CLIENTES where NOME_RES = 'NOVA'")).toString(),
              QStringLiteral("12ABC34501DE35"));
}
