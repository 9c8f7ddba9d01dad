#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// The record of every war that reached its end screen: wars.tsv in the
// player's data folder, a header line naming the columns, then one line a
// war, its fields separated by tabs. Two games ending wars at once both
// keep theirs: a war is added under a lock beside the file, by reading the
// file, adding the line and writing it whole.

// The header line (without its newline).
extern const char* const WAR_RECORDS_HEADER;
// The demo of a war whose demo a later war's took the name of: "replaced".
extern const char* const REPLACED_DEMO;
// A record of wars is at most this large (a line is about 60 bytes: some
// 280 000 wars); a larger file is not read.
const size_t WAR_RECORDS_MAX_BYTES = 16u << 20;

struct WarRecord {
  double seconds = 0;          // the war's length, written with one decimal
  int destroyed = 0;           // tanks destroyed
  int32_t seed = 0;            // the battle's seed
  bool orders = false;         // whether the player gave any order
  std::string date;            // when it ended, ISO 8601 ("2026-12-16T02:10:15+01:00")
  std::string demo;            // the name its demo has, "" for none, REPLACED_DEMO
                               // once a later war's demo took that name
};

// What reading the file found: its wars in the file's order, and one
// warning for every line the game cannot read (naming the file and the
// line's number). Those lines stay in the file as they are.
struct WarRecords {
  std::vector<WarRecord> wars;
  std::vector<std::string> warnings;
};

// The date and time in ISO 8601, in local time with its offset.
std::string isoDateTime(time_t when);

// One war's line (without its newline). Tabs and line breaks in the demo's
// name become spaces; an empty name is written as "-".
std::string formatWarRecord(const WarRecord& war);
// Reads one war's line; false when it is not one (a control byte other
// than the tabs in it is never in a war's line).
bool parseWarRecord(const std::string& line, WarRecord* war);

// Reads the records. A missing file holds no wars; a file that is not a
// record of wars (another header) gives its readable lines and a warning; a
// byte-order mark before the header is passed over. After MAX_FILE_WARNINGS
// lines the game cannot read, one warning says how many more there are.
// False, with a warning, only when the file is there but cannot be read, or
// is not a regular file of at most WAR_RECORDS_MAX_BYTES (a FIFO, a device,
// a folder): then nothing is known of the player's wars.
bool readWarRecords(const std::string& path, WarRecords* records);

// The same from the file's text; `name` names it in the warnings.
WarRecords parseWarRecords(const std::string& text, const std::string& name);

// Adds a war to the file, made with its folder if missing, and puts in
// *messages what the player should know: lines that were kept unread, a
// damaged file kept aside under a new name (wars.tsv.damaged-DATE-TIME, its
// readable lines carried over). False, with the reason in *error, when the
// war could not be added; the file is then as it was.
bool addWarRecord(const std::string& path, const WarRecord& war, std::vector<std::string>* messages,
                  std::string* error);
// What one update of the record of wars does, in this order: the wars
// already there whose demo is one of the names in `replaced` (a later demo
// has taken the name) say REPLACED_DEMO; the wars in `named`, already there
// without a demo, take the name their demo has now (the latest line that
// matches each in all but its demo); then `add`, when given, is added.
struct WarRecordsUpdate {
  const WarRecord* add = nullptr;
  std::vector<std::string> replaced;
  std::vector<WarRecord> named;
};
// Updates the file as addWarRecord adds a war. *before (when given) gets
// the wars the file held; *read whether it could be read at all (when it
// could not, nothing is known of the player's wars). A file in which
// nothing would change is left as it is.
bool updateWarRecords(const std::string& path, const WarRecordsUpdate& update, std::vector<std::string>* messages,
                      std::string* error, WarRecords* before = nullptr, bool* read = nullptr);

// The longest wars, longest first (the earlier of two of one length first),
// at most `count` of them.
std::vector<WarRecord> longestWars(const std::vector<WarRecord>& wars, size_t count);
// The longest war's length in seconds, 0 when there is none.
double longestWarSeconds(const std::vector<WarRecord>& wars);
// The ten longest wars as a table for the terminal, with a line that says
// so when there are none.
std::string formatWarTable(const std::vector<WarRecord>& wars);
// The end screen's line about the player's record, given the longest war
// before this one: "A new record!" when this war lasted longer, else
// "Your longest war: 52 seconds" (whole seconds, as the end screen counts).
std::string warRecordLine(double longestBefore, double thisWar);
