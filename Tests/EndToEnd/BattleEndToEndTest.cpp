// The real game with a fixed seed on the virtual X server, playing into a
// null sink of its own: the battle a player sees and hears after the intro.
#include <gtest/gtest.h>
// X11 after gtest: it defines macros such as None and Bool.
#include <X11/keysym.h>
#include <Tesk/Audio/Sound.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Support/Harness.h"
#include "Support/TestSupport.h"

using namespace TestSupport;

namespace {
const char* Title = "Brastel!Brastel!";


// The side colours of live tanks, lit.
bool isDeepBlue(uint32_t p) { return blue(p) > 90 && red(p) < 60 && green(p) < 60; }
bool isDeepRed(uint32_t p) { return red(p) > 90 && green(p) < 60 && blue(p) < 60; }
// The lit white of a status bar's background (and of deserters).
bool isBarWhite(uint32_t p) {
  const int low = std::min({red(p), green(p), blue(p)}), high = std::max({red(p), green(p), blue(p)});
  return low > 180 && high - low < 25;
}
// Grey as smoke over the sand (and stones) shows.
bool isGrey(uint32_t p) {
  const int low = std::min({red(p), green(p), blue(p)}), high = std::max({red(p), green(p), blue(p)});
  return low > 60 && high < 200 && high - low < 12;
}
// Sparks, from yellow to red.
bool isFiery(uint32_t p) { return red(p) > 200 && blue(p) < 90 && green(p) < red(p) - 30; }

int count(const Capture& c, bool (*test)(uint32_t)) {
  int n = 0;
  for (uint32_t p : c.pixels) n += test(p);
  return n;
}

// Pixels below the counters at the top that pass the test in `now` but did
// not in `before`.
int newlyPassing(const Capture& before, const Capture& now, bool (*test)(uint32_t)) {
  const int hudRows = 120;
  int n = 0;
  for (size_t i = (size_t)hudRows * now.width; i < now.pixels.size() && i < before.pixels.size(); ++i)
    n += test(now.pixels[i]) && !test(before.pixels[i]);
  return n;
}

void keep(const Capture& c, const char* name) {
  const char* dir = getenv("BRASTEL_SCREENSHOT_DIR");
  if (dir && *dir) savePpm(c, std::string(dir) + "/" + name + ".ppm");
}


// The root mean square of the music itself between two times since it
// began, 0 to 1; the music starts again at its end.
double musicRms(const Tesk::Sound& music, double from, double to) {
  const long first = std::max(0L, (long)(from * 44100)), last = (long)(to * 44100);
  if (music.frames() <= 0 || last <= first) return 0;
  double sum = 0;
  for (long k = first; k < last; ++k) {
    const long i = k % music.frames();
    sum += (double)music.left[i] * music.left[i] + (double)music.right[i] * music.right[i];
  }
  return std::sqrt(sum / (2.0 * (last - first))) / 32768.0;
}
// Where in the music a recording of the music alone starts, in seconds from
// the music's start, found by matching the loudness of the recording, in
// blocks of 10 ms, against the music's at every block (the music starts
// again at its end); with the correlation of the best match, -1 to 1. The
// music starts during the game's start-up, seconds before its first frame
// on a busy machine, so its place is found rather than guessed from the clock.
struct MusicPlace {
  double seconds = 0;
  double correlation = -1;
};

MusicPlace findMusicPlace(const Tesk::Sound& music, const std::vector<int16_t>& recorded) {
  const int block = 441;
  std::vector<double> theme, heard;
  for (int b = 0; (b + 1) * block <= music.frames(); ++b) {
    double sum = 0;
    for (int k = b * block; k < (b + 1) * block; ++k) sum += std::abs((int)music.left[k]) + std::abs((int)music.right[k]);
    theme.push_back(sum);
  }
  for (size_t b = 0; (b + 1) * block * 2 <= recorded.size(); ++b) {
    double sum = 0;
    for (size_t k = b * block * 2; k < (b + 1) * block * 2; ++k) sum += std::abs((int)recorded[k]);
    heard.push_back(sum);
  }
  MusicPlace best;
  if (theme.empty() || heard.empty()) return best;
  const size_t n = heard.size(), m = theme.size();
  double heardMean = 0;
  for (double v : heard) heardMean += v / n;
  for (size_t offset = 0; offset < m; ++offset) {
    double themeMean = 0;
    for (size_t k = 0; k < n; ++k) themeMean += theme[(offset + k) % m] / n;
    double both = 0, a = 0, b = 0;
    for (size_t k = 0; k < n; ++k) {
      const double x = heard[k] - heardMean, y = theme[(offset + k) % m] - themeMean;
      both += x * y;
      a += x * x;
      b += y * y;
    }
    const double correlation = a > 0 && b > 0 ? both / std::sqrt(a * b) : -1;
    if (correlation > best.correlation) best = {offset * block / 44100.0, correlation};
  }
  return best;
}
}  // namespace

class BattleEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_INPUT_DISPLAY();
    REQUIRE_GAME_SINK();
  }

  void TearDown() override {
    if (recorder.joinable()) recorder.join();
  }

  // Starts the seeded game and waits for its first frame, the start of its clock.
  void startGame(const std::string& seed) {
    game.reset(new ChildProcess({runDir() + "/brastel"}, runDir(), {"PULSE_SINK=" + gameSink(), "BRASTEL_SEED=" + seed}));
    window = findWindow(Title, 30);
    ASSERT_NE(window, 0ul) << game->wait(1).err;
    ASSERT_TRUE(waitViewable(window, 10));
    int x, y, w, h;
    windowRootPosition(window, x, y, w, h);
    fakeMotion(x + 512, y + 384);
    const double deadline = now() + 30;
    do {
      const Capture c = captureWindow(window);
      if (std::any_of(c.pixels.begin(), c.pixels.end(), [](uint32_t p) { return p != 0; })) break;
      usleep(20000);
    } while (now() < deadline);
    started = now();
  }

  // Captures the window until `done` holds for a capture, or the time runs
  // out; returns the last capture and whether it held. The battle runs on
  // its own clock, so waiting for what the test needs to see, rather than
  // for a moment, holds however fast the machine draws.
  bool captureUntil(const std::function<bool(const Capture&)>& done, double timeoutSeconds, Capture& last) {
    const double deadline = now() + timeoutSeconds;
    do {
      last = captureWindow(window);
      if (done(last)) return true;
      usleep(100000);
    } while (now() < deadline);
    return false;
  }

  std::unique_ptr<ChildProcess> game;
  unsigned long window = 0;
  double started = 0;
  // Recorded on a thread of its own while the test takes pictures.
  std::thread recorder;
  std::vector<int16_t> fighting;
};

TEST_F(BattleEndToEnd, TanksOfBothSidesFightAndTheirShotsAndExplosionsAreHeard) {
  startGame("7");

  // The music alone, during the intro (its eight seconds cannot pass sooner
  // than on the wall clock).
  const double introFrom = now() - started;
  const std::vector<int16_t> intro = recordSource(gameSink() + ".monitor", 6.0);

  // A left click ends the intro: the camera looks straight down on the
  // battlefield, still still and empty (the first pair comes three seconds
  // into the battle, and the battle's clock cannot run ahead of the wall's).
  fakeButton(1, true);
  fakeButton(1, false);
  Capture empty, previous = captureWindow(window);
  ASSERT_TRUE(captureUntil(
      [&](const Capture& c) {
        const bool still = c.pixels == previous.pixels;
        previous = c;
        return still;
      },
      20, empty))
      << "the view never came to rest after the intro";
  keep(empty, "battle-empty");
  EXPECT_EQ(count(empty, isDeepBlue), 0);
  EXPECT_EQ(count(empty, isDeepRed), 0);

  // Tanks of both sides with their bars, and shells' smoke.
  Capture battle;
  const bool fought = captureUntil(
      [&](const Capture& c) {
        return count(c, isDeepBlue) > 200 && count(c, isDeepRed) > 200 && newlyPassing(empty, c, isBarWhite) > 20 &&
               newlyPassing(empty, c, isGrey) > 30;
      },
      90, battle);
  keep(battle, "battle");
  std::printf("in battle: %d blue, %d red, %d new bar-white, %d new grey pixels\n", count(battle, isDeepBlue),
              count(battle, isDeepRed), newlyPassing(empty, battle, isBarWhite), newlyPassing(empty, battle, isGrey));
  EXPECT_TRUE(fought) << "no fight with tanks of both sides, their bars and smoke";

  // The battle's sound, recorded once the shells fly, while the explosion is waited for.
  const double battleFrom = now() - started;
  recorder = std::thread([&] { fighting = recordSource(gameSink() + ".monitor", 30.0); });

  // Then a tank blows up: shells never pass for sparks; a burst of them
  // shows as a cluster of tens of pixels.
  Capture burst;
  const bool exploded = captureUntil([](const Capture& c) { return count(c, isFiery) > 40; }, 120, burst);
  EXPECT_TRUE(exploded) << "no explosion";
  if (exploded) keep(burst, "explosion");

  recorder.join();
  // Shots and explosions on top of the music: against the music's own level,
  // the battle is clearly louder than the intro.
  Tesk::Sound music((runDir() + "/Data/Sounds/WarTheme.wav").c_str());
  ASSERT_GT(intro.size(), 44100u);
  ASSERT_GT(fighting.size(), 10 * 44100u);
  // The intro is the music alone: its loudness follows the music's, which
  // places it; the battle's recording lies as much later in the music as it
  // was started later on the wall clock (the music plays at the sound's own
  // pace).
  const MusicPlace place = findMusicPlace(music, intro);
  std::printf("the intro's recording matches the music %.2f s in (correlation %.3f)\n", place.seconds,
              place.correlation);
  EXPECT_GT(place.correlation, 0.8) << "the intro does not sound like the music";
  const double introShare = rms(intro) / musicRms(music, place.seconds, place.seconds + 6);
  const double battleAt = place.seconds + (battleFrom - introFrom);
  const double battleShare = rms(fighting) / musicRms(music, battleAt, battleAt + 30);
  std::printf("sound against the music's own level: intro %.3f, battle %.3f\n", introShare, battleShare);
  EXPECT_GT(introShare, 0.5) << "the music is not heard";
  EXPECT_GT(battleShare / introShare, 1.12) << "the battle is not heard over the music: intro " << introShare
                                            << ", battle " << battleShare;

  fakeKey(XK_Escape, true);
  fakeKey(XK_Escape, false);
  EXPECT_EQ(game->wait(5).exitStatus, 0);
}
