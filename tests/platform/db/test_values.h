#pragma once
// Reading a whole result and comparing one value, shared by the driver tests.

#include "platform/db/Driver.h"

#include <gtest/gtest.h>

#include <vector>

namespace drivertest {

struct Result {
    std::vector<db::ColumnInfo> columns;
    std::vector<std::vector<db::Value>> rows;
};

inline Result readAll(db::Connection& conn, const QString& sql, const std::vector<db::BoundParam>& params)
{
    Result r;
    auto c = conn.open(sql, params);
    r.columns = c->columns();
    while (c->next()) {
        std::vector<db::Value> row;
        for (int i = 0; i < int(r.columns.size()); ++i)
            row.push_back(c->value(i));
        r.rows.push_back(std::move(row));
    }
    return r;
}

// expected: invalid = NULL; a double compares as a number (and the value must
// be one); anything else as text.
inline void expectValue(const db::Value& v, const db::Value& expected)
{
    if (!expected.isValid()) {
        EXPECT_FALSE(v.isValid()) << v.toString().toStdString();
    } else if (expected.typeId() == QMetaType::Double) {
        ASSERT_TRUE(v.isValid());
        EXPECT_EQ(v.typeId(), QMetaType::Double);
        EXPECT_NEAR(v.toDouble(), expected.toDouble(), 1e-9);
    } else {
        EXPECT_EQ(v.toString(), expected.toString());
    }
}

}  // namespace drivertest
