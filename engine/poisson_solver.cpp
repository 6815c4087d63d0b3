#include "engine/poisson_solver.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Every loop below keeps the order of the float operations of the textbook formulas as
// written out in the comments, so that the solution is the same whatever the number of
// threads.

// One colour of row r of a red-black Gauss-Seidel sweep:
//   u(r, c) = (u(r+1, c) + u(r-1, c) + u(r, c+1) + u(r, c-1) - h^2 f(r, c)) / 4
// on the points whose row and column sum to an even number (colour 0) or odd one (colour 1).
// Every interior point of the row is worked out into `scratch`, in a loop that vectorises,
// and those of the colour are kept.
void RelaxRow(FloatPlane& u, const FloatPlane& f, int colour, float h2, int r, float* __restrict scratch)
{
    const int n = u.width;
    const float* row = u.row(r);
    const float* up = u.row(r + 1);
    const float* down = u.row(r - 1);
    const float* rhs = f.row(r);
    for (int c = 1; c < n - 1; ++c) {
        float v = up[c] + down[c] + row[c + 1] + row[c - 1];
        v -= h2 * rhs[c];
        scratch[c] = v * 0.25F;
    }
    float* out = u.row(r);
    for (int c = 1 + ((r + 1 + colour) & 1); c < n - 1; c += 2)
        out[c] = scratch[c];
}

// The grid spacing: 1 / (n - 1) on a grid n points wide.
float Spacing(const FloatPlane& u)
{
    return 1.0F / float(u.width - 1);
}

// One red-black sweep (the first colour takes row 1 from column 1). Each colour reads only
// the other one's points, so the rows of one colour may go in any order: within a block of
// rows the second colour of row r - 1 follows the first colour of row r while the rows are
// in the cache; that of a block's first and last rows, which read the neighbouring blocks'
// rows, waits until every block's first colour is done.
void Relax(FloatPlane& u, const FloatPlane& f, int threads)
{
    const float h = Spacing(u);
    const float h2 = h * h;
    const int rows = u.height;
    ForRowBlocks(rows, u.width, threads, [&](int y0, int y1) {
        std::vector<float> scratch(size_t(u.width));
        const int first = std::max(1, y0), end = std::min(rows - 1, y1);
        for (int r = first; r < end; ++r) {
            RelaxRow(u, f, 0, h2, r, scratch.data());
            if (r - 1 > first)
                RelaxRow(u, f, 1, h2, r - 1, scratch.data());
        }
    });
    ForRowBlocks(rows, u.width, threads, [&](int y0, int y1) {
        std::vector<float> scratch(size_t(u.width));
        const int first = std::max(1, y0), end = std::min(rows - 1, y1);
        if (first < end)
            RelaxRow(u, f, 1, h2, first, scratch.data());
        if (end - 1 > first)
            RelaxRow(u, f, 1, h2, end - 1, scratch.data());
    });
}

// Minus the residual, f - laplacian(u), on row r (0 on the border).
void ResidualRow(const FloatPlane& u, const FloatPlane& f, float h2i, int r, float* out)
{
    const int n = u.width;
    out[0] = 0.0F;
    out[n - 1] = 0.0F;
    if (r == 0 || r == u.height - 1) {
        std::fill_n(out, n, 0.0F);
        return;
    }
    const float* row = u.row(r);
    const float* up = u.row(r + 1);
    const float* down = u.row(r - 1);
    const float* rhs = f.row(r);
    for (int c = 1; c < n - 1; ++c) {
        float v = up[c] + down[c] + row[c + 1] + row[c - 1] - 4 * row[c];
        v *= -h2i;
        v += rhs[c];
        out[c] = v;
    }
}

// Half-weighting of three fine rows (below, at and above the coarse row's fine row) into one
// coarse row of nc points; the border points are 0.
void RestrictRow(const float* below, const float* at, const float* above, int nc, float* out)
{
    out[0] = 0.0F;
    out[nc - 1] = 0.0F;
    for (int c = 1; c < nc - 1; ++c) {
        const int x = 2 * c;
        out[c] = 0.5F * at[x] + 0.125F * (above[x] + below[x] + at[x + 1] + at[x - 1]);
    }
}

