/*
 * Checks that a newly made world holds no objects at all.
 */
#include <gtest/gtest.h>
#include "platform/core/world.h"
TEST(Smoke, Builds) { bs::World w; EXPECT_EQ(w.objectCount(), 0u); }
