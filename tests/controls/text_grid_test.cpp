#include <gtest/gtest.h>

#include "common/failure.h"
#include "controls/text_grid.h"

namespace {

QString cell(int r, int c)
{
    return QStringLiteral("%1,%2").arg(r).arg(c);
}

void fill(TextGrid &g)
{
    for (int r = 0; r < g.Rows(); ++r)
        for (int c = 0; c < g.Cols(); ++c)
            g.setTextMatrix(r, c, cell(r, c));
}

TEST(TextGrid, CellsOutsideTheGridFail)
{
    TextGrid g(3, 4);
    const std::pair<int, int> outside[] = {{3, 0}, {0, 4}, {-1, 0}, {0, -1}, {3, 4}, {-1, -1}, {1000000, 0}};
    for (const auto &[r, c] : outside) {
        SCOPED_TRACE(testing::Message() << r << "," << c);
        try {
            (void)g.TextMatrix(r, c);
            ADD_FAILURE() << "read did not fail";
        } catch (const tolvex::Failure &f) {
            EXPECT_EQ(f.number(), tolvex::errors::SubscriptOutOfRange);
            EXPECT_EQ(f.description(), "El subíndice está fuera del intervalo");
        }
        EXPECT_THROW(g.setTextMatrix(r, c, QStringLiteral("x")), tolvex::Failure);
    }
    EXPECT_NO_THROW(g.setTextMatrix(2, 3, QStringLiteral("last")));
    EXPECT_EQ(g.TextMatrix(2, 3), QStringLiteral("last"));
}

TEST(TextGrid, ResizingKeepsTheCellsThatRemain)
{
    TextGrid g(3, 3);
    fill(g);

    g.setCols(5);          // wider: old cells keep their row and column
    EXPECT_EQ(g.TextMatrix(2, 2), cell(2, 2));
    EXPECT_EQ(g.TextMatrix(1, 0), cell(1, 0));
    EXPECT_TRUE(g.TextMatrix(1, 4).isEmpty());

    g.setCols(2);          // narrower
    EXPECT_EQ(g.TextMatrix(2, 1), cell(2, 1));
    EXPECT_THROW((void)g.TextMatrix(0, 2), tolvex::Failure);

    g.setRows(1);          // shorter, then taller again: the dropped rows come back empty
    g.setRows(3);
    EXPECT_EQ(g.TextMatrix(0, 1), cell(0, 1));
    EXPECT_TRUE(g.TextMatrix(2, 1).isEmpty());

    g.Clear();
    EXPECT_EQ(g.Rows(), 3);
    EXPECT_EQ(g.Cols(), 2);
    EXPECT_TRUE(g.TextMatrix(0, 0).isEmpty());

    g.setRows(0);
    EXPECT_THROW((void)g.TextMatrix(0, 0), tolvex::Failure);
    EXPECT_THROW(g.setRows(-1), tolvex::Failure);
}

// A load grows the grid one row at a time, well past 16-bit row numbers.
TEST(TextGrid, GrowsRowByRowToALargeLoad)
{
    constexpr int Rows = 300000;
    TextGrid g(1, 6);
    for (int r = 1; r < Rows; ++r) {
        g.setRows(r + 1);
        g.setTextMatrix(r, 5, QString::number(r));
    }
    EXPECT_EQ(g.Rows(), Rows);
    EXPECT_EQ(g.TextMatrix(Rows - 1, 5), QString::number(Rows - 1));
    EXPECT_EQ(g.TextMatrix(70000, 5), QStringLiteral("70000"));
    EXPECT_TRUE(g.TextMatrix(70000, 0).isEmpty());
}

} // namespace
