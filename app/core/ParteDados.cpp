/*
 * Collects the data-module parts that static objects register and returns them sorted by their
 * ordem.
 */
#include "app/core/ParteDados.h"

#include <algorithm>

namespace vestra {

namespace {
// Filled while static objects are built, before main runs.
QList<QPair<int, ParteDados>> &registradas()
{
    // A function-local static is built on first use, so registration works whatever order static
    // objects across files are constructed in.
    static QList<QPair<int, ParteDados>> partes;
    return partes;
}
} // namespace

RegistroParteDados::RegistroParteDados(int ordem, ParteDados parte)
{
    registradas().append({ordem, parte});
}

QList<ParteDados> partesDados()
{
    QList<QPair<int, ParteDados>> partes = registradas();
    // stable_sort keeps registration order among parts with the same ordem.
    std::stable_sort(partes.begin(), partes.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<ParteDados> r;
    for (const auto &p : partes)
        r << p.second;
    return r;
}

} // namespace vestra
