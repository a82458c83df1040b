/*
 * Three secret stores share the CofreSegredos interface: a hash in memory, a JSON file rewritten
 * whole on each change, and CofreChaveiro. CofreChaveiro sends each request to a Chaveiro and
 * turns to its optional reserve store only when the keyring reports that no service exists. A
 * keyring that refuses or fails makes the call throw, so nothing falls back to the file in that
 * case. Whether the service is missing is asked once and then remembered for the object's life.
 */
#include "platform/secrets/Cofre.h"

#include "platform/io/Arquivo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace vestra {

// An absent key gives nullopt, which callers can tell apart from a stored empty string.
std::optional<QString> CofreMemoria::ler(const QString &chave)
{
    const auto it = m_valores.constFind(chave);
    if (it == m_valores.cend())
        return std::nullopt;
    return *it;
}

void CofreMemoria::gravar(const QString &chave, const QString &valor)
{
    m_valores.insert(chave, valor);
}

void CofreMemoria::apagar(const QString &chave)
{
    m_valores.remove(chave);
}

CofreArquivo::CofreArquivo(QString caminho) : m_caminho(std::move(caminho)) {}

// A missing or unreadable file, or text that is not a JSON object, reads as no secrets at all. A
// value that is not a JSON string becomes an empty string.
QHash<QString, QString> CofreArquivo::carregar() const
{
    QHash<QString, QString> valores;
    QFile f(m_caminho);
    if (!f.open(QIODevice::ReadOnly))
        return valores;
    const QJsonObject obj = QJsonDocument::fromJson(f.readAll()).object();
    for (auto it = obj.begin(); it != obj.end(); ++it)
        valores.insert(it.key(), it.value().toString());
    return valores;
}

// Writes the whole map as compact JSON through gravarArquivoOuFalhar, asking for the folder to be
// made and the file kept to its owner. It then checks the mode the file actually ended up with.
void CofreArquivo::salvar(const QHash<QString, QString> &valores)
{
    QJsonObject obj;
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
        obj.insert(it.key(), it.value());
    io::gravarArquivoOuFalhar(m_caminho, QJsonDocument(obj).toJson(QJsonDocument::Compact),
                              {.criarPasta = true, .soDono = true});
    const auto privado = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Checked, not assumed: a file system that ignores modes (or a file put
    // there by someone else) must not keep secrets readable by others.
    QFile gravado(m_caminho);
    const auto outros = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // If any group or other bit is left, the mode is reset once to owner read/write. If the bits
    // are still there, the file is removed and the call throws, so the secrets do not stay on
    // disk.
    if (gravado.permissions() & outros) {
        gravado.setPermissions(privado);
        if (gravado.permissions() & outros) {
            gravado.remove();
            throw std::runtime_error(
                QStringLiteral("O arquivo de senhas %1 ficaria legível por outros usuários; nada foi guardado.")
                    .arg(m_caminho)
                    .toStdString());
        }
    }
}

// Each read parses the file afresh, so a change made through another CofreArquivo on the same path
// is seen here.
std::optional<QString> CofreArquivo::ler(const QString &chave)
{
    const auto valores = carregar();
    const auto it = valores.constFind(chave);
    if (it == valores.cend())
        return std::nullopt;
    return *it;
}

// Read, change, write the whole file: storing one key rewrites every key.
void CofreArquivo::gravar(const QString &chave, const QString &valor)
{
    auto valores = carregar();
    valores.insert(chave, valor);
    salvar(valores);
}

void CofreArquivo::apagar(const QString &chave)
{
    auto valores = carregar();
    // The file is rewritten only when the key existed, so deleting from a missing file does not
    // create one.
    if (valores.remove(chave))
        salvar(valores);
}

CofreChaveiro::CofreChaveiro(std::unique_ptr<Chaveiro> chaveiro, std::unique_ptr<CofreSegredos> reserva)
    : m_chaveiro(std::move(chaveiro)), m_reserva(std::move(reserva))
{
}

// existe() is asked only while m_semServico is unset. After that the cached answer stands,
// including a true set later by a SemServico reply.
bool CofreChaveiro::semServico()
{
    if (!m_semServico)
        m_semServico = !m_chaveiro->existe();
    return *m_semServico;
}

// Always throws. Recusado gets a fixed explanation, and any other answer carries the keyring's own
// ultimoErro text; acao is the verb placed in the message.
void CofreChaveiro::recusar(RespostaChaveiro resposta, const char *acao) const
{
    const QString motivo = resposta == RespostaChaveiro::Recusado
                               ? QStringLiteral("o chaveiro está bloqueado ou o pedido foi recusado")
                               : QStringLiteral("o chaveiro respondeu: %1").arg(m_chaveiro->ultimoErro());
    throw std::runtime_error(QStringLiteral("Não foi possível %1 a senha no chaveiro do sistema (%2). "
                                            "Desbloqueie o chaveiro e tente de novo.")
                                 .arg(QString::fromUtf8(acao), motivo)
                                 .toStdString());
}

std::optional<QString> CofreChaveiro::ler(const QString &chave)
{
    if (!semServico()) {
        QString valor;
        const RespostaChaveiro r = m_chaveiro->ler(chave, valor);
        if (r == RespostaChaveiro::Ok)
            return valor;
        // NaoEncontrado and SemServico fall through to the reserve. Any other answer throws, so a
        // locked keyring does not quietly fall back to the file.
        if (r != RespostaChaveiro::NaoEncontrado && r != RespostaChaveiro::SemServico)
            recusar(r, "ler");
        // From here on this object skips the keyring for every call.
        if (r == RespostaChaveiro::SemServico)
            m_semServico = true;
    }
    // Secrets kept while the session had no keyring.
    return m_reserva ? m_reserva->ler(chave) : std::nullopt;
}

void CofreChaveiro::gravar(const QString &chave, const QString &valor)
{
    if (!semServico()) {
        const RespostaChaveiro r = m_chaveiro->gravar(chave, valor);
        if (r == RespostaChaveiro::Ok) {
            if (m_reserva)
                m_reserva->apagar(chave); // no copy left in the file
            return;
        }
        // Any reply other than Ok or SemServico, NaoEncontrado included, throws before the reserve
        // is touched.
        if (r != RespostaChaveiro::SemServico)
            recusar(r, "guardar");
        m_semServico = true;
    }
    // With no keyring service and no reserve, the secret cannot be kept anywhere.
    if (!m_reserva)
        throw std::runtime_error("Nenhum chaveiro do sistema disponível para guardar a senha");
    m_reserva->gravar(chave, valor);
}

void CofreChaveiro::apagar(const QString &chave)
{
    if (!semServico()) {
        const RespostaChaveiro r = m_chaveiro->apagar(chave);
        if (r == RespostaChaveiro::SemServico)
            m_semServico = true;
        else if (r != RespostaChaveiro::Ok && r != RespostaChaveiro::NaoEncontrado)
            recusar(r, "apagar");
    }
    // The reserve copy is removed whatever the keyring said, unless recusar threw first, so no
    // stale file copy outlives the delete.
    if (m_reserva)
        m_reserva->apagar(chave);
}

} // namespace vestra