// The coarse grid's right-hand side: the fine one restricted.
void Restrict(FloatPlane& coarse, const FloatPlane& fine, int threads)
{
    const int nc = coarse.width;
    const int rows = coarse.height;
    ForRowBlocks(rows, nc, threads, [&](int y0, int y1) {
        for (int r = y0; r < y1; ++r) {
            if (r == 0 || r == rows - 1) {
                std::fill_n(coarse.row(r), nc, 0.0F);
                continue;
            }
            RestrictRow(fine.row(2 * r - 1), fine.row(2 * r), fine.row(2 * r + 1), nc, coarse.row(r));
        }
    });
}

// The coarse grid's right-hand side: the fine grid's residual restricted. The residual is
// worked out three rows at a time, never stored whole.
void RestrictResidual(FloatPlane& coarse, const FloatPlane& u, const FloatPlane& f, int threads)
{
    const int n = u.width;
    const int nc = coarse.width;
    const int rows = coarse.height;
    const float h = Spacing(u);
    const float h2i = 1.0F / (h * h);
    ForRowBlocks(rows, n, threads, [&](int y0, int y1) {
        std::vector<float> ring(size_t(3) * size_t(n));
        float* below = ring.data();
        float* at = below + n;
        float* above = at + n;
        int belowRow = -1;
        for (int r = y0; r < y1; ++r) {
            if (r == 0 || r == rows - 1) {
                std::fill_n(coarse.row(r), nc, 0.0F);
                continue;
            }
            if (belowRow != 2 * r - 1)
                ResidualRow(u, f, h2i, 2 * r - 1, below);
            ResidualRow(u, f, h2i, 2 * r, at);
            ResidualRow(u, f, h2i, 2 * r + 1, above);
            RestrictRow(below, at, above, nc, coarse.row(r));
            // The row above is the next coarse row's row below.
            std::swap(below, above);
            belowRow = 2 * r + 1;
        }
    });
}

// Bilinear prolongation of the coarse grid to the fine one: copies at even rows and columns,
// the mean of the two neighbours below and above at odd rows, of the two on the left and
// right at odd columns. Adds to the fine grid, or replaces it.
void Prolongate(FloatPlane& fine, const FloatPlane& coarse, bool add, int threads)
{
    const int nf = fine.width;
    const int nc = coarse.width;
    ForRowBlocks(fine.height, nf, threads, [&](int y0, int y1) {
        std::vector<float> even(size_t(nc) + 1);
        for (int r = y0; r < y1; ++r) {
            if (r % 2 == 0) {
                std::copy_n(coarse.row(r / 2), nc, even.data());
            } else {
                const float* above = coarse.row((r + 1) / 2);
                const float* below = coarse.row((r - 1) / 2);
                for (int c = 0; c < nc; ++c)
                    even[size_t(c)] = 0.5F * (above[c] + below[c]);
            }
            float* out = fine.row(r);
            if (add) {
                for (int c = 0; c < nc - 1; ++c) {
                    out[2 * c] += even[size_t(c)];
                    out[2 * c + 1] += 0.5F * (even[size_t(c) + 1] + even[size_t(c)]);
                }
                out[nf - 1] += even[size_t(nc) - 1];
            } else {
                for (int c = 0; c < nc - 1; ++c) {
                    out[2 * c] = even[size_t(c)];
                    out[2 * c + 1] = 0.5F * (even[size_t(c) + 1] + even[size_t(c)]);
                }
                out[nf - 1] = even[size_t(nc) - 1];
            }
        }
    });
}

