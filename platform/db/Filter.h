#pragma once

#include <QList>
#include <QString>

namespace vestra::db {

// A local filter on a cached view, built from structured terms: typed text is
// only ever a value to compare, never an expression. Comparisons ignore case
// (Contains also ignores accents);
// Equals compares whole values, Contains looks for the value anywhere in the
// column's text (what "LIKE '%x%'" means). Terms in a group must all hold;
// the filter holds when any group does.
struct FilterTerm {
    enum class Match { Equals, Contains };
    QString field;
    QString value;
    Match match = Match::Equals;
};

class Filter {
public:
    Filter() = default;
    static Filter equals(const QString &field, const QString &value);
    static Filter contains(const QString &field, const QString &value);

    Filter orElse(const Filter &other) const;  // either holds
    Filter andAlso(const Filter &other) const; // both hold

    bool isEmpty() const { return m_groups.isEmpty(); }
    const QList<QList<FilterTerm>> &groups() const { return m_groups; }

    static bool termMatches(const FilterTerm &term, const QString &text);

private:
    QList<QList<FilterTerm>> m_groups;
};

} // namespace vestra::db
