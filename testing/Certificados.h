#pragma once

#include <QString>

namespace vestra::fixtures {

// A self-signed certificate with its key packed as PKCS#12 at `caminho`;
// `legado` uses the RC2 and 3DES encryption of older files. Returns false
// when it could not be written.
bool gerarPkcs12(const QString &caminho, const QString &senha, bool legado = false);

} // namespace vestra::fixtures