// The exact solution on the coarsest grid, three points wide or high. On the 3 x 3 grid
// (spacing 1/2) only the middle point is free; on a longer one, the middle line's points
// solve a tridiagonal system, u(i-1) - 4 u(i) + u(i+1) = h^2 f(i).
void SolveCoarsest(FloatPlane& u, const FloatPlane& f)
{
    std::fill(u.begin(), u.end(), 0.0F);
    if (u.width == 3 && u.height == 3) {
        u.row(1)[1] = -f.row(1)[1] / 16;
        return;
    }
    const bool alongRow = u.height == 3;
    const int m = alongRow ? u.width : u.height;
    const auto at = [&](int i) -> float& { return alongRow ? u.row(1)[i] : u.row(i)[1]; };
    const auto rhsAt = [&](int i) { return alongRow ? f.row(1)[i] : f.row(i)[1]; };
    const double h = double(Spacing(u));
    // Forward elimination (the Thomas algorithm), then back substitution.
    std::vector<double> upper(size_t(m), 0.0), value(size_t(m), 0.0);
    for (int i = 1; i < m - 1; ++i) {
        const double rhs = h * h * double(rhsAt(i));
        const double diagonal = -4.0 - (i > 1 ? upper[size_t(i) - 1] : 0.0);
        upper[size_t(i)] = 1.0 / diagonal;
        value[size_t(i)] = (rhs - (i > 1 ? value[size_t(i) - 1] : 0.0)) / diagonal;
    }
    double next = 0.0;
    for (int i = m - 2; i >= 1; --i) {
        next = value[size_t(i)] - upper[size_t(i)] * next;
        at(i) = float(next);
    }
}

} // namespace

int PoissonGridSide(int length)
{
    int side = 2;
    while (side < length)
        side *= 2;
    return side + 1;
}

FloatPlane SolvePoissonMultigrid(const FloatPlane& rhs, int cycles, int threads)
{
    // The grids halve down to a side of 3: grid j of `grids` is (width - 1) / 2^(grids-1-j) + 1
    // points wide.
    int grids = 1;
    while ((std::min(rhs.width, rhs.height) - 1) >> grids > 1)
        ++grids;
    const auto sideOf = [&](int length, int j) { return ((length - 1) >> (grids - 1 - j)) + 1; };

    // The right-hand side of every grid but the finest, restricted from the one above.
    std::vector<FloatPlane> f(static_cast<size_t>(grids));
    for (int j = grids - 2; j >= 0; --j) {
        f[size_t(j)] = FloatPlane(sideOf(rhs.width, j), sideOf(rhs.height, j));
        Restrict(f[size_t(j)], j == grids - 2 ? rhs : f[size_t(j) + 1], threads);
    }
    const auto rhsOf = [&](int j) -> const FloatPlane& { return j == grids - 1 ? rhs : f[size_t(j)]; };

    std::vector<FloatPlane> u(static_cast<size_t>(grids));
    u[0] = FloatPlane(sideOf(rhs.width, 0), sideOf(rhs.height, 0));
    SolveCoarsest(u[0], rhsOf(0));
    for (int j = 1; j < grids; ++j) {
        u[size_t(j)] = FloatPlane(sideOf(rhs.width, j), sideOf(rhs.height, j));
        Prolongate(u[size_t(j)], u[size_t(j) - 1], false, threads);
        for (int cycle = 0; cycle < cycles; ++cycle) {
            // Down the V: smooth, and hand the residual to the grid below as its right-hand
            // side, starting there from zero.
            for (int jj = j; jj >= 1; --jj) {
                Relax(u[size_t(jj)], rhsOf(jj), threads);
                RestrictResidual(f[size_t(jj) - 1], u[size_t(jj)], rhsOf(jj), threads);
                std::fill(u[size_t(jj) - 1].begin(), u[size_t(jj) - 1].end(), 0.0F);
            }
            SolveCoarsest(u[0], f[0]);
            // Up the V: add each grid's correction to the one above, and smooth.
            for (int jj = 1; jj <= j; ++jj) {
                Prolongate(u[size_t(jj)], u[size_t(jj) - 1], true, threads);
                Relax(u[size_t(jj)], rhsOf(jj), threads);
            }
        }
    }
    return std::move(u[size_t(grids) - 1]);
}
