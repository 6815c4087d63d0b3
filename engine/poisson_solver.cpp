#include "engine/poisson_solver.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace {

// Every loop below keeps the order of the float operations of the textbook formulas as
// written out in the comments, so that the solution is the same whatever the number of
// threads.

// The grid spacing: 1 / (n - 1) on a grid n points wide.
float Spacing(const FloatPlane& u)
{
    return 1.0F / float(u.width - 1);
}

// One colour of row r of a red-black Gauss-Seidel sweep:
//   u(r, c) = (u(r+1, c) + u(r-1, c) + u(r, c+1) + u(r, c-1) - h^2 f(r, c)) / 4
// on the points whose row and column sum to an even number (colour 0) or odd one (colour 1).
// It reads only points of the other colour.
void RelaxRow(FloatPlane& u, const FloatPlane& f, int colour, float h2, int r)
{
    const int n = u.width;
    float* row = u.row(r);
    const float* up = u.row(r + 1);
    const float* down = u.row(r - 1);
    const float* rhs = f.row(r);
    for (int c = 1 + ((r + 1 + colour) & 1); c < n - 1; c += 2) {
        float v = up[c] + down[c] + row[c + 1] + row[c - 1];
        v -= h2 * rhs[c];
        row[c] = v * 0.25F;
    }
}

