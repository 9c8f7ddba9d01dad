/*
 * Runs a session without a window: seeds the random numbers, builds ground and battle, then ticks
 * until the demo finishes. The battle gets the ground as a bare pointer, so the ground is held
 * here beyond the call.
 */
#include "Support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <Tesk/Random.h>

#include <memory>

#include "Battle/HeightField.h"
#include "Session/Camera.h"
#include "World/Terrain.h"

namespace {
// The ground of the battle that runs, kept until the next one.
std::unique_ptr<HeightField> ground;
}  // namespace

void startHeadless(HeadlessGame& game, int seed) {
  Tesk::Random::restart(seed);
  ground.reset(loadGround(TERRAIN_SIZE, STONE_COUNT));
  newBattle(game.session, ground.get());
  game.view.zoom = game.view.previousZoom = introZoom(0);
}

void endHeadless() { ground.reset(); }

std::string playToTheEnd(HeadlessGame& game) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // The guard stops a demo that does not finish after 10,000,000 ticks; the text captured so far
  // is still returned.
  for (int64_t guard = 0; !game.session.demo.finished && guard < 10000000; ++guard) {
    tick(game.session, game.view, game.input);
  }
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  return out + err;
}
