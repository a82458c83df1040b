#pragma once

// Passwords of the program's users are kept as salted slow hashes
// (PBKDF2-HMAC-SHA256), written as "$pbkdf2-sha256$<iterations>$<salt>$<hash>"
// with the salt and hash in base 64.

#include <QString>

namespace vestra {

QString gerarHashSenha(const QString &senha);

// True when `senha` matches the stored hash. A stored value that is not a
// hash never matches here (see ehHashSenha).
bool conferirSenha(const QString &senha, const QString &armazenado);

bool ehHashSenha(const QString &armazenado);

} // namespace vestra
