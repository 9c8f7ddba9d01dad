#include <Tesk/Random.h>
#include <gtest/gtest.h>

using namespace Tesk;

// Each test runs in a process of its own, so the generator's index starts at 0.

TEST(Random, ReproducesTheGivenSequences) {
  Random::init(0);
  EXPECT_EQ(Random::get(), 503881347);
  EXPECT_EQ(Random::get(), 996424252);
  EXPECT_EQ(Random::get(), 797213083);
}

TEST(Random, SeedOne) {
  Random::init(1);
  EXPECT_EQ(Random::get(), 1963035509);
  EXPECT_EQ(Random::get(), 662441838);
  EXPECT_EQ(Random::get(), 1308444969);
}

TEST(Random, SeedOneBounded) {
  Random::init(1);
  EXPECT_EQ(Random::get(0, 1000), 435);
  EXPECT_EQ(Random::get(0, 1000), 58);
  EXPECT_EQ(Random::get(0, 1000), 832);
}

TEST(Random, SeedDiffersFromStandardTwister) {
  Random::init(5489);
  EXPECT_EQ(Random::get(), 1869168360);
}

TEST(Random, OutputsAreNeverNegativeAndBoundsHold) {
  Random::init(12345);
  for (int i = 0; i < 5000; ++i) {
    int v = Random::get();
    ASSERT_GE(v, 0);
    int b = Random::get(50, 200);
    ASSERT_GE(b, 50);
    ASSERT_LE(b, 200);
    int m = Random::get(7);
    ASSERT_GE(m, 0);
    ASSERT_LE(m, 7);
  }
}

TEST(Random, ReseedingKeepsTheIndex) {
  Random::restart(0);
  Random::get();  // index 1
  Random::init(0);
  // The array is reseeded but not regenerated, so this reads the raw seeded
  // state at index 1 (mt[1] = 1812433253 * 0 + 1 = 1), tempered: not the
  // first output of seed 0.
  EXPECT_EQ(Random::get(), 4194449);
}

TEST(Random, RestartRewindsToTheSeedsFirstOutputs) {
  Random::init(7);
  for (int k = 0; k < 1000; ++k) Random::get();  // anywhere in the state
  Random::restart(0);
  EXPECT_EQ(Random::get(), 503881347);
  EXPECT_EQ(Random::get(), 996424252);
  Random::restart(1);
  EXPECT_EQ(Random::get(0, 1000), 435);
  EXPECT_EQ(Random::get(0, 1000), 58);
}
