#pragma once

#include "engine/float_plane.h"

// Solves the Poisson equation  laplacian(u) = f  on a grid of w x h points with u = 0 on the
// grid's border, by the full multigrid method of Numerical Recipes (mglin): the
// right-hand side restricted down to a 3 x 3 grid, solved there exactly, and the solution
// carried up one grid at a time, `cycles` V-cycles on each, with one red-black Gauss-Seidel
// sweep before and one after each coarse-grid correction, half-weighting restriction and
// bilinear prolongation, the grid spacing taken as 1 / (w - 1). Both sides must be of the
// form 2^j + 1, j >= 1; the grids halve until the shorter side is 3, where the solution is
// worked out exactly (3 x 3 as the textbook has it, a longer grid line by a tridiagonal
// solve).
// Every grid's rows are shared among `threads` threads; the result does not depend on their
// number. Throws std::bad_alloc when memory runs out.
FloatPlane SolvePoissonMultigrid(const FloatPlane& rhs, int cycles, int threads);

// The side of the smallest grid that SolvePoissonMultigrid takes for `length` points:
// 2^j + 1 with 2^j the smallest power of two not below the length, and at least 3.
int PoissonGridSide(int length);

// Solves the Poisson equation  laplacian(u) = f  on a plane whose every point is free, with
// reflecting borders (a missing neighbour counts as the point itself, so that the
// divergence of a field of forward differences integrates back to that field), for a plane
// whose shorter side is small: cosine transforms across the short side, one tridiagonal
// solve along the long side for each of its frequencies, in O(long x short^2). The
// solution is fixed up to a constant: its first point along the long side's zero frequency
// is 0. Throws std::bad_alloc when memory runs out.
FloatPlane SolvePoissonReflecting(const FloatPlane& f);
