// The command line: the option table read by parseOptions, and the real
// program's answers to each option and each wrong value, without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <regex>
#include <string>
#include <vector>

#include "Game/Options.h"
#include "Support/TestSupport.h"

using namespace TestSupport;

namespace {

OptionsStatus parse(std::vector<std::string> words, GameOptions* options, std::string* text) {
  words.insert(words.begin(), "brastel");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  return parseOptions((int)words.size(), argv.data(), options, text);
}

// The lines of a text, each without its newline.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The program with no display and no seed from the environment.
ProcessResult runWithoutDisplay(const std::vector<std::string>& words, std::vector<std::string> environment = {}) {
  std::vector<std::string> argv = {runDir() + "/brastel"};
  argv.insert(argv.end(), words.begin(), words.end());
  environment.insert(environment.begin(), {"DISPLAY=", "BRASTEL_SEED=", "BRASTEL_DATA_DIR="});
  return runProcess(argv, "/", environment, 30);
}

}  // namespace

TEST(Options, WithoutOptionsTheGameStartsAsAlways) {
  GameOptions options;
  options.quiet = true;  // overwritten: every parse starts from the defaults
  std::string text = "left over";
  EXPECT_EQ(parse({}, &options, &text), OptionsPlay);
  EXPECT_EQ(text, "");
  EXPECT_FALSE(options.seedGiven);
  EXPECT_FALSE(options.mute);
  EXPECT_FALSE(options.quiet);
  EXPECT_FALSE(options.fullscreen);
  EXPECT_EQ(options.width, 1024);
  EXPECT_EQ(options.height, 768);
  EXPECT_EQ(options.record + options.play + options.timedemo, "");
}

// A window smaller than the overlay's text can be read in is raised to the
// smallest one, each side on its own.
TEST(Options, ASmallWindowIsRaisedToTheSmallestReadable) {
  struct Case {
    const char* size;
    int width, height;
  };
  const Case cases[] = {
      {"320x240", SMALLEST_WINDOW_WIDTH, SMALLEST_WINDOW_HEIGHT},
      {"658x493", 659, 494},
      {"659x494", 659, 494},
      {"2000x300", 2000, SMALLEST_WINDOW_HEIGHT},
      {"400x1000", SMALLEST_WINDOW_WIDTH, 1000},
      {"1280x720", 1280, 720},
  };
  for (const Case& c : cases) {
    GameOptions o;
    std::string text;
    ASSERT_EQ(parse({"--window", c.size}, &o, &text), OptionsPlay) << c.size << text;
    EXPECT_EQ(o.width, c.width) << c.size;
    EXPECT_EQ(o.height, c.height) << c.size;
  }
  // Its smallest font of 14 pixels is drawn 9 or more high, and one pixel
  // less of either side would make it smaller.
  const auto textHeight = [](int width, int height) {
    return 14 * std::min(width / 1024.0, height / 768.0);
  };
  EXPECT_GE(textHeight(SMALLEST_WINDOW_WIDTH, SMALLEST_WINDOW_HEIGHT), 9.0);
  EXPECT_LT(textHeight(SMALLEST_WINDOW_WIDTH - 1, 768), 9.0);
  EXPECT_LT(textHeight(1024, SMALLEST_WINDOW_HEIGHT - 1), 9.0);
}

TEST(Options, EachOptionIsStored) {
  GameOptions o;
  std::string text;
  ASSERT_EQ(parse({"--seed", "-42", "--mute", "--quiet", "--fullscreen", "--window=1280x720", "--record", "a.dem"}, &o,
                  &text),
            OptionsPlay)
      << text;
  EXPECT_TRUE(o.seedGiven);
  EXPECT_EQ(o.seed, -42);
  EXPECT_TRUE(o.mute);
  EXPECT_TRUE(o.quiet);
  EXPECT_TRUE(o.fullscreen);
  EXPECT_EQ(o.width, 1280);
  EXPECT_EQ(o.height, 720);
  EXPECT_EQ(o.record, "a.dem");

  ASSERT_EQ(parse({"--play=demos/b.dem"}, &o, &text), OptionsPlay);
  EXPECT_EQ(o.play, "demos/b.dem");
  EXPECT_FALSE(o.mute);
  ASSERT_EQ(parse({"--timedemo", "c"}, &o, &text), OptionsPlay);
  EXPECT_EQ(o.timedemo, "c");
  // The limits themselves are allowed (the lower one raised to the smallest
  // window), and an unambiguous abbreviation too.
  ASSERT_EQ(parse({"--win", "320x240", "--seed", "2147483647"}, &o, &text), OptionsPlay) << text;
  EXPECT_EQ(o.width, SMALLEST_WINDOW_WIDTH);
  EXPECT_EQ(o.height, SMALLEST_WINDOW_HEIGHT);
  EXPECT_EQ(o.seed, INT_MAX);
  ASSERT_EQ(parse({"--window", "16384x16384"}, &o, &text), OptionsPlay) << text;
  EXPECT_EQ(o.width, 16384);
}

