#include "platform/Clock.h"

namespace vestra {

QString Clock::stamp() const
{
    const QDateTime at = now();
    const QDate d = at.date();
    if (!at.isValid() || d.year() < 1000 || d.year() > 9999)
        return at.toString(QStringLiteral("yyyyMMddHHmmss"));
    // Every post stamps its row, some twice: written digit by digit, not
    // through the locale's formatter.
    const QTime t = at.time();
    char16_t text[14];
    auto put = [&text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = char16_t(u'0' + value % 10);
    };
    put(0, d.year(), 4);
    put(4, d.month(), 2);
    put(6, d.day(), 2);
    put(8, t.hour(), 2);
    put(10, t.minute(), 2);
    put(12, t.second(), 2);
    return QString(reinterpret_cast<const QChar *>(text), 14);
}

} // namespace vestra
