/*
 * Builds an engine and checks that its scene starts empty.
 */
#include <gtest/gtest.h>
#include "engine/core/Engine.h"
TEST(Smoke, Builds) { engine::Engine e; EXPECT_EQ(e.scene().objectCount(), 0u); }