TEST(Options, HelpAndVersionEndAtOnce) {
  GameOptions o;
  std::string text;
  for (const char* word : {"--help", "-h", "--he"}) {
    ASSERT_EQ(parse({"--mute", word, "--bogus"}, &o, &text), OptionsDone) << word;
    EXPECT_EQ(text.rfind("Usage: brastel [OPTION]...\n", 0), 0u) << text;
  }
  ASSERT_EQ(parse({"--version"}, &o, &text), OptionsDone);
  EXPECT_EQ(text, std::string(versionLine()) + "\n");
  EXPECT_TRUE(std::regex_match(text, std::regex("Brastel! [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << text;
}

// Every way to get the command line wrong: the first line names what is
// wrong, the second tells where help is.
TEST(Options, EachWrongOptionOrValueIsNamed) {
  struct Case {
    std::vector<std::string> words;
    const char* firstLine;
  } cases[] = {
      {{"--bogus"}, "brastel: unknown option '--bogus'."},
      {{"--bogus=1"}, "brastel: unknown option '--bogus'."},
      {{"-x"}, "brastel: unknown option '-x'."},
      {{"stray"}, "brastel: unexpected argument 'stray'."},
      {{"--mute", "stray", "--quiet"}, "brastel: unexpected argument 'stray'."},
      {{"--mute=yes"}, "brastel: option '--mute' takes no value."},
      {{"--seed"}, "brastel: option '--seed' needs a value."},
      {{"--window"}, "brastel: option '--window' needs a value."},
      {{"--record"}, "brastel: option '--record' needs a value."},
      {{"--play"}, "brastel: option '--play' needs a value."},
      {{"--timedemo"}, "brastel: option '--timedemo' needs a value."},
      {{"--seed", "12abc"},
       "brastel: --seed must be a whole number between -2147483648 and 2147483647, not \"12abc\"."},
      {{"--seed="}, "brastel: --seed must be a whole number between -2147483648 and 2147483647, not \"\"."},
      {{"--seed", "99999999999"},
       "brastel: --seed must be a whole number between -2147483648 and 2147483647, not \"99999999999\"."},
      {{"--window", "1280"},
       "brastel: --window must be WIDTHxHEIGHT from 320x240 to 16384x16384 pixels, like 1280x960, not \"1280\"."},
      {{"--window", "319x240"},
       "brastel: --window must be WIDTHxHEIGHT from 320x240 to 16384x16384 pixels, like 1280x960, not \"319x240\"."},
      {{"--window", "320x239"},
       "brastel: --window must be WIDTHxHEIGHT from 320x240 to 16384x16384 pixels, like 1280x960, not \"320x239\"."},
      {{"--window", "16385x768"},
       "brastel: --window must be WIDTHxHEIGHT from 320x240 to 16384x16384 pixels, like 1280x960, not \"16385x768\"."},
      {{"--window", "+800x600"},
       "brastel: --window must be WIDTHxHEIGHT from 320x240 to 16384x16384 pixels, like 1280x960, not \"+800x600\"."},
      {{"--window", "800x600x2"},
       "brastel: --window must be WIDTHxHEIGHT from 320x240 to 16384x16384 pixels, like 1280x960, not \"800x600x2\"."},
      {{"--window", "800X600"},
       "brastel: --window must be WIDTHxHEIGHT from 320x240 to 16384x16384 pixels, like 1280x960, not \"800X600\"."},
      {{"--record="}, "brastel: --record needs a file name."},
      {{"--play", ""}, "brastel: --play needs a file name."},
      {{"--play", "a", "--timedemo", "b"}, "brastel: --play and --timedemo cannot be used together."},
      {{"--record", "a", "--play", "b"}, "brastel: --record cannot be used with --play or --timedemo."},
      {{"--record", "a", "--timedemo", "b"}, "brastel: --record cannot be used with --play or --timedemo."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    GameOptions o;
    std::string text;
    EXPECT_EQ(parse(c.words, &o, &text), OptionsWrong);
    EXPECT_EQ(lines(text), (std::vector<std::string>{c.firstLine, "Try 'brastel --help'."}));
  }
}

// The real program, with no X display: help, version and wrong options end
// before anything needs one; accepted options go on to the start-up, which
// then fails for want of a display (status 1), after taking the seed.
TEST(OptionsOfTheProgram, EachOptionAndEachWrongValueWithoutADisplay) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> environment;
    int status;
    const char* out;  // expected in standard output ("" for nothing at all when the status is 0 or 2)
    const char* err;  // the first line of standard error for status 2
  } cases[] = {
      {{"--help"}, {}, 0, "Usage: brastel [OPTION]...", ""},
      {{"-h"}, {}, 0, "Usage: brastel [OPTION]...", ""},
      {{"--version"}, {}, 0, "Brastel! ", ""},
      {{"--records"}, {"XDG_DATA_HOME=/nonexistent/brastel-options-test"}, 0, "No war has been recorded yet.\n", ""},
      {{"--bogus"}, {}, 2, "", "brastel: unknown option '--bogus'."},
      {{"--seed"}, {}, 2, "", "brastel: option '--seed' needs a value."},
      {{"--seed", "x"}, {}, 2, "", "brastel: --seed must be a whole number between -2147483648 and 2147483647, not \"x\"."},
      {{"--window", "big"}, {}, 2, "",
       "brastel: --window must be WIDTHxHEIGHT from 320x240 to 16384x16384 pixels, like 1280x960, not \"big\"."},
      {{"--quiet=1"}, {}, 2, "", "brastel: option '--quiet' takes no value."},
      {{"--record", ""}, {}, 2, "", "brastel: --record needs a file name."},
      {{"--play", "a", "--timedemo", "a"}, {}, 2, "", "brastel: --play and --timedemo cannot be used together."},
      {{"again"}, {}, 2, "", "brastel: unexpected argument 'again'."},
      {{}, {}, 1, "Random seed ", ""},
      {{"--seed", "42"}, {}, 1, "Random seed 42\n", ""},
      {{"--seed=-7"}, {}, 1, "Random seed -7\n", ""},
      // The command line's seed comes before the environment's, even a wrong one.
      {{"--seed", "5"}, {"BRASTEL_SEED=oops"}, 1, "Random seed 5\n", ""},
      {{"--mute"}, {}, 1, "Random seed ", ""},
      {{"--quiet"}, {}, 1, "", ""},
      {{"--fullscreen"}, {}, 1, "Random seed ", ""},
      {{"--window", "800x600"}, {}, 1, "Random seed ", ""},
      {{"--record", "/tmp/brastel-options-test.dem"}, {}, 1, "Random seed ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    const ProcessResult r = runWithoutDisplay(c.words, c.environment);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitStatus, c.status) << r.out << r.err;
    if (c.status == 0) {
      EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
      EXPECT_EQ(r.err, "");
    } else if (c.status == 2) {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(lines(r.err), (std::vector<std::string>{c.err, "Try 'brastel --help'."}));
    } else {
      EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
      EXPECT_NE((r.out + r.err).find("Could not open display"), std::string::npos) << r.out << r.err;
      EXPECT_EQ(r.err.find("--help"), std::string::npos) << r.err;
    }
  }
  // Quiet, nothing but the failure is said: no seed, no images loaded.
  const ProcessResult quiet = runWithoutDisplay({"--quiet"});
  EXPECT_EQ(quiet.exitStatus, 1);
  EXPECT_EQ(quiet.out, "");
  EXPECT_NE(quiet.err.find("Could not open display"), std::string::npos) << quiet.err;
  // A demo to play is read before anything else: one that is not a whole
  // demo starts no game.
  for (const char* option : {"--play", "--timedemo"}) {
    const ProcessResult r = runWithoutDisplay({option, "/tmp/brastel-options-test.dem"});
    EXPECT_EQ(r.exitStatus, 1) << option;
    EXPECT_EQ(r.out, "") << option;
    EXPECT_EQ(r.err.rfind("The demo \"/tmp/brastel-options-test.dem\" cannot be played: ", 0), 0u) << r.err;
  }
}

// The help names every option and the keys.
TEST(OptionsOfTheProgram, HelpListsEveryOptionAndTheKeys) {
  const ProcessResult r = runWithoutDisplay({"--help"});
  ASSERT_EQ(r.exitStatus, 0);
  for (const char* word : {"--help", "--version", "--seed N", "--mute", "--quiet", "--fullscreen", "--window WxH",
                           "--record FILE", "--play FILE", "--timedemo FILE", "--records", "BRASTEL_SEED",
                           "BRASTEL_DATA_DIR", "arrow keys", "mouse wheel", "left click", "right click", "Home", "Space",
                           "Enter", "P ", "M ", "- and +", "F1 ", "F11", "F12", "Escape", "659x494", "settings.ini"})
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  const ProcessResult version = runWithoutDisplay({"--version"});
  EXPECT_EQ(version.out, std::string(versionLine()) + "\n");
}
