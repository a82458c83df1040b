#pragma once

// A Brazilian locale for the length of a test: the C library's (decimal
// comma, from a pt_BR locale compiled into the build tree, so the machine
// needs none installed) and Qt's default. Number texts meant for XML and web
// requests must not follow it.

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vestra::fixtures {

class LocalePtBr {
public:
    LocalePtBr()
    {
        m_antes = std::setlocale(LC_ALL, nullptr);
        ::setenv("LOCPATH", VESTRA_LOCPATH, 1);
        m_ativo = std::setlocale(LC_ALL, "pt_BR.UTF-8") != nullptr;
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }
    ~LocalePtBr()
    {
        std::setlocale(LC_ALL, m_antes.c_str());
        QLocale::setDefault(QLocale::c());
    }
    LocalePtBr(const LocalePtBr &) = delete;
    LocalePtBr &operator=(const LocalePtBr &) = delete;

    // True when the C library really uses "," now.
    bool ativo() const { return m_ativo && std::strcmp(std::localeconv()->decimal_point, ",") == 0; }

    static std::string locpath() { return VESTRA_LOCPATH; }

private:
    std::string m_antes;
    bool m_ativo = false;
};

} // namespace vestra::fixtures
