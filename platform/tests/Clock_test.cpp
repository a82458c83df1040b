#include "platform/Clock.h"

#include <gtest/gtest.h>

using namespace vestra;

// The stamp of ALTERACAO and CRIACAO: fourteen digits, zero-padded, as the
// rows written before hold it.
TEST(Clock, StampIsFourteenPaddedDigits)
{
    const struct {
        QDateTime at;
        const char *stamp;
    } casos[] = {
        {QDateTime(QDate(2026, 12, 13), QTime(9, 41, 5)), "20261213094105"},
        {QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0)), "20270101000000"},
        {QDateTime(QDate(1999, 10, 31), QTime(23, 59, 59)), "19991031235959"},
        {QDateTime(QDate(999, 3, 4), QTime(5, 6, 7)), "09990304050607"},
        {QDateTime(), ""},
    };
    for (const auto &c : casos) {
        EXPECT_EQ(FixedClock(c.at).stamp(), QString::fromLatin1(c.stamp)) << c.stamp;
        EXPECT_EQ(FixedClock(c.at).stamp(), c.at.toString(QStringLiteral("yyyyMMddHHmmss"))) << c.stamp;
    }
}
