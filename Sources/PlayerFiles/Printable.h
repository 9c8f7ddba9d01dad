#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What the game says about a damaged file of the player's, said so that the
// terminal only shows it: the file's bytes quoted in a message are escaped,
// and a file with many faults gets a handful of warnings and one line for
// the rest.

// The text with every byte a terminal would act on or not show written as
// an escape: "\0" for NUL, "\t", "\r", "\n", "\x1B" for the other control
// bytes and DEL, "\uFEFF" for a byte-order mark, "\u0085" for the C1
// controls, "\xE9" for a byte that is not part of UTF-8, and "\\" for a
// backslash; the rest of UTF-8 as it is.
std::string printable(const std::string& text);

// How many warnings one file gets; the rest are counted in one more line.
const size_t MAX_FILE_WARNINGS = 5;

// Keeps the first MAX_FILE_WARNINGS of the warnings after `from` (those of
// one file) and puts in the place of the rest one line: "...and N more
// lines of PATH that WHAT." (`what`: "the game cannot take").
void limitWarnings(std::vector<std::string>& warnings, size_t from, const std::string& path, const char* what);
