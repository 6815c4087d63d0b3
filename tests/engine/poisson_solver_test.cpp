#include "engine/poisson_solver.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>

// The multigrid solver against solutions known beforehand: the right-hand side is the
// discrete Laplacian (spacing 1 / (width - 1)) of a smooth field that is 0 on the border,
// and the solver must give that field back, on square grids and on the thin ones whose
// coarsest grid is a line solved exactly.

namespace {

FloatPlane Field(int width, int height)
{
    FloatPlane u(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double sx = std::sin(std::numbers::pi * x / (width - 1));
            const double sy = std::sin(std::numbers::pi * y / (height - 1));
            // A bump off centre, so that rows and columns are not alike.
            u.row(y)[x] = float(sx * sy * (1.0 + 0.5 * std::sin(3.0 * std::numbers::pi * x / (width - 1))));
        }
    return u;
}

FloatPlane LaplacianOf(const FloatPlane& u)
{
    const double h = 1.0 / (u.width - 1);
    FloatPlane f(u.width, u.height);
    std::fill(f.begin(), f.end(), 0.0F);
    for (int y = 1; y < u.height - 1; ++y)
        for (int x = 1; x < u.width - 1; ++x) {
            const double sum = double(u.row(y + 1)[x]) + u.row(y - 1)[x] + u.row(y)[x + 1] + u.row(y)[x - 1];
            f.row(y)[x] = float((sum - 4.0 * u.row(y)[x]) / (h * h));
        }
    return f;
}

struct Grid
{
    int width;
    int height;
};

} // namespace

TEST(PoissonSolver, GivesBackTheFieldWhoseLaplacianItIsGivenOnEveryThreadCount)
{
    const Grid grids[] = {
        {3, 3}, {5, 5}, {9, 9}, {65, 65}, {257, 257}, {513, 513}, // square: down to the 3 x 3 grid
        {3, 17}, {17, 3}, {3, 1025}, {9, 65}, {65, 9}, {513, 129}, // thin: down to a line
    };
    for (const Grid& grid : grids) {
        SCOPED_TRACE(std::to_string(grid.width) + " x " + std::to_string(grid.height));
        const FloatPlane expected = Field(grid.width, grid.height);
        const FloatPlane f = LaplacianOf(expected);
        const FloatPlane one = SolvePoissonMultigrid(f, 3, 1);
        const FloatPlane three = SolvePoissonMultigrid(f, 3, 3);
        ASSERT_EQ(one.width, grid.width);
        ASSERT_EQ(one.height, grid.height);
        EXPECT_TRUE(std::equal(one.begin(), one.end(), three.begin())) << "the number of threads changes the solution";
        float largest = 0.0F;
        float border = 0.0F;
        for (int y = 0; y < grid.height; ++y)
            for (int x = 0; x < grid.width; ++x) {
                const float d = std::fabs(one.row(y)[x] - expected.row(y)[x]);
                largest = std::max(largest, d);
                if (x == 0 || y == 0 || x == grid.width - 1 || y == grid.height - 1)
                    border = std::max(border, std::fabs(one.row(y)[x]));
            }
        EXPECT_EQ(border, 0.0F) << "the border must stay 0";
        // The field's peak is about 1.3.
        EXPECT_LT(largest, 2e-3F);
    }
}

TEST(PoissonSolver, GridSideHoldsTheLengthAsTwoToAPowerPlusOne)
{
    // length, side
    const std::pair<int, int> cases[] = {
        {1, 3}, {2, 3}, {3, 5}, {4, 5}, {5, 9}, {32, 33}, {33, 65}, {3522, 4097}, {4096, 4097}};
    for (const auto& [length, side] : cases)
        EXPECT_EQ(PoissonGridSide(length), side) << length;
}

TEST(PoissonSolver, ReflectingBordersIntegrateAFieldBackUpToAConstant)
{
    // f is the Laplacian of a field with reflecting borders (a missing neighbour counts as
    // the point itself); the solution is that field plus a constant.
    const Grid planes[] = {{1, 1}, {2, 2}, {1, 50}, {50, 1}, {7, 300}, {300, 7}, {31, 31}, {31, 2000}};
    for (const Grid& plane : planes) {
        SCOPED_TRACE(std::to_string(plane.width) + " x " + std::to_string(plane.height));
        FloatPlane expected(plane.width, plane.height);
        for (int y = 0; y < plane.height; ++y)
            for (int x = 0; x < plane.width; ++x)
                expected.row(y)[x] = float(std::cos(0.013 * x * x) + 0.02 * y - 0.5 * std::sin(0.7 * x * y));
        FloatPlane f(plane.width, plane.height);
        for (int y = 0; y < plane.height; ++y)
            for (int x = 0; x < plane.width; ++x) {
                const double centre = expected.row(y)[x];
                double sum = 0.0;
                for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < plane.width && ny < plane.height)
                        sum += expected.row(ny)[nx] - centre;
                }
                f.row(y)[x] = float(sum);
            }
        const FloatPlane u = SolvePoissonReflecting(f);
        ASSERT_EQ(u.width, plane.width);
        ASSERT_EQ(u.height, plane.height);
        const float shift = u.row(0)[0] - expected.row(0)[0];
        float largest = 0.0F;
        for (int y = 0; y < plane.height; ++y)
            for (int x = 0; x < plane.width; ++x)
                largest = std::max(largest, std::fabs(u.row(y)[x] - shift - expected.row(y)[x]));
        EXPECT_LT(largest, 1e-3F);
    }
}
