#pragma once

// Secrets of a workstation (proxy password, web account passwords,
// certificate pass phrases): never in INI files or the database.

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace vestra {

class CofreSegredos {
public:
    virtual ~CofreSegredos() = default;
    virtual std::optional<QString> ler(const QString &chave) = 0;
    // Throws std::runtime_error when the secret cannot be stored.
    virtual void gravar(const QString &chave, const QString &valor) = 0;
    virtual void apagar(const QString &chave) = 0;
};

// For tests, and for a run that must not touch any store.
class CofreMemoria : public CofreSegredos {
public:
    std::optional<QString> ler(const QString &chave) override;
    void gravar(const QString &chave, const QString &valor) override;
    void apagar(const QString &chave) override;

private:
    QHash<QString, QString> m_valores;
};

// A file only its owner may read (mode 0600), where no keyring runs.
class CofreArquivo : public CofreSegredos {
public:
    explicit CofreArquivo(QString caminho);
    std::optional<QString> ler(const QString &chave) override;
    void gravar(const QString &chave, const QString &valor) override;
    void apagar(const QString &chave) override;

private:
    QHash<QString, QString> carregar() const;
    void salvar(const QHash<QString, QString> &valores);
    QString m_caminho;
};

// What a keyring answered to one request.
enum class RespostaChaveiro {
    Ok,
    NaoEncontrado,
    SemServico, // no keyring service on this session
    Recusado,   // locked, or its prompt dismissed
    Falhou,
};

// A keyring as CofreChaveiro sees it: the system's (QtKeychain) in the
// program, a scripted one in tests.
class Chaveiro {
public:
    virtual ~Chaveiro() = default;
    // Whether this session has a keyring service at all.
    virtual bool existe() = 0;
    virtual RespostaChaveiro ler(const QString &chave, QString &valor) = 0;
    virtual RespostaChaveiro gravar(const QString &chave, const QString &valor) = 0;
    virtual RespostaChaveiro apagar(const QString &chave) = 0;
    virtual QString ultimoErro() const = 0; // the keyring's own words
};

// Secrets in the keyring. The private file `reserva` serves only where no
// keyring service exists; a keyring that is there but locked, or whose
// prompt the user dismissed, stores nothing anywhere and the caller gets an
// error saying so (std::runtime_error) to show.
class CofreChaveiro : public CofreSegredos {
public:
    CofreChaveiro(std::unique_ptr<Chaveiro> chaveiro, std::unique_ptr<CofreSegredos> reserva);
    std::optional<QString> ler(const QString &chave) override;
    void gravar(const QString &chave, const QString &valor) override;
    void apagar(const QString &chave) override;

private:
    bool semServico();
    [[noreturn]] void recusar(RespostaChaveiro resposta, const char *acao) const;
    std::unique_ptr<Chaveiro> m_chaveiro;
    std::unique_ptr<CofreSegredos> m_reserva;
    std::optional<bool> m_semServico;
};

// The system keyring (Secret Service or KWallet over D-Bus), with `reserva`
// where the session has none.
std::unique_ptr<Chaveiro> criarChaveiroSistema(const QString &servico);
std::unique_ptr<CofreSegredos> criarCofreSistema(const QString &servico, std::unique_ptr<CofreSegredos> reserva);

} // namespace vestra
