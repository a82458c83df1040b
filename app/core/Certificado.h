#pragma once

// Client certificates: a PKCS#12 file (PFX/P12) turned into a PEM file in the
// program folder holding the certificate and its private key. The key is
// encrypted with a pass phrase kept in the secret store under
// segredoCertificado(file name); the web clients read it from there.

#include <QByteArray>
#include <QString>

#include <optional>

namespace vestra {

class CofreSegredos;

// The typed name reduced to a safe file-name part: ASCII letters (accents
// dropped), digits, "_" and "-".
QString nomeArquivoSeguro(const QString &nome);

// "keyStore-" + the safe name + ".pem"; empty when nothing of the name is left.
QString arquivoPemPara(const QString &nome);

QString segredoCertificado(const QString &arquivoPem);

struct CertificadoImportado {
    QString arquivo; // file name, no folder
    QString titular; // subject of the certificate
};

// Reads the PKCS#12 file with its pass phrase (older files with RC2 or
// 3DES included) and writes pasta + arquivoPem (mode 0600), replacing an
// existing one. Throws std::runtime_error with a message for the user when
// the file is not PKCS#12, the pass phrase is wrong or the file cannot be
// written.
CertificadoImportado importarPkcs12(const QString &origem, const QString &fraseSecreta, const QString &pasta,
                                    const QString &arquivoPem, CofreSegredos &cofre);

} // namespace vestra
