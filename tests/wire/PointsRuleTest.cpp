// The points rule both ends compute: what the client shows and reports, and what the server
// accepts.
#include <gtest/gtest.h>

#include "wire/Protocol.h"

namespace {

TEST(Points, FallFromAThousandInNineteenSteps)
{
    const int expected[] = {52,  105, 157, 210, 263, 315, 368, 421, 473, 526,
                            578, 631, 684, 736, 789, 842, 894, 947, 1000};
    for (int secondsLeft = 1; secondsLeft <= 19; ++secondsLeft)
        EXPECT_EQ(wire::PointsLeft(secondsLeft), expected[secondsLeft - 1]) << secondsLeft;
    for (int secondsLeft = 20; secondsLeft <= 29; ++secondsLeft)
        EXPECT_EQ(wire::PointsLeft(secondsLeft), 1000) << secondsLeft;
}

}  // namespace
