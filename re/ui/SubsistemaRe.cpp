#include "re/ui/SubsistemaRe.h"

namespace vestra {

Subsistema subsistemaRe()
{
    Subsistema s;
    s.nome = QStringLiteral("re");
    return s;
}

} // namespace vestra
