/*
 * Checks which stream each log level writes to, the exact text with its single trailing newline,
 * and that the fatal helpers end the process with code 1. Ordinary logging is captured within the
 * process, while exits are checked with EXPECT_EXIT in a child process against its standard error.
 */
#include <Tesk/Log.h>
#include <gtest/gtest.h>

using namespace Tesk;

TEST(Log, InfoGoesToStandardOutputWithOneNewline) {
  // Both streams are captured, so a line sent to the wrong one is caught too.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  log(Info, "Head %i: %ix%i", 1, 1024, 768);
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "Head 1: 1024x768\n");
  EXPECT_EQ(err, "");
}

TEST(Log, WarningAndErrorGoToStandardError) {
  for (LogLevel level : {Warning, Error}) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    log(level, "Uniform %s not found.", "lightPos");
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "Uniform lightPos not found.\n");
  }
}

TEST(Log, ErrorWithoutArgumentsSaysUnknownErrorAndExitsOne) {
  // The anchors make the pattern cover the complete output, so extra text on standard error fails
  // the test.
  EXPECT_EXIT(error(), testing::ExitedWithCode(1), "^Unknown error\n$");
}

TEST(Log, ErrorWithMessageExitsOne) {
  EXPECT_EXIT(error("Could not open file %s.", "Data/x.png"), testing::ExitedWithCode(1),
              "^Could not open file Data/x.png.\n$");
}

TEST(Log, FailingAffirmExitsOneAndPassingAffirmReturns) {
  affirm(true);
  affirm(true, "never shown %d", 1);
  EXPECT_EXIT(affirm(false), testing::ExitedWithCode(1), "Unknown error");
  EXPECT_EXIT(affirm(false, "bad %d", 7), testing::ExitedWithCode(1), "^bad 7\n$");
}

// Standard output is redirected in the child process, so the test run keeps its own.
TEST(Log, StartupFailurePrintsToStandardError) {
  EXPECT_EXIT(
      {
        // Standard output goes nowhere: the message must arrive on standard error alone.
        if (!freopen("/dev/null", "w", stdout)) abort();
        startupFailure("could not open display");
      },
      testing::ExitedWithCode(1), "^main: could not open display\n$");
}

// A raised level leaves out the lines below it and keeps the rest; the
// level is the process's, so the test puts it back.
TEST(Log, LinesBelowTheLevelAreLeftOut) {
  struct Case {
    LogLevel lowest;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {Info, "info\n", "warning\nerror\n"},
      {Warning, "", "warning\nerror\n"},
      {Error, "", "error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lowest);
    setLogLevel(c.lowest);
    EXPECT_EQ(logLevel(), c.lowest);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    log(Info, "info");
    log(Warning, "warning");
    log(Error, "error");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // Restored before the checks, so each round leaves the default behind.
    setLogLevel(Info);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, c.err);
  }
  // Even at the highest level error() must still print its message and exit.
  setLogLevel(Error);
  EXPECT_EXIT(error("Could not open file %s.", "Data/x.png"), testing::ExitedWithCode(1),
              "^Could not open file Data/x.png.\n$");
  // The exit happened in the child, so the raised level is still set here.
  setLogLevel(Info);
}
