#include "platform/secrets/Cofre.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace vestra {

namespace {

class CofreSistema : public CofreSegredos {
public:
    CofreSistema(QString servico, std::unique_ptr<CofreSegredos> reserva)
        : m_servico(std::move(servico)), m_reserva(std::move(reserva)) {}

    std::optional<QString> ler(const QString &chave) override
    {
        if (!m_semChaveiro) {
            QKeychain::ReadPasswordJob job(m_servico);
            job.setAutoDelete(false);
            job.setKey(chave);
            executar(job);
            if (job.error() == QKeychain::NoError)
                return job.textData();
            if (job.error() == QKeychain::EntryNotFound)
                return m_reserva ? m_reserva->ler(chave) : std::nullopt;
            semChaveiro(job.error());
        }
        return m_reserva ? m_reserva->ler(chave) : std::nullopt;
    }

    void gravar(const QString &chave, const QString &valor) override
    {
        if (!m_semChaveiro) {
            QKeychain::WritePasswordJob job(m_servico);
            job.setAutoDelete(false);
            job.setKey(chave);
            job.setTextData(valor);
            executar(job);
            if (job.error() == QKeychain::NoError) {
                if (m_reserva)
                    m_reserva->apagar(chave); // no copy left in the file
                return;
            }
            semChaveiro(job.error());
        }
        if (!m_reserva)
            throw std::runtime_error("Nenhum chaveiro do sistema disponível para guardar a senha");
        m_reserva->gravar(chave, valor);
    }

    void apagar(const QString &chave) override
    {
        if (!m_semChaveiro) {
            QKeychain::DeletePasswordJob job(m_servico);
            job.setAutoDelete(false);
            job.setKey(chave);
            executar(job);
            if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
                semChaveiro(job.error());
        }
        if (m_reserva)
            m_reserva->apagar(chave);
    }

private:
    static void executar(QKeychain::Job &job)
    {
        QEventLoop loop;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
        job.start();
        loop.exec();
    }

    void semChaveiro(QKeychain::Error erro)
    {
        // No keyring on this session (no D-Bus, none installed, locked and
        // refused): the file store takes over for the rest of the run.
        if (erro == QKeychain::NoBackendAvailable || erro == QKeychain::AccessDenied
            || erro == QKeychain::AccessDeniedByUser || erro == QKeychain::OtherError)
            m_semChaveiro = true;
    }

    QString m_servico;
    std::unique_ptr<CofreSegredos> m_reserva;
    bool m_semChaveiro = false;
};

} // namespace

std::unique_ptr<CofreSegredos> criarCofreSistema(const QString &servico, std::unique_ptr<CofreSegredos> reserva)
{
    return std::make_unique<CofreSistema>(servico, std::move(reserva));
}

} // namespace vestra
