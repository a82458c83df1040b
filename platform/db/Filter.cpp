/*
 * Builds filters as a list of groups, where a group holds when all its terms hold and the filter
 * holds when any group does. equals and contains make a one-group filter with the field name
 * upper-cased. orElse appends groups, and andAlso combines every group of one side with every
 * group of the other. termMatches tests a single term against a column's text.
 */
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
    // An empty filter restricts nothing, so the other side is the whole result.
    if (isEmpty())
        return other;
    if (other.isEmpty())
        return *this;
    // Distributes AND over OR: groups {A},{B} with {C} give {A,C},{B,C}.
    Filter f;
    for (const auto &a : m_groups)
        for (const auto &b : other.m_groups)
            f.m_groups.append(a + b);
    return f;
}

namespace {

// People search without accents: "sao" finds "São".
QString semAcentos(const QString &texto)
{
    // Decomposition splits an accented letter into its base letter and a non-spacing mark, so
    // dropping the marks leaves the bare letters.
    const QString d = texto.normalized(QString::NormalizationForm_D);
    QString r;
    r.reserve(d.size());
    for (QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing)
            r += c;
    return r.toCaseFolded();
}

} // namespace

bool Filter::termMatches(const FilterTerm &term, const QString &text)
{
    if (term.match == FilterTerm::Match::Equals)
        return text.compare(term.value, Qt::CaseInsensitive) == 0;
    if (text.contains(term.value, Qt::CaseInsensitive))
        return true;
    // Reached only when the plain case-insensitive search fails.
    return semAcentos(text).contains(semAcentos(term.value));
}

} // namespace vestra::db
