// What the game quotes of a damaged file reaches the terminal escaped: no
// byte of it can move the cursor, clear the screen or hide itself.
#include <gtest/gtest.h>

#include <string>

#include "PlayerFiles/Printable.h"

TEST(Printable, EveryByteATerminalWouldActOnIsEscaped) {
  struct Case {
    std::string text;
    const char* shown;
  };
  const Case cases[] = {
      {"width = 800", "width = 800"},
      {std::string("a\0b", 3), "a\\0b"},
      {"tab\there\r\n", "tab\\there\\r\\n"},
      {"\x1b[2J\x07\x7f", "\\x1B[2J\\x07\\x7F"},
      {"\xEF\xBB\xBF[window]", "\\uFEFF[window]"},
      {"\xC2\x9B" "31m", "\\u009B31m"},             // the C1 control sequence introducer
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},  // UTF-8 as it is
      {"\x89PNG \xC3 \xED\xA0\x80 \xC0\xAF", "\\x89PNG \\xC3 \\xED\\xA0\\x80 \\xC0\\xAF"},  // not UTF-8
      {"C:\\games", "C:\\\\games"},
  };
  for (const Case& c : cases) EXPECT_EQ(printable(c.text), c.shown);
}
