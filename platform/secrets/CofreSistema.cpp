/*
 * Adapts QtKeychain to the Chaveiro interface. Each request runs one password job synchronously,
 * spinning a local event loop until the job finishes. It then maps the job's error code to a
 * RespostaChaveiro and keeps the error text for ultimoErro. existe asks the D-Bus session bus
 * whether a Secret Service or KWallet daemon is registered or can be started. criarCofreSistema
 * pairs this keyring with a reserve store inside a CofreChaveiro.
 */
#include "platform/secrets/Cofre.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace vestra {

namespace {

class ChaveiroSistema : public Chaveiro {
public:
    explicit ChaveiroSistema(QString servico) : m_servico(std::move(servico)) {}

    bool existe() override
    {
        // A keyring service is one running on the session bus or one the
        // bus can start; without a session bus there is none.
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface())
            return false;
        const QStringList servicos{QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd5"),
                                   QStringLiteral("org.kde.kwalletd6")};
        // Services already running are checked first; the activatable list is fetched only when
        // none of them is running.
        for (const QString &s : servicos)
            if (bus.interface()->isServiceRegistered(s))
                return true;
        const QStringList ativaveis = bus.interface()->activatableServiceNames();
        for (const QString &s : servicos)
            if (ativaveis.contains(s))
                return true;
        return false;
    }

    RespostaChaveiro ler(const QString &chave, QString &valor) override
    {
        QKeychain::ReadPasswordJob job(m_servico);
        // The job lives on this stack frame, so auto-delete is turned off to keep it from deleting
        // itself once it finishes.
        job.setAutoDelete(false);
        job.setKey(chave);
        executar(job);
        // valor is set whatever the outcome; CofreChaveiro uses it only when the answer is Ok.
        valor = job.textData();
        return resposta(job);
    }

    RespostaChaveiro gravar(const QString &chave, const QString &valor) override
    {
        QKeychain::WritePasswordJob job(m_servico);
        job.setAutoDelete(false);
        job.setKey(chave);
        job.setTextData(valor);
        executar(job);
        return resposta(job);
    }

    RespostaChaveiro apagar(const QString &chave) override
    {
        QKeychain::DeletePasswordJob job(m_servico);
        job.setAutoDelete(false);
        job.setKey(chave);
        executar(job);
        return resposta(job);
    }

    QString ultimoErro() const override { return m_ultimoErro; }

private:
    // Blocks until the job emits finished. The nested loop keeps dispatching other events
    // meanwhile, so other handlers may run during the call.
    static void executar(QKeychain::Job &job)
    {
        QEventLoop loop;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
        job.start();
        loop.exec();
    }

    // Every job overwrites m_ultimoErro, even a successful one, so the text always belongs to the
    // latest request.
    RespostaChaveiro resposta(const QKeychain::Job &job)
    {
        m_ultimoErro = job.errorString();
        switch (job.error()) {
        case QKeychain::NoError:
            return RespostaChaveiro::Ok;
        case QKeychain::EntryNotFound:
            return RespostaChaveiro::NaoEncontrado;
        // No backend, or a platform without one, counts as no service, which lets CofreChaveiro
        // use its reserve file.
        case QKeychain::NoBackendAvailable:
        case QKeychain::NotImplemented:
            return RespostaChaveiro::SemServico;
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
            return RespostaChaveiro::Recusado;
        // Every other error code becomes Falhou, which CofreChaveiro reports with the text kept in
        // m_ultimoErro.
        default:
            return RespostaChaveiro::Falhou;
        }
    }

    QString m_servico;
    QString m_ultimoErro;
};

} // namespace

std::unique_ptr<Chaveiro> criarChaveiroSistema(const QString &servico)
{
    return std::make_unique<ChaveiroSistema>(servico);
}

std::unique_ptr<CofreSegredos> criarCofreSistema(const QString &servico, std::unique_ptr<CofreSegredos> reserva)
{
    return std::make_unique<CofreChaveiro>(criarChaveiroSistema(servico), std::move(reserva));
}

} // namespace vestra
