// The damped normal equations: the sparse Cholesky solution against a dense
// LU reference on several structures, fill of the reverse ordering, and the
// failure on a pivot that is not positive.
#include "align/NormalEquations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "align/JamaLU.h"

using namespace kvl::ZTRegistration;

namespace {

// J^T J of a random J whose entry (k, c) exists where touches(k, c) holds,
// so the normal matrix has exactly the structure the problem implies.
std::vector<double> normalOf(int n, const std::function<bool(int, int)>& coupled, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    // One Jacobian row per coupled pair (i <= j), touching i and j.
    std::vector<double> a(size_t(n) * n, 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) {
            if (!coupled(i, j)) continue;
            const double ji = u(rng), jj = i == j ? 0.0 : u(rng);
            a[size_t(i) * n + i] += ji * ji;
            if (i != j) {
                a[size_t(j) * n + j] += jj * jj;
                a[size_t(i) * n + j] += ji * jj;
                a[size_t(j) * n + i] += ji * jj;
            }
        }
    return a;
}

std::vector<double> denseSolve(int n, const std::vector<double>& normal, const std::vector<double>& damping,
                               const std::vector<double>& rhs)
{
    TNT::Array2D<double> a(n, n);
    TNT::Array1D<double> b(n);
    for (int i = 0; i < n; ++i) {
        b[i] = rhs[i];
        for (int j = 0; j < n; ++j) a[i][j] = normal[size_t(i) * n + j] + (i == j ? damping[i] : 0.0);
    }
    JAMA::LU<double> lu(a);
    TNT::Array1D<double> x = lu.solve(b);
    return std::vector<double>(&x[0], &x[0] + n);
}

int lowerEntries(int n, const std::vector<double>& normal)
{
    int count = 0;
    for (int c = 0; c < n; ++c)
        for (int r = c; r < n; ++r) count += normal[size_t(r) * n + c] != 0.0;
    return count;
}

} // namespace

TEST(NormalEquations, OneByOne)
{
    const double normal = 4.0, damping = 1.0, rhs = 10.0;
    double z = 0.0;
    NormalEquations eq;
    ASSERT_TRUE(eq.solve(1, &normal, &damping, &rhs, &z));
    EXPECT_DOUBLE_EQ(z, 2.0);
}

TEST(NormalEquations, MatchesDenseSolveAndFillsAsTheOrderingImplies)
{
    const int n = 12;
    struct Case {
        const char* name;
        std::function<bool(int, int)> coupled;
        bool noFill; // the factor has exactly the entries of the lower triangle
    } cases[] = {
        {"diagonal", [](int i, int j) { return i == j; }, true},
        {"dense", [](int, int) { return true; }, true},
        {"tridiagonal", [](int i, int j) { return j - i <= 1; }, true},
        {"blocks of three", [](int i, int j) { return i / 3 == j / 3; }, true},
        // A parameter shared by all (a focal length placed first) is
        // eliminated last in reverse order: no fill.
        {"arrow, shared first", [](int i, int j) { return i == 0 || i == j || j - i == 1; }, true},
        // Shared last, it is eliminated first and couples everything.
        {"arrow, shared last", [](int i, int j) { return j == n - 1 || i == j; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> normal = normalOf(n, c.coupled, 5);
        std::vector<double> damping(n), rhs(n), z(n);
        for (int i = 0; i < n; ++i) {
            damping[i] = 1e-3 * (i + 1);
            rhs[i] = std::cos(0.7 * i);
        }
        NormalEquations eq;
        ASSERT_TRUE(eq.solve(n, normal.data(), damping.data(), rhs.data(), z.data()));
        std::vector<double> expected = denseSolve(n, normal, damping, rhs);
        for (int i = 0; i < n; ++i) EXPECT_NEAR(z[i], expected[i], 1e-9 * (1.0 + std::fabs(expected[i]))) << i;
        const int entries = lowerEntries(n, normal);
        if (c.noFill)
            EXPECT_EQ(eq.factor().nonZeros, entries);
        else
            EXPECT_GT(eq.factor().nonZeros, entries);
        // Every column of the factor starts with its diagonal entry.
        for (int k = 0; k < n; ++k) EXPECT_EQ(eq.factor().rowIndex[eq.factor().colStart[k]], k);
    }
}

TEST(NormalEquations, ZeroEntriesAreNotStoredInTheDampedMatrix)
{
    const double normal[9] = {2.0, 0.0, 1.0,  //
                              0.0, 3.0, 0.0,  //
                              1.0, 0.0, 4.0};
    const double damping[3] = {0.0, 0.0, 0.0};
    tmatrix_sparse_ccs a;
    NormalEquations::buildDamped(3, normal, damping, a);
    EXPECT_EQ(a.storage, tmatrix_sparse_ccs::UpperTriangle);
    EXPECT_EQ(a.nonZeros, 4); // (0,0), (1,1), (0,2), (2,2)
    EXPECT_EQ(a.colStart, (std::vector<int32_t>{0, 1, 2, 4}));
    EXPECT_EQ(a.rowIndex, (std::vector<int32_t>{0, 1, 0, 2}));
}

TEST(NormalEquations, PivotThatIsNotPositiveFails)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double normal[4];
    } cases[] = {
        {"indefinite", {1.0, 2.0, 2.0, 1.0}},
        {"zero", {0.0, 0.0, 0.0, 0.0}},
        {"negative", {-1.0, 0.0, 0.0, 1.0}},
        {"not a number", {1.0, nan, nan, 1.0}},
    };
    const double damping[2] = {0.0, 0.0}, rhs[2] = {1.0, 1.0};
    for (const Case& c : cases) {
        double z[2];
        NormalEquations eq;
        EXPECT_FALSE(eq.solve(2, c.normal, damping, rhs, z)) << c.name;
    }
}
