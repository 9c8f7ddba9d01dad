// The real game's sound across ten new wars in a row, recorded from the
// sink it plays into: the output never runs dry as a battle is thrown away
// and the next one made (no "an xrun occured" line), and the music has no
// silent stretch of 10 ms anywhere from its first sample to its last.
//
// The wars come from a demo made here with the game's own ticks: a new war
// every few seconds, each from a seed of its own, as Enter on the end screen
// starts one, so that ten of them take a minute rather than the seven that
// ten wars played to their ends would.
#include <gtest/gtest.h>

#include <Tesk/Random.h>

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Battle/Battle.h"
#include "Battle/HeightField.h"
#include "Draw/TerrainRenderer.h"
#include "Game/GameState.h"
#include "Game/Options.h"
#include "Support/Harness.h"
#include "Support/TempDirs.h"
#include "Support/TestSupport.h"

using namespace TestSupport;
using Tesk::vec3;

namespace {

const int FIRST_SEED = 1;
const int NEW_WARS = 10;
// Each war plays this long before the next one starts: long enough for the
// first pair of tanks to come (three seconds in) and the battle to be busy.
const int64_t TICKS_PER_WAR = 5 * TICKS_PER_SECOND;

// Records the demo: the intro skipped at once, then a war from FIRST_SEED
// and NEW_WARS new ones, each TICKS_PER_WAR long. Run in the run folder,
// whose terrain the game loads. Returns the number of ticks, 0 on failure.
int64_t recordNewWars(const std::string& path) {
  std::unique_ptr<Game> game(new Game());
  Session& session = game->session;
  View& view = game->view;
  session.demo.mode = DemoSession::Record;
  session.demo.path = path;
  if (!session.demo.writer.open(path.c_str(), gameVersion(), FIRST_SEED)) return 0;
  // The terrain's stones draw from the generator first, as in the start-up.
  Tesk::Random::init(FIRST_SEED);
  std::unique_ptr<HeightField> ground(loadGround(300.0f, 64));
  newBattle(session, ground.get());
  view.zoom = view.previousZoom = introZoom(0);
  const int64_t last = 1 + (NEW_WARS + 1) * TICKS_PER_WAR;
  int wars = 0;
  while (session.ticks < last) {
    if (session.ticks == 0) applyAction(session, view, PlayerAction{PlayerAction::SkipIntro, vec3(), vec3()});
    if (session.ticks > 1 && (session.ticks - 1) % TICKS_PER_WAR == 0) {
      ++wars;
      applyAction(session, view, PlayerAction{PlayerAction::NewWar, vec3(), vec3(), FIRST_SEED + 100 * wars});
    }
    tick(session, view, game->input);
  }
  const bool written = session.demo.writer.finish(session.ticks, gameDigest(session));
  // The battle goes before its ground.
  game.reset();
  return written && wars == NEW_WARS ? last : 0;
}

// The longest run of frames in which both sides stay within one step of
// silence, between the first and the last frame that sound: the music's
// holes (an output that ran dry is filled with zeros by the sound server).
size_t longestSilence(const std::vector<int16_t>& samples, size_t* at) {
  const size_t frames = samples.size() / 2;
  auto silent = [&](size_t f) { return std::abs(samples[2 * f]) <= 1 && std::abs(samples[2 * f + 1]) <= 1; };
  size_t first = 0, end = frames;
  while (first < frames && silent(first)) ++first;
  while (end > first && silent(end - 1)) --end;
  size_t longest = 0, run = 0;
  *at = 0;
  for (size_t f = first; f < end; ++f) {
    run = silent(f) ? run + 1 : 0;
    if (run > longest) {
      longest = run;
      *at = f + 1 - run;
    }
  }
  return longest;
}

TEST(NewWarSound, TenNewWarsInARowPlayWithoutAGap) {
  REQUIRE_INPUT_DISPLAY();
  ASSERT_EQ(chdir(runDir().c_str()), 0);
  const std::string demo = makeTempDir() + "/new-wars.demo";
  const int64_t ticks = recordNewWars(demo);
  ASSERT_GT(ticks, 0) << "the demo could not be made";

  // A sound server of the test's own: its sink holds the game's sound alone.
  PrivateSoundServer server("new_war_sink");
  ASSERT_TRUE(server.start()) << "the private sound server did not start";
  // Every thread of the server at a real-time priority, as the game's output
  // threads are. The server's main thread, which asks the game for samples
  // and takes them in, otherwise runs at an ordinary priority, and on a
  // machine as loaded as the tests' it is late now and then whatever the
  // game does: then the sink falls silent with the game's samples ready.
  // (Without the right to it, the server runs as it is.)
  runProcess({"/usr/bin/chrt", "--all-tasks", "--rr", "--pid", "5", std::to_string(server.pid())}, "");
  ChildProcess recorder({"/usr/bin/parec", "--device=" + server.sink + ".monitor", "--format=s16le", "--rate=44100",
                         "--channels=2", "--raw", "--latency-msec=20"},
                        "", server.environment());
  ChildProcess game({runDir() + "/brastel", "--quiet", "--play", demo}, runDir(), server.environment());
  // Both are read as they go: a full pipe would stall either.
  const double deadline = now() + 100;
  while (game.running() && now() < deadline) {
    game.drain(0.02);
    recorder.drain(0.02);
  }
  const ProcessResult& played = game.wait(10);
  recorder.drain(0.2);
  kill(recorder.pid, SIGTERM);
  const ProcessResult& recorded = recorder.wait(5);

  EXPECT_EQ(played.exitStatus, 0) << played.err;
  EXPECT_NE(played.out.find("played " + std::to_string(ticks) + " ticks in step"), std::string::npos)
      << played.out.substr(played.out.size() > 1000 ? played.out.size() - 1000 : 0);
  EXPECT_EQ(played.err.find("an xrun occured"), std::string::npos) << played.err;

  std::vector<int16_t> samples(recorded.out.size() / 2);
  memcpy(samples.data(), recorded.out.data(), samples.size() * 2);
  // The recording goes on past the last new war's start by a second at
  // least. (A fresh sink's monitor may start a little late, and what was
  // still in the device when the game ended is not heard.)
  const double seconds = samples.size() / 2 / 44100.0;
  const double lastNewWar = (1.0 + NEW_WARS * TICKS_PER_WAR) / TICKS_PER_SECOND;
  ASSERT_GT(seconds, lastNewWar + 1) << "only " << seconds << " s recorded";
  size_t at = 0;
  const size_t silence = longestSilence(samples, &at);
  EXPECT_LT(silence, 441u) << "silent for " << silence / 44.1 << " ms, " << at / 44100.0 << " s into the recording";
}

}  // namespace
