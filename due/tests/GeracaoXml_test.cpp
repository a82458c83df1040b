// "&Gerar XML-DUE" over the data module: what is typed reaches the document,
// problems go to the panel and stop the file, the file, clipboard and folder
// follow the save dialog.

#include "app/core/TDM.h"
#include "due/core/GeracaoXml.h"
#include "due/core/XmlDue.h"
#include "due/tests/DueCompleta.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"
#include "due/core/VisoesDue.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vestra;
using namespace vestra::due;

namespace {

// Each test gets a fresh database seeded with the complete DU-E, a fixed clock, scripted prompts
// and a temporary folder for saved files.
class GeracaoXmlTest : public ::testing::Test {
protected:
    fixtures::TempDatabase temp;
    FixedClock clock{QDateTime(QDate(2024, 3, 15), QTime(10, 0))};
    std::unique_ptr<TDM> dm;
    fixtures::ScriptedPrompts prompts;
    QTemporaryDir pasta;
    QStringList copiado, abertas;
    // Clipboard copies and folder openings are recorded in lists, so tests check them without
    // touching the desktop.
    AcoesGeracaoXml acoes{[this](const QString &t) { copiado << t; }, [this](const QString &p) { abertas << p; }};

    void SetUp() override
    {
        dm = std::make_unique<TDM>(temp.params(), clock);
        dm->abrirVisoesIniciais();
        testes::gravarDueCompleta(dm->conexao());
        // Refreshed after the seed so the view reflects the database as it stands after those
        // writes.
        dm->cdsConfiguracao->refresh();
    }

    // Reopens the process view filtered by reference, so the DU-E views follow the chosen process.
    void abrirProcesso(const char *referencia)
    {
        db::CachedView &p = *dm->cdsProcesso;
        p.close();
        p.clearParams();
        p.setParam(QStringLiteral("NUM_REFERENCIA"), QString::fromLatin1(referencia));
        p.open();
    }
};

} // namespace

// EXP-2 has no DU-E: the result is a failure whose panel holds the missing-data warning and the
// no-DU-E message, shown with the error icon.
TEST_F(GeracaoXmlTest, WithoutDueTheWarningAndNothingElse)
{
    abrirProcesso("EXP-2");
    prompts.mensagem(QStringLiteral("ATENÇÃO!!! Algumas informações obrigatórias"));
    const GeracaoXml r = GerarXML(*dm, prompts, true, acoes);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.painel, QStringList({kAvisoFaltando, kSemDue}));
    EXPECT_EQ(prompts.ultimoIcone(), Icone::Erro);
}

TEST_F(GeracaoXmlTest, TypedValuesAreWrittenBackAndSavedWithXmlAppended)
{
    abrirProcesso("EXP-1");
    db::CachedView &item = *visoesDue(*dm).cdsProcesso_DUE_Item;
    ASSERT_EQ(item.recordCount(), 2);
    item.first();
    item.edit();
    // Edited and left unposted, so the test proves generation reads and saves what is typed.
    item.setValue(QStringLiteral("VALOR_LE"), 1234.5); // typed, not yet saved

    const QString escolhido = pasta.filePath(QStringLiteral("retorno.XML"));
    prompts.arquivo(QStringLiteral("Salvar arquivo XML"), escolhido)
        .mensagem(QStringLiteral("XML gerada com sucesso na pasta.\rDeseja abrir a pasta?"), BotaoSim);
    const GeracaoXml r = GerarXML(*dm, prompts, true, acoes);
    ASSERT_TRUE(r.ok) << r.painel.join(u'|').toStdString();
    EXPECT_TRUE(r.painel.isEmpty());
    // The chosen "retorno.XML" gets ".xml" appended, giving "retorno.XML.xml"; the name without
    // the suffix is never written.
    EXPECT_EQ(r.arquivo, escolhido + QStringLiteral(".xml"));
    QFile f(r.arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray gravado = f.readAll();
    EXPECT_EQ(gravado, r.documento);
    // 1234.5 appears in the document with two decimals.
    EXPECT_TRUE(gravado.contains("1234.50"));
    EXPECT_FALSE(QFile::exists(escolhido));
    ASSERT_EQ(copiado.size(), 1);
    EXPECT_EQ(copiado[0], QString::fromLatin1(r.documento));
    // Answering Sim to the question opens the folder that holds the file.
    EXPECT_EQ(abertas, QStringList{pasta.path()});
    EXPECT_EQ(dm->conexao()
                  .queryValue(QStringLiteral("select VALOR_LE from PROCESSO_DUE_ITEM where COD_PROCESSO = 1 and "
                                             "COD_DUE_ITEM = 1"))
                  .toDouble(),
              1234.5);

    // Cancelling the dialog writes nothing and asks nothing more; without
    // saving (sending, rectifying) no dialog at all.
    prompts.arquivo(QStringLiteral("Salvar arquivo XML"), QString());
    // A cancelled dialog still counts as success; the copy count below shows nothing was copied.
    EXPECT_TRUE(GerarXML(*dm, prompts, true, acoes).ok);
    // Passing false skips the dialog, yet the document is still built.
    const GeracaoXml semArquivo = GerarXML(*dm, prompts, false, acoes);
    EXPECT_TRUE(semArquivo.ok);
    EXPECT_FALSE(semArquivo.documento.isEmpty());
    EXPECT_EQ(copiado.size(), 1);
}

TEST_F(GeracaoXmlTest, ProblemsGoToThePanelAndNoDialog)
{
    abrirProcesso("EXP-1");
    db::CachedView &due = *visoesDue(*dm).cdsProcesso_DUE;
    due.edit();
    due.setValue(QStringLiteral("FORMA_EXPORTACAO"), QVariant());
    // Posting the cleared field leaves the header missing one required value.
    due.post();
    prompts.mensagem(QStringLiteral("ATENÇÃO!!!"));
    const GeracaoXml r = GerarXML(*dm, prompts, true, acoes);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.painel, QStringList({kAvisoFaltando, QStringLiteral("Forma de exportação não preenchido")}));
    // Stopped before any file or copy.
    EXPECT_TRUE(copiado.isEmpty());
}
