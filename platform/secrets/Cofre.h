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

// The system keyring (Secret Service), falling back to `reserva` when no
// keyring answers.
std::unique_ptr<CofreSegredos> criarCofreSistema(const QString &servico, std::unique_ptr<CofreSegredos> reserva);

} // namespace vestra
