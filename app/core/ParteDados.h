#pragma once

// A subsystem's part of the data module: it creates the views of its own
// tables in TDM, which owns them under their `cds...` names, keeps them in
// its registry and opens at start those it is told to; and it sets their
// rules. Each subsystem's core registers its part once, with a static
// RegistroParteDados in the file that declares it; every TDM runs every
// registered part after its own views, in the order of `ordem`.
//
// The library holding that file is linked whole (CMake: $<LINK_LIBRARY:
// WHOLE_ARCHIVE,...>), since nothing else refers to it by name.

#include <QList>
#include <QPair>

namespace vestra {

class TDM;

using ParteDados = void (*)(TDM &dm);

class RegistroParteDados {
public:
    RegistroParteDados(int ordem, ParteDados parte);
};

// The registered parts, in order.
QList<ParteDados> partesDados();

} // namespace vestra
