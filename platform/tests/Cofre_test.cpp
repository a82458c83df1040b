/*
 * Tests the secret store that prefers a keyring and falls back to a file. A scripted fake keyring
 * gives the same chosen answer to every read, write and delete, and records what it actually
 * stored. Each case then checks where the secret ended up: in the keyring, in the file, or
 * nowhere. A second test writes to a file that group and others can read and checks that the write
 * narrows its permissions to the owner.
 */
#include "platform/secrets/Cofre.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vestra;

namespace {

// A keyring that answers as told and remembers what it was given.
struct ChaveiroRoteirizado : Chaveiro {
    // What existe() reports; a false value stands for a session that has no keyring at all.
    bool servico = true;
    // The answer given to every ler, gravar and apagar call, so one field scripts the whole
    // keyring.
    RespostaChaveiro resposta = RespostaChaveiro::Ok;
    QHash<QString, QString> guardados;

    bool existe() override { return servico; }
    RespostaChaveiro ler(const QString &chave, QString &valor) override
    {
        // Any scripted failure wins before the lookup, so a failing keyring never hands back a
        // stored value.
        if (resposta != RespostaChaveiro::Ok)
            return resposta;
        if (!guardados.contains(chave))
            return RespostaChaveiro::NaoEncontrado;
        valor = guardados.value(chave);
        return RespostaChaveiro::Ok;
    }
    RespostaChaveiro gravar(const QString &chave, const QString &valor) override
    {
        // Stores only on Ok, so guardados shows whether the secret really reached the keyring,
        // which the check at the end of each case relies on.
        if (resposta == RespostaChaveiro::Ok)
            guardados.insert(chave, valor);
        return resposta;
    }
    RespostaChaveiro apagar(const QString &chave) override
    {
        guardados.remove(chave);
        return resposta;
    }
    QString ultimoErro() const override { return QStringLiteral("erro do chaveiro"); }
};

} // namespace

// Both kinds of SemServico, whether from existe() or from the library, send the secret to the
// file. Recusado and Falhou must throw on both write and read and must not touch the file.
TEST(CofreChaveiro, TheFileServesOnlyWhereThereIsNoKeyring)
{
    enum class Fica { Chaveiro, Arquivo, Nenhum };
    const struct {
        const char *caso;
        bool servico;
        RespostaChaveiro resposta;
        Fica fica;
    } casos[] = {
        {"chaveiro aberto", true, RespostaChaveiro::Ok, Fica::Chaveiro},
        {"sessão sem chaveiro", false, RespostaChaveiro::SemServico, Fica::Arquivo},
        {"biblioteca sem serviço", true, RespostaChaveiro::SemServico, Fica::Arquivo},
        {"chaveiro bloqueado ou pedido recusado", true, RespostaChaveiro::Recusado, Fica::Nenhum},
        {"outra falha do chaveiro", true, RespostaChaveiro::Falhou, Fica::Nenhum},
    };
    for (const auto &c : casos) {
        QTemporaryDir dir;
        const QString caminho = dir.filePath(QStringLiteral("segredos"));
        auto chaveiro = std::make_unique<ChaveiroRoteirizado>();
        // Taken before the move, since this reference is the only way left to inspect the fake
        // once the store owns it.
        ChaveiroRoteirizado &ch = *chaveiro;
        ch.servico = c.servico;
        ch.resposta = c.resposta;
        CofreChaveiro cofre(std::move(chaveiro), std::make_unique<CofreArquivo>(caminho));
        // A second, independent file store on the same path shows whether the fallback wrote to
        // disk.
        CofreArquivo arquivo(caminho);
        if (c.fica == Fica::Nenhum) {
            try {
                cofre.gravar(QStringLiteral("proxy"), QStringLiteral("s3cr3t"));
                ADD_FAILURE() << c.caso << ": gravou";
            } catch (const std::runtime_error &e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("chaveiro"))) << e.what();
            }
            EXPECT_THROW(cofre.ler(QStringLiteral("proxy")), std::runtime_error) << c.caso;
        } else {
            cofre.gravar(QStringLiteral("proxy"), QStringLiteral("s3cr3t"));
            EXPECT_EQ(cofre.ler(QStringLiteral("proxy")), QStringLiteral("s3cr3t")) << c.caso;
        }
        EXPECT_EQ(ch.guardados.contains(QStringLiteral("proxy")), c.fica == Fica::Chaveiro) << c.caso;
        EXPECT_EQ(arquivo.ler(QStringLiteral("proxy")).has_value(), c.fica == Fica::Arquivo) << c.caso;
    }
}

TEST(CofreArquivo, TheFileIsLeftReadableByItsOwnerOnly)
{
    QTemporaryDir dir;
    const QString caminho = dir.filePath(QStringLiteral("segredos"));
    {
        QFile f(caminho); // left by someone else, readable by all
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{}");
    }
    QFile::setPermissions(caminho, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                       | QFileDevice::ReadOther);
    CofreArquivo(caminho).gravar(QStringLiteral("k"), QStringLiteral("v"));
    // The user bits are masked out so the result does not depend on who runs the test. What
    // remains must be exactly owner read and write, with the group and other bits cleared.
    EXPECT_EQ(QFile::permissions(caminho) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(CofreArquivo(caminho).ler(QStringLiteral("k")), QStringLiteral("v"));
}
