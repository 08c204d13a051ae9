// The bound check of the task contract: bounds shrink into the box before the
// test, for either sign, and the task is asked to move stuck parameters.
#include "align/MinimizeTask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace kvl::ZTRegistration;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One parameter with the given bounds; records what the reset receives.
class BoundedTask : public MinimizeTask {
public:
    BoundedTask(double lo_, double hi_, double value) : MinimizeTask(1, 1), lo(lo_), hi(hi_)
    {
        params[0] = value;
    }
    void getBounds(double* lower, double* upper, double*) override
    {
        ++boundsCalls;
        if (!std::isnan(lo)) lower[0] = lo;
        if (!std::isnan(hi)) upper[0] = hi;
    }
    void evaluate(const double*, double* r, int32_t, int32_t, RowRunList) override { r[0] = 0.0; }
    bool isConstrained() override { return true; }
    void resetBoundContraints(const double* lower, const double* upper, double* p) override
    {
        ++resets;
        seenLower = lower[0];
        seenUpper = upper[0];
        p[0] = 0.5 * (lower[0] + upper[0]);
    }
    double lo, hi;
    int boundsCalls = 0;
    int resets = 0;
    double seenLower = kNaN, seenUpper = kNaN;
};

} // namespace

TEST(MinimizeTask, BoundsShrinkTowardsTheInteriorForEitherSign)
{
    // The value lies on the lower bound, so the check always fires and the
    // shrunken bounds reach the reset.
    struct Case {
        double lower, upper, shrunkLower, shrunkUpper;
    } cases[] = {
        {-2.0, 2.0, -1.998, 1.998},
        {2.0, 3.0, 2.0 / 0.999, 2.997},
        // A negative upper bound moves down, not up.
        {-3.0, -2.0, -2.997, -2.0 / 0.999},
        {0.0, 1.0, 0.0, 0.999},
        {-1.0, 0.0, -0.999, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.lower << ", " << c.upper << "]");
        BoundedTask task(c.lower, c.upper, c.lower);
        EXPECT_TRUE(task.checkAndResetBoundConstraints());
        EXPECT_EQ(task.resets, 1);
        EXPECT_DOUBLE_EQ(task.seenLower, c.shrunkLower);
        EXPECT_DOUBLE_EQ(task.seenUpper, c.shrunkUpper);
        EXPECT_LT(task.seenLower, task.seenUpper);
    }
}

TEST(MinimizeTask, CheckFiresOnAndBeyondTheShrunkenBoundsOnly)
{
    struct Case {
        const char* name;
        double lower, upper, value;
        bool fires;
    } cases[] = {
        {"inside", -2.0, 2.0, 0.0, false},
        {"exactly on shrunken upper", -2.0, 2.0, 1.998, true},
        {"between shrunken and real upper", -2.0, 2.0, 1.999, true},
        {"beyond upper", -2.0, 2.0, 5.0, true},
        {"exactly on shrunken lower", 2.0, 3.0, 2.0 / 0.999, true},
        {"just inside shrunken lower", 2.0, 3.0, 2.0021, false},
        // Between -2.002 and -2 lies outside a box whose top is -2.
        {"above negative upper", -3.0, -2.0, -2.001, true},
        {"inside below negative upper", -3.0, -2.0, -2.0025, false},
        {"unbounded", kNaN, kNaN, 1e300, false},
        {"not a number", -2.0, 2.0, kNaN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoundedTask task(c.lower, c.upper, c.value);
        EXPECT_EQ(task.checkAndResetBoundConstraints(), c.fires);
        EXPECT_EQ(task.resets, c.fires ? 1 : 0);
        if (c.fires) {
            EXPECT_GT(task.params[0], task.seenLower);
            EXPECT_LT(task.params[0], task.seenUpper);
        }
    }
}

TEST(MinimizeTask, TaskWithoutParametersIsAskedForBoundsAndNeverFires)
{
    struct Empty : MinimizeTask {
        Empty() : MinimizeTask(0, 0) {}
        void getBounds(double*, double*, double*) override { ++calls; }
        void evaluate(const double*, double*, int32_t, int32_t, RowRunList) override {}
        bool isConstrained() override { return false; }
        int calls = 0;
    } task;
    EXPECT_FALSE(task.checkAndResetBoundConstraints());
    EXPECT_EQ(task.calls, 1);
    EXPECT_EQ(task.params, nullptr);
}
