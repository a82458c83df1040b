#include "platform/Clock.h"

namespace vestra {

QString Clock::stamp() const
{
    return now().toString(QStringLiteral("yyyyMMddHHmmss"));
}

} // namespace vestra
