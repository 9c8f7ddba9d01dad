/*
 * Makes text from the player's files fit to show on a terminal and keeps their warnings few. Text
 * is walked byte by byte: ASCII is handled directly, and higher bytes go through a strict UTF-8
 * decoder whose answer decides between copying and escaping. The warning limiter uses the same
 * escaping for the path it names.
 */
#include "PlayerFiles/Printable.h"

#include <cstdio>

namespace {

// The length of the UTF-8 sequence that starts at text[at] (its code point
// in *code), or 0 when the bytes there are not one.
size_t utf8Length(const std::string& text, size_t at, unsigned* code) {
  const unsigned char first = (unsigned char)text[at];
  size_t length;
  unsigned value, least;
  // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 upwards only values past 0x10FFFF, so
  // none of them is accepted as a first byte.
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2, value = first & 0x1F, least = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3, value = first & 0x0F, least = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4, value = first & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = (unsigned char)text[at + i];
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    value = value << 6 | (next & 0x3F);
  }
  // Overlong forms, surrogates and values past Unicode's are not UTF-8.
  if (value < least || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0;
  *code = value;
  return length;
}

}  // namespace

std::string printable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  char escape[16];
  for (size_t at = 0; at < text.size();) {
    const unsigned char c = (unsigned char)text[at];
    if (c >= 0x20 && c < 0x7F) {
      // Doubled, so that a backslash and "t" in the text cannot be mistaken for an escaped tab.
      if (c == '\\') out += '\\';
      out += (char)c;
      ++at;
      continue;
    }
    if (c < 0x80) {
      switch (c) {
        case 0: out += "\\0"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default:
          std::snprintf(escape, sizeof escape, "\\x%02X", c);
          out += escape;
      }
      ++at;
      continue;
    }
    unsigned code = 0;
    const size_t length = utf8Length(text, at, &code);
    // Only one byte is consumed, so decoding starts afresh at the next and a valid character after
    // a stray byte survives.
    if (length == 0) {
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
      ++at;
    } else if ((code >= 0x80 && code <= 0x9F) || code == 0xFEFF) {
      // The C1 controls act in some terminals; a byte-order mark is not seen.
      std::snprintf(escape, sizeof escape, "\\u%04X", code);
      out += escape;
      at += length;
    } else {
      out.append(text, at, length);
      at += length;
    }
  }
  return out;
}

void limitWarnings(std::vector<std::string>& warnings, size_t from, const std::string& path, const char* what) {
  if (warnings.size() <= from + MAX_FILE_WARNINGS) return;
  // With `from` 2 and 9 warnings, 9 - 2 - 5 = 2 are dropped and counted; the check above keeps
  // this from wrapping below zero.
  const size_t more = warnings.size() - from - MAX_FILE_WARNINGS;
  warnings.resize(from + MAX_FILE_WARNINGS);
  warnings.push_back("...and " + std::to_string(more) + (more == 1 ? " more line of " : " more lines of ") +
                     printable(path) + " that " + what + ".");
}
