#pragma once

#include <QDateTime>

namespace vestra {

// Source of "now" for stamps and "today"; tests install a fixed one.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
    // "yyyymmddhhmmss", local time: the stamp format of ALTERACAO and CRIACAO.
    QString stamp() const;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime at) : m_at(std::move(at)) {}
    QDateTime now() const override { return m_at; }
    void set(QDateTime at) { m_at = std::move(at); }
private:
    QDateTime m_at;
};

} // namespace vestra
