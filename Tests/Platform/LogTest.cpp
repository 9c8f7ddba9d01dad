#include <Tesk/Log.h>
#include <gtest/gtest.h>

using namespace Tesk;

TEST(Log, InfoGoesToStandardOutputWithOneNewline) {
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

TEST(Log, StartupFailurePrintsToStandardError) {
  EXPECT_EXIT(
      {
        // Standard output goes nowhere: the message must arrive on standard error alone.
        if (!freopen("/dev/null", "w", stdout)) abort();
        startupFailure("could not open display");
      },
      testing::ExitedWithCode(1), "^main: could not open display\n$");
}