// Minus the residual, f - laplacian(u), on interior row r (0 at both ends).
void ResidualRow(const FloatPlane& u, const FloatPlane& f, float h2i, int r, float* out)
{
    const int n = u.width;
    out[0] = 0.0F;
    out[n - 1] = 0.0F;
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

// Bilinear prolongation of a coarse grid's row pair to fine row r: copies at even rows and
// columns, the mean of the two neighbours below and above at odd rows, of the two on the
// left and right at odd columns. Adds to the fine row, or replaces it. `even` holds nc
// values.
void ProlongateRow(FloatPlane& fine, const FloatPlane& coarse, bool add, int r, float* even)
{
    const int nf = fine.width;
    const int nc = coarse.width;
    if (r % 2 == 0) {
        std::copy_n(coarse.row(r / 2), nc, even);
    } else {
        const float* above = coarse.row((r + 1) / 2);
        const float* below = coarse.row((r - 1) / 2);
        for (int c = 0; c < nc; ++c)
            even[c] = 0.5F * (above[c] + below[c]);
    }
    float* out = fine.row(r);
    if (add) {
        for (int c = 0; c < nc - 1; ++c) {
            out[2 * c] += even[c];
            out[2 * c + 1] += 0.5F * (even[c + 1] + even[c]);
        }
        out[nf - 1] += even[nc - 1];
    } else {
        for (int c = 0; c < nc - 1; ++c) {
            out[2 * c] = even[c];
            out[2 * c + 1] = 0.5F * (even[c + 1] + even[c]);
        }
        out[nf - 1] = even[nc - 1];
    }
}

// What one pass over a grid does, in this order on each row: the coarse grid's
// prolongation added to it or put in its place (when `coarse` is set), one red-black sweep,
// and the residual restricted to the coarse grid's right-hand side (when `residualTo` is set).
struct Sweep
{
    const FloatPlane* coarse = nullptr;
    bool add = false;
    FloatPlane* residualTo = nullptr;
};

// Runs a sweep in one pass over the rows, in blocks of rows on several threads. Within a
// block, row r + 1 takes the prolongation, then row r its first colour, row r - 1 its second
// colour, and row r - 3 its residual, while they are in the cache. The rows whose work reads
// a neighbouring block's rows wait: the prolongation of each block's first and last rows
// goes first; the second colour of those rows, and the residual of the rows beside them,
// after every block's pass. Each colour reads only the other colour's points, and the
// result is that of whole sweeps one after the other, whatever the number of threads.
void RunSweep(FloatPlane& u, const FloatPlane& f, const Sweep& sweep, int threads)
{
    const int rows = u.height;
    const int n = u.width;
    const float h = Spacing(u);
    const float h2 = h * h;
    const float h2i = 1.0F / (h * h);
    // Blocks of at least 64 rows, a few per thread; a small grid is one block.
    const bool small = size_t(rows) * size_t(n) < (size_t(1) << 16);
    const int blocks = small ? 1 : std::max(1, std::min(4 * threads, rows / 64));
    const int nc = sweep.coarse ? sweep.coarse->width : 0;
    const int restrictRows = sweep.residualTo ? sweep.residualTo->height : 0;
    const int restrictWidth = sweep.residualTo ? sweep.residualTo->width : 0;

    if (sweep.coarse) {
        ForEachBlock(rows, blocks, threads, [&](int y0, int y1) {
            std::vector<float> even(static_cast<size_t>(nc));
            ProlongateRow(u, *sweep.coarse, sweep.add, y0, even.data());
            if (y1 - 1 > y0)
                ProlongateRow(u, *sweep.coarse, sweep.add, y1 - 1, even.data());
        });
    }
    // The interior rows of a block whose second colour waits: first = max(1, y0), end - 1.
    const auto interior = [rows](int y0, int y1) {
        return std::pair{std::max(1, y0), std::min(rows - 1, y1)};
    };
    // Coarse row rc is the block's when its fine row 2 rc is; its residual rows are in the
    // block's pass when their neighbours' second colour is done there too.
    const auto inPass = [&](int rc, int first, int end) {
        return rc >= 1 && rc < restrictRows - 1 && 2 * rc - 1 >= first + 2 && 2 * rc + 1 <= end - 3;
    };
    ForEachBlock(rows, blocks, threads, [&](int y0, int y1) {
        std::vector<float> even(static_cast<size_t>(nc));
        std::vector<float> ring(sweep.residualTo ? size_t(3) * size_t(n) : 0);
        const auto [first, end] = interior(y0, y1);
        for (int r = y0; r < y1; ++r) {
            if (sweep.coarse && r + 1 > y0 && r + 1 < y1 - 1)
                ProlongateRow(u, *sweep.coarse, sweep.add, r + 1, even.data());
            if (r >= first && r < end) {
                RelaxRow(u, f, 0, h2, r);
                if (r - 1 > first)
                    RelaxRow(u, f, 1, h2, r - 1);
            }
            // Row q's residual needs the second colour of rows q - 1 .. q + 1.
            const int q = r - 2;
            if (!sweep.residualTo || q < first + 2 || q > end - 3)
                continue;
            ResidualRow(u, f, h2i, q, ring.data() + size_t(q % 3) * size_t(n));
            if (q % 2 == 1 && inPass((q - 1) / 2, first, end) && (q - 1) >= y0 && (q - 1) < y1) {
                const int rc = (q - 1) / 2;
                RestrictRow(ring.data() + size_t((q - 2) % 3) * size_t(n),
                    ring.data() + size_t((q - 1) % 3) * size_t(n), ring.data() + size_t(q % 3) * size_t(n),
                    restrictWidth, sweep.residualTo->row(rc));
            }
        }
    });
    ForEachBlock(rows, blocks, threads, [&](int y0, int y1) {
        const auto [first, end] = interior(y0, y1);
        if (first < end)
            RelaxRow(u, f, 1, h2, first);
        if (end - 1 > first)
            RelaxRow(u, f, 1, h2, end - 1);
    });
    if (!sweep.residualTo)
        return;
    FloatPlane& coarse = *sweep.residualTo;
    ForEachBlock(rows, blocks, threads, [&](int y0, int y1) {
        std::vector<float> ring(size_t(3) * size_t(n));
        const auto [first, end] = interior(y0, y1);
        for (int rc = (y0 + 1) / 2; 2 * rc < y1; ++rc) {
            if (rc == 0 || rc == restrictRows - 1) {
                std::fill_n(coarse.row(rc), restrictWidth, 0.0F);
                continue;
            }
            if (inPass(rc, first, end))
                continue;
            float* below = ring.data();
            float* at = below + n;
            float* above = at + n;
            ResidualRow(u, f, h2i, 2 * rc - 1, below);
            ResidualRow(u, f, h2i, 2 * rc, at);
            ResidualRow(u, f, h2i, 2 * rc + 1, above);
            RestrictRow(below, at, above, restrictWidth, coarse.row(rc));
        }
    });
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
        for (int cycle = 0; cycle < cycles; ++cycle) {
            // Down the V: smooth, and hand the residual to the grid below as its right-hand
            // side, starting there from zero. The grid's first sweep starts from the one
            // below brought up to it.
            for (int jj = j; jj >= 1; --jj) {
                Sweep down;
                if (cycle == 0 && jj == j)
                    down.coarse = &u[size_t(jj) - 1];
                down.residualTo = &f[size_t(jj) - 1];
                RunSweep(u[size_t(jj)], rhsOf(jj), down, threads);
                std::fill(u[size_t(jj) - 1].begin(), u[size_t(jj) - 1].end(), 0.0F);
            }
            SolveCoarsest(u[0], f[0]);
            // Up the V: add each grid's correction to the one above, and smooth.
            for (int jj = 1; jj <= j; ++jj) {
                Sweep up;
                up.coarse = &u[size_t(jj) - 1];
                up.add = true;
                RunSweep(u[size_t(jj)], rhsOf(jj), up, threads);
            }
        }
    }
    return std::move(u[size_t(grids) - 1]);
}

