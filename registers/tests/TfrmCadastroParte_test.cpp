/*
 * Tests for the exporter, importer and manufacturer windows derived from TfrmCadastroParte, run on
 * the JanelaPartes fixture. Each test seeds tables with SQL, opens a window, clicks buttons and
 * types into editors found by object name, then checks the bound CachedView's state and the stored
 * rows. Any prompt the window will show is queued first with its expected text and answer, and
 * prompts.atendido() confirms that every queued prompt was shown. The cases cover duplicate CNPJ
 * refusal, copying a client in, the state and country lists, the mouse wheel, user rights and
 * opening a window by its class name.
 */
#include "registers/tests/JanelaPartes.h"
#include "app/ui/AbrirJanela.h"
#include "registers/ui/AcoesCadastros.h"
#include "registers/ui/TfrmCadastroParte.h"
#include "platform/db/CachedView.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWheelEvent>

using namespace vestra;
using namespace vestra::testes;
using State = db::CachedView::State;

namespace {

// Fixture keeping one open register window: abrir picks which of the three register classes to
// build, and the helpers find widgets and the data view through that window.
class Cadastro : public JanelaPartes {
protected:
    // Owned by the fixture and replaced by each abrir, so widget pointers taken from an earlier
    // window must not be used after the next abrir.
    std::unique_ptr<TfrmCadastroParte> janela;

