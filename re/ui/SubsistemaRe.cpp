#include "re/ui/SubsistemaRe.h"

#include "re/ui/AcoesTabelasRe.h"

namespace vestra {

Subsistema subsistemaRe()
{
    Subsistema s;
    s.nome = QStringLiteral("re");
    s.acoes.insert(acoesDeTabelasRe());
    return s;
}

} // namespace vestra
