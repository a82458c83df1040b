#include "platform/db/Filter.h"

namespace vestra::db {

Filter Filter::equals(const QString &field, const QString &value)
{
    Filter f;
    f.m_groups.append({FilterTerm{field.toUpper(), value, FilterTerm::Match::Equals}});
    return f;
}

Filter Filter::contains(const QString &field, const QString &value)
{
    Filter f;
    f.m_groups.append({FilterTerm{field.toUpper(), value, FilterTerm::Match::Contains}});
    return f;
}

Filter Filter::orElse(const Filter &other) const
{
    Filter f = *this;
    f.m_groups += other.m_groups;
    return f;
}

Filter Filter::andAlso(const Filter &other) const
{
    if (isEmpty())
        return other;
    if (other.isEmpty())
        return *this;
    Filter f;
    for (const auto &a : m_groups)
        for (const auto &b : other.m_groups)
            f.m_groups.append(a + b);
    return f;
}

bool Filter::termMatches(const FilterTerm &term, const QString &text)
{
    if (term.match == FilterTerm::Match::Equals)
        return text.compare(term.value, Qt::CaseInsensitive) == 0;
    return text.contains(term.value, Qt::CaseInsensitive);
}

} // namespace vestra::db