    void abrir(Registro registro)
    {
        // The previous window is destroyed before the next one is built, so at most one register
        // window is alive on the shared shell and data module.
        janela.reset();
        switch (registro) {
        case Registro::Exportador: janela = std::make_unique<TfrmExportador>(*shell, *dm); break;
        case Registro::Importador: janela = std::make_unique<TfrmImportador>(*shell, *dm); break;
        case Registro::Fabricante: janela = std::make_unique<TfrmFabricante>(*shell, *dm); break;
        }
        janela->show();
    }
    // Looks a child up by its object name, so the names passed here must match the window's
    // widgets exactly.
    QAbstractButton *botao(const char *nome) { return filho<QAbstractButton>(janela.get(), nome); }
    void digitar(const char *nome, const QString &texto) { JanelaPartes::digitar(janela.get(), nome, texto); }
    // The view comes from the open window's register definition, so it follows whichever register
    // abrir opened last.
    db::CachedView &visao() { return visaoRegistro(*dm, janela->definicao().registro); }
    static void escolher(QComboBox *lista, const QString &texto)
    {
        const int i = lista->findText(texto);
        // If the text is missing, the assertion fails the test and returns from this helper before
        // index -1 could be set.
        ASSERT_GE(i, 0) << texto.toStdString();
        lista->setCurrentIndex(i);
        // Qt emits activated only on a user choice, not on setCurrentIndex, so it is emitted here
        // to make the window react as if the user had picked the entry.
        emit lista->activated(i);
    }
    void rodar(QWidget *sobre, int delta)
    {
        // Builds a wheel event at local point (5, 5) with a vertical angle delta only and no pixel
        // delta; in Qt units 120 is one notch, and a negative value is a turn toward the user.
        QWheelEvent roda(QPointF(5, 5), sobre->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        // The event is delivered synchronously, so its effect can be checked on the next line.
        QApplication::sendEvent(sobre, &roda);
    }
};

} // namespace

TEST_F(Cadastro, SaveRefusesACnpjHeldByAnotherRowOfTheRegister)
{
    // Each register table gets a row with key 3, CODIGO 30 and the CNPJ later typed in the window,
    // so every new row collides with it.
    for (const char *tabela : {"EXPORTADOR", "IMPORTADOR", "FABRICANTE"})
        sql(QStringLiteral("insert into %1 (CODIGO_%1, CODIGO, NOME, CNPJ) values (3, 30, 'ACME', '11222333000181')")
                .arg(QLatin1String(tabela)));
    abrirEstacao();
    const struct {
        Registro registro;
        const char *tabela;
        int codigoDoNovo; // CODIGO of a row entered in the window
    } casos[] = {{Registro::Exportador, "EXPORTADOR", 4}, {Registro::Importador, "IMPORTADOR", 4},
                 {Registro::Fabricante, "FABRICANTE", 4}};
    for (const auto &c : casos) {
        abrir(c.registro);
        botao("btnInserir")->click();
        // With key 3 and CODIGO 30 already present, the new row is expected to get CODIGO 4, one
        // past the key column and not one past CODIGO.
        EXPECT_EQ(visao().value(QStringLiteral("CODIGO")).toInt(), c.codigoDoNovo) << c.tabela;
        digitar("dbNomeResumido", QStringLiteral("OUTRA"));
        digitar("dbCNPJ", QStringLiteral("11222333000181"));
        // Queued before the click; the shown text is recorded together with its title as
        // "Atenção|...".
        prompts.mensagem(QStringLiteral("Registro não foi salvo!!! \nCNPJ já cadastrado. Verifique o cadastro!"));
        botao("btnSalvar")->click();
        EXPECT_EQ(ultimaMensagem(),
                  QStringLiteral("Atenção|Registro não foi salvo!!! \nCNPJ já cadastrado. Verifique o cadastro!"));
        // A refused save leaves the view inserting, with the typed values kept for correction.
        EXPECT_EQ(visao().state(), State::Inserting) << c.tabela;
        // Rows without CNPJ are not checked.
        digitar("dbCNPJ", QString());
        // With CNPJ emptied the duplicate check is skipped and the save completes.
        botao("btnSalvar")->click();
        EXPECT_EQ(visao().state(), State::Browsing) << c.tabela;
        botao("btnInserir")->click();
        digitar("dbNomeResumido", QStringLiteral("TERCEIRA"));
        botao("btnSalvar")->click();
        // Three rows: the seeded one, the row just saved without CNPJ, and TERCEIRA, which also
        // has no CNPJ.
        EXPECT_EQ(contar(QString::fromLatin1(c.tabela)), 3) << c.tabela;
        // Saving the row again with its own CNPJ is accepted.
        ASSERT_TRUE(visao().locate(QStringLiteral("CNPJ"), QStringLiteral("11222333000181")));
        // The seeded row keeps its own CNPJ, so the check must not count the row being saved as a
        // duplicate of itself.
        botao("btnEditar")->click();
        digitar("dbContato", QStringLiteral("Ana"));
        botao("btnSalvar")->click();
        EXPECT_EQ(visao().state(), State::Browsing) << c.tabela;
    }
    // One prompt was queued per register, and each was used by that register's refused save.
    EXPECT_TRUE(prompts.atendido());
}

TEST_F(Cadastro, ImportarCopiesTheChosenClient)
{
    // Client 7 has a CNPJ, state, country and phone; client 8 is a person with none of them.
    sql(QStringLiteral("insert into CLIENTES (CODIGO, NOME_RES, NOME, TIPO_PESSOA, CNPJ, CPF, CEP, UF, COD_PAIS, NOME_PAIS, "
                       "TELEFONE) values (7, 'ACME', 'ACME SA', 'J', '11222333000181', '1', '01310100', 'SP', '249', "
                       "'EUA', '11987654321')"));
    sql(QStringLiteral("insert into CLIENTES (CODIGO, NOME_RES, NOME, TIPO_PESSOA) values (8, 'PESSOA', 'PESSOA', 'F')"));
    abrirEstacao();
    abrir(Registro::Importador);
    auto importar = [&](const QString &cliente) {
        escolherNaPesquisa(cliente);
        botao("btnImportar")->click();
    };

    // The first import adds an importer row; the second finds that row by its CNPJ and updates it,
    // so the count stays at 1.
    importar(QStringLiteral("ACME"));
    importar(QStringLiteral("ACME")); // the row with its CNPJ is updated
    ASSERT_EQ(contar(QStringLiteral("IMPORTADOR")), 1);
    auto importador = [&](const char *coluna) {
        return banco(QStringLiteral("select %1 from IMPORTADOR").arg(QLatin1String(coluna)));
    };
    // CODIGO takes the client's CODIGO.
    EXPECT_EQ(importador("CODIGO").toInt(), 7);
    EXPECT_EQ(importador("NOME_RESUMIDO").toString(), QStringLiteral("ACME"));
    EXPECT_EQ(importador("CNPJ").toString(), QStringLiteral("11222333000181"));
    EXPECT_EQ(importador("COD_PAIS").toString(), QStringLiteral("249"));
    EXPECT_EQ(importador("NOME_PAIS").toString(), QStringLiteral("249")) << "the code, as the list reads it";
    EXPECT_TRUE(importador("CPF").isNull()) << "CPF, type and phone are not copied";
    EXPECT_TRUE(importador("DDD1").isNull());
    // NOME_PAIS holds the code 249 and the country list maps that code to a name for display; the
    // state list does the same from UF.
    EXPECT_EQ(filho<QComboBox>(janela.get(), "cbNomePais")->currentText(), QStringLiteral("ESTADOS UNIDOS"));
    EXPECT_EQ(filho<QComboBox>(janela.get(), "cbEstado")->currentText(), QStringLiteral("SAO PAULO"));

    // Without CNPJ every copy is a new row; Brazil when the client has no country.
    importar(QStringLiteral("PESSOA"));
    importar(QStringLiteral("PESSOA"));
    // Client 8 has no CNPJ to match on, so each import adds a row; with no country, 105 is stored
    // in both country columns.
    EXPECT_EQ(banco(QStringLiteral("select count(*) from IMPORTADOR where CODIGO = 8 and COD_PAIS = '105' "
                                   "and NOME_PAIS = '105'"))
                  .toInt(),
              2);
    importar(QString()); // nothing chosen
    // One ACME row plus two PESSOA rows; the import with nothing chosen added none.
    EXPECT_EQ(contar(QStringLiteral("IMPORTADOR")), 3);
}

TEST_F(Cadastro, StateAndCountryListsFollowTheCodes)
{
    abrir(Registro::Exportador);
    botao("btnInserir")->click();
    auto *estado = filho<QComboBox>(janela.get(), "cbEstado");
    auto *pais = filho<QComboBox>(janela.get(), "cbNomePais");
    db::CachedView &v = visao();

    // Typed in lower case, stored in upper case, and the state list follows the code.
    digitar("dbUF", QStringLiteral("sp"));
    EXPECT_EQ(v.text(QStringLiteral("UF")), QStringLiteral("SP"));
    EXPECT_EQ(estado->currentText(), QStringLiteral("SAO PAULO"));
    escolher(estado, QStringLiteral("RIO DE JANEIRO"));
    // Choosing in the list writes the code back both into the view and into the visible editor.
    EXPECT_EQ(v.text(QStringLiteral("UF")), QStringLiteral("RJ"));
    EXPECT_EQ(filho<QLineEdit>(janela.get(), "dbUF")->text(), QStringLiteral("RJ"));

    digitar("dbCodPais", QStringLiteral("063"));
    // A typed country code is copied into NOME_PAIS as well, and the list shows it by name.
    EXPECT_EQ(v.text(QStringLiteral("NOME_PAIS")), QStringLiteral("063"));
    EXPECT_EQ(pais->currentText(), QStringLiteral("ARGENTINA"));
    escolher(pais, QStringLiteral("ESTADOS UNIDOS"));
    EXPECT_EQ(v.text(QStringLiteral("COD_PAIS")), QStringLiteral("249"));
    EXPECT_EQ(v.text(QStringLiteral("NOME_PAIS")), QStringLiteral("249"));

    botao("btnSalvar")->click();
    // Concatenates UF, NOME_PAIS and COD_PAIS: RJ, then 249 twice.
    EXPECT_EQ(banco(QStringLiteral("select UF || NOME_PAIS || COD_PAIS from EXPORTADOR")).toString(),
              QStringLiteral("RJ249249"));
}

TEST_F(Cadastro, MouseWheelActsAsArrowsOnlyInItsWindowWhileItShows)
{
    abrir(Registro::Exportador);
    botao("btnInserir")->click();
    auto *estado = filho<QComboBox>(janela.get(), "cbEstado");
    QWidget *nome = filho(janela.get(), "dbNome");
    // The combo has focus while the wheel turns over dbNome, so the window must route the wheel to
    // the focused control.
    estado->setFocus();
    escolher(estado, QStringLiteral("RIO DE JANEIRO"));

    // Down moves from RIO DE JANEIRO to the next item, SAO PAULO, and the new UF reaches the row
    // as well.
    rodar(nome, -120); // toward the user: Down
    EXPECT_EQ(estado->currentText(), QStringLiteral("SAO PAULO"));
    EXPECT_EQ(visao().text(QStringLiteral("UF")), QStringLiteral("SP"));
    rodar(nome, 60); // half a notch: nothing yet
    EXPECT_EQ(estado->currentText(), QStringLiteral("SAO PAULO"));
    // The second half notch brings the total to 120, which is one step Up, back to RIO DE JANEIRO.
    rodar(nome, 60);
    EXPECT_EQ(estado->currentText(), QStringLiteral("RIO DE JANEIRO"));

    // A widget of another window is left alone.
    QLineEdit fora;
    // fora has no parent, so it is a top-level window of its own.
    fora.show();
    rodar(&fora, -120);
    EXPECT_EQ(estado->currentText(), QStringLiteral("RIO DE JANEIRO"));

    // Once the window is closed nothing is turned into keys any more.
    janela->hide();
    // The window still exists, but while it is hidden the wheel is not turned into arrow keys.
    rodar(nome, -120);
    EXPECT_EQ(estado->currentText(), QStringLiteral("RIO DE JANEIRO"));

    // The manufacturer window does not do it at all.
    abrir(Registro::Fabricante);
    botao("btnInserir")->click();
    auto *estadoFab = filho<QComboBox>(janela.get(), "cbEstado");
    estadoFab->setFocus();
    escolher(estadoFab, QStringLiteral("RIO DE JANEIRO"));
    // Same steps as in the exporter window, and no change is expected.
    rodar(filho(janela.get(), "dbNome"), -120);
    EXPECT_EQ(estadoFab->currentText(), QStringLiteral("RIO DE JANEIRO"));
}

TEST_F(Cadastro, EachWindowAppliesTheRightsOfItsRegister)
{
    sql(QStringLiteral("insert into USUARIOS (CODIGO, USUARIO) values (1, 'ana')"));
    // User 1 has a permission row for EXPORTADOR only, with INSERIR and EXCLUIR set to N.
    sql(QStringLiteral("insert into USUARIOS_PERMISSAO (USUARIOS, COD_PERMISSAO, TABELA, INSERIR, EXCLUIR) "
                       "values (1, 1, 'EXPORTADOR', 'N', 'N')"));
    abrirEstacao();
    abrir(Registro::Exportador);
    // Importar is hidden together with Inserir and Excluir, while Editar, Salvar and Procurar stay
    // visible.
    for (const char *oculto : {"btnInserir", "btnImportar", "btnExcluir"})
        EXPECT_FALSE(botao(oculto)->isVisible()) << oculto;
    for (const char *visivel : {"btnEditar", "btnSalvar", "btnProcurar"})
        EXPECT_TRUE(botao(visivel)->isVisible()) << visivel;
    // There is no permission row for the importer register, so all three buttons show in its
    // window.
    abrir(Registro::Importador);
    for (const char *visivel : {"btnInserir", "btnImportar", "btnExcluir"})
        EXPECT_TRUE(botao(visivel)->isVisible()) << visivel;
    EXPECT_EQ(filho<QLabel>(janela.get(), "lblIdentificador")->text(), QStringLiteral("CNPJ"));
}

TEST(MenuPartes, TheRegisterEntriesOpenWindows)
{
    // Only the presence of these three entries is checked.
    const AcoesMenu acoes = acoesDeCadastros();
    for (const char *entrada : {"Clientes1", "Exportadores1", "Importador1"})
        EXPECT_TRUE(acoes.contains(QString::fromLatin1(entrada))) << entrada;
}

// The manufacturer register has no menu entry: other subsystems open it by
// its class name once the registers' record is put together.
TEST_F(JanelaPartes, TheManufacturerWindowOpensByItsClassName)
{
    // An unregistered class name gives false and opens nothing.
    EXPECT_FALSE(abrirJanelaRegistrada(QStringLiteral("TfrmNinguem"), *shell, *dm));
    subsistemaCadastros();
    QString titulo;
    // The window opens modally and the call below blocks. This zero-delay timer runs inside that
    // modal loop, records the title and closes the dialog so that the call can return.
    QTimer::singleShot(0, [&titulo] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            titulo = w->windowTitle();
            w->close();
        }
    });
    EXPECT_TRUE(abrirJanelaRegistrada(QStringLiteral("TfrmFabricante"), *shell, *dm));
    EXPECT_EQ(titulo, QStringLiteral("Vestra - Cadastro de Fabricante"));
}
