#include "platform/secrets/Cofre.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <stdexcept>

namespace vestra {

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

void CofreArquivo::salvar(const QHash<QString, QString> &valores)
{
    QJsonObject obj;
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
        obj.insert(it.key(), it.value());
    QDir().mkpath(QFileInfo(m_caminho).absolutePath());
    QSaveFile f(m_caminho);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error(
            QStringLiteral("Não foi possível gravar %1: %2").arg(m_caminho, f.errorString()).toStdString());
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QJsonDocument(obj).toJson(QJsonDocument::Compact));
    if (!f.commit())
        throw std::runtime_error(
            QStringLiteral("Não foi possível gravar %1: %2").arg(m_caminho, f.errorString()).toStdString());
}

std::optional<QString> CofreArquivo::ler(const QString &chave)
{
    const auto valores = carregar();
    const auto it = valores.constFind(chave);
    if (it == valores.cend())
        return std::nullopt;
    return *it;
}

void CofreArquivo::gravar(const QString &chave, const QString &valor)
{
    auto valores = carregar();
    valores.insert(chave, valor);
    salvar(valores);
}

void CofreArquivo::apagar(const QString &chave)
{
    auto valores = carregar();
    if (valores.remove(chave))
        salvar(valores);
}

} // namespace vestra