FloatPlane SolvePoissonReflecting(const FloatPlane& f)
{
    // Short side j = 0 .. s - 1, long side i = 0 .. l - 1.
    const bool rowsAreLong = f.width >= f.height;
    const int s = rowsAreLong ? f.height : f.width;
    const int l = rowsAreLong ? f.width : f.height;
    const auto at
        = [&](FloatPlane& p, int i, int j) -> float& { return rowsAreLong ? p.row(j)[i] : p.row(i)[j]; };
    const auto value = [&](int i, int j) { return double(rowsAreLong ? f.row(j)[i] : f.row(i)[j]); };

    // The cosines that diagonalise the reflecting second difference across the short side:
    // basis k at point j is cos(pi k (j + 1/2) / s), its eigenvalue 2 cos(pi k / s) - 2.
    std::vector<double> basis(size_t(s) * size_t(s));
    for (int k = 0; k < s; ++k)
        for (int j = 0; j < s; ++j)
            basis[size_t(k) * size_t(s) + size_t(j)] = std::cos(std::numbers::pi * k * (j + 0.5) / s);

    // The right-hand side of each frequency along the long side.
    std::vector<double> modes(size_t(s) * size_t(l));
    for (int i = 0; i < l; ++i)
        for (int k = 0; k < s; ++k) {
            double sum = 0.0;
            for (int j = 0; j < s; ++j)
                sum += value(i, j) * basis[size_t(k) * size_t(s) + size_t(j)];
            modes[size_t(k) * size_t(l) + size_t(i)] = sum;
        }

    std::vector<double> upper(static_cast<size_t>(l)), solution(upper);
    for (int k = 0; k < s; ++k) {
        double* g = modes.data() + size_t(k) * size_t(l);
        if (k == 0) {
            // No damping: the differences along the long side are the running sums of the
            // right-hand side, and the solution their running sum from 0.
            double difference = 0.0, u = 0.0;
            for (int i = 0; i < l; ++i) {
                const double gi = g[i];
                g[i] = u;
                difference += gi;
                u += difference;
            }
            continue;
        }
        // u(i-1) + u(i+1) - 2 u(i) + (2 cos(pi k / s) - 2) u(i) = g(i), reflecting at both
        // ends: a tridiagonal system, diagonally dominant (the Thomas algorithm).
        const double shift = 2.0 * std::cos(std::numbers::pi * k / s) - 2.0;
        for (int i = 0; i < l; ++i) {
            const double diagonal
                = -double((i > 0) + (i < l - 1)) + shift - (i > 0 ? upper[size_t(i) - 1] : 0.0);
            upper[size_t(i)] = i < l - 1 ? 1.0 / diagonal : 0.0;
            solution[size_t(i)] = (g[i] - (i > 0 ? solution[size_t(i) - 1] : 0.0)) / diagonal;
        }
        for (int i = l - 2; i >= 0; --i)
            solution[size_t(i)] -= upper[size_t(i)] * solution[size_t(i) + 1];
        std::copy(solution.begin(), solution.end(), g);
    }

    // Back across the short side: the cosines' weights are 1 / s for k = 0, 2 / s otherwise.
    FloatPlane u(f.width, f.height);
    for (int i = 0; i < l; ++i)
        for (int j = 0; j < s; ++j) {
            double sum = 0.0;
            for (int k = 0; k < s; ++k)
                sum += (k == 0 ? 1.0 : 2.0) * modes[size_t(k) * size_t(l) + size_t(i)]
                    * basis[size_t(k) * size_t(s) + size_t(j)];
            at(u, i, j) = float(sum / s);
        }
    return u;
}
