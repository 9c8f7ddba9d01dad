/*
 * Reads and writes demos: a header, then records each led by a type byte, the last one holding a
 * checksum of all before it. For playback, loadDemo reads the file whole and parseDemo checks it
 * and builds the actions and ticks. For recording, DemoWriter gathers bytes in `pending`, flush
 * hands them to onDisk, and the steps run there on the writer thread, or at once without one. A
 * recording is opened, takes actions, ticks and digests in the order they happen, and closes with
 * finish or abandon.
 */
#include "Session/DemoFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "PlayerFiles/Printable.h"
#include "PlayerFiles/ReadPlayerFile.h"

namespace {

const char MAGIC[8] = {'B', 'R', 'A', 'S', 'D', 'E', 'M', 'O'};

// The records after the header, each introduced by its type byte.
enum RecordType : uint8_t { ActionRecord = 1, TickRecord = 2, DigestRecord = 3, EndRecord = 4 };

// Carries a running checksum on over more bytes. Their order matters but not how they are split
// into calls, so the writer's record by record sum equals the one parseDemo takes over the whole
// file in one go.
void mix(uint32_t& checksum, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    checksum ^= bytes[i];
    checksum *= 16777619u;
  }
}
const uint32_t CHECKSUM_START = 2166136261u;

// Reads little-endian fields from a buffer; any read past its end marks the
// reader as run out and yields zeros.
struct Cursor {
  // Borrowed: the buffer must outlive the cursor.
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool ranOut = false;

  bool take(void* out, size_t count) {
    // `at` never passes `size`, so the subtraction cannot wrap. With 10 bytes and `at` at 8, a
    // read of 4 gives zeros and moves `at` to 10, so every later read runs out too and callers may
    // check ranOut once after several reads.
    if (size - at < count) {
      ranOut = true;
      std::memset(out, 0, count);
      at = size;
      return false;
    }
    std::memcpy(out, data + at, count);
    at += count;
    return true;
  }
  uint8_t u8() {
    uint8_t v;
    take(&v, 1);
    return v;
  }
  uint32_t u32() {
    uint8_t b[4];
    take(b, 4);
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
  }
  uint64_t u64() {
    // The low half is read in its own statement, since the operands of | have no fixed order of
    // evaluation.
    const uint64_t low = u32();
    return low | (uint64_t)u32() << 32;
  }
  float f32() {
    const uint32_t bits = u32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  Tesk::vec3 vec3() {
    // x and y are read before the call, because C++ does not fix the order in which a call's
    // arguments are evaluated.
    const float x = f32(), y = f32();
    return Tesk::vec3(x, y, f32());
  }
};

// Shifts give the same bytes on any machine: 258 is written as 2, 1, 0, 0.
void putU32(uint8_t* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = (uint8_t)(v >> (8 * i));
}
void putU64(uint8_t* out, uint64_t v) {
  putU32(out, (uint32_t)v);
  putU32(out + 4, (uint32_t)(v >> 32));
}
void putF32(uint8_t* out, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  putU32(out, bits);
}

bool finite(Tesk::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string at(const char* what, size_t offset) { return std::string(what) + " at byte " + std::to_string(offset); }

}  // namespace

// On false, `problem` holds the reason, worded to follow "cannot be played: ", and `demo` may be
// partly filled. Damage returns at once; a read that runs out only breaks out of the switch and
// then the loop, to end in the message about truncation.
bool parseDemo(const uint8_t* data, size_t size, Demo& demo, std::string& problem) {
  demo = Demo();
  Cursor in{data, size};
  if (size < sizeof MAGIC || std::memcmp(data, MAGIC, sizeof MAGIC) != 0) {
    problem = "it is not a Brastel! demo";
    return false;
  }
  in.at = sizeof MAGIC;
  demo.formatVersion = in.u32();
  if (in.ranOut) {
    problem = "it is truncated (it ends inside its header)";
    return false;
  }
  if (demo.formatVersion < OLDEST_DEMO_FORMAT_VERSION || demo.formatVersion > DEMO_FORMAT_VERSION) {
    problem = "it is of format version " + std::to_string(demo.formatVersion) + "; this game plays versions " +
              std::to_string(OLDEST_DEMO_FORMAT_VERSION) + " to " + std::to_string(DEMO_FORMAT_VERSION);
    return false;
  }
  const uint8_t versionLength = in.u8();
  // The length byte may promise more text than there is. That counts as running out, so the one
  // check after the seed covers the length, the text and the seed.
  if (!in.ranOut && size - in.at >= versionLength) {
    demo.gameVersion.assign((const char*)data + in.at, versionLength);
    in.at += versionLength;
  } else {
    in.ranOut = true;
  }
  demo.seed = (int32_t)in.u32();
  if (in.ranOut) {
    problem = "it is truncated (it ends inside its header)";
    return false;
  }

  bool ended = false;
  uint32_t pendingActions = 0;  // actions read since the last tick
  while (in.at < size && !ended) {
    const size_t recordStart = in.at;
    const uint8_t type = in.u8();
    switch (type) {
      case ActionRecord: {
        const uint8_t kind = in.u8();
        if (in.ranOut) break;
        if (kind < PlayerAction::Hover || kind > PlayerAction::Help) {
          problem = "it is damaged: " + at("an unknown action", recordStart);
          return false;
        }
        PlayerAction action{(PlayerAction::Kind)kind, Tesk::vec3(), Tesk::vec3(), 0};
        // An action kind newer than the version in the header cannot have come from a writer of
        // that version, as DemoWriter::action refuses it.
        if (actionFormatVersion(action.kind) > demo.formatVersion) {
          problem = "it is damaged: " + at("an action of a later format", recordStart);
          return false;
        }
        if (action.kind == PlayerAction::NewWar) action.seed = (int32_t)in.u32();
        if (action.kind == PlayerAction::KeepGroup || action.kind == PlayerAction::RecallGroup) {
          action.group = in.u8();
          // A group byte that is missing reads as 0; without the ranOut test a truncated file
          // would be called damaged.
          if (!in.ranOut && (action.group < 1 || action.group > 9)) {
            problem = "it is damaged: " + at("a group that is not 1 to 9", recordStart);
            return false;
          }
        }
        const bool ray = actionHasRay(action.kind), box = actionHasBox(action.kind);
        bool numbers = true;
        if (ray || box) {
          action.origin = in.vec3();
          numbers = finite(action.origin);
        }
        if (ray) {
          action.direction = in.vec3();
          numbers = numbers && finite(action.direction);
        }
        if (box) {
          for (Tesk::vec3& corner : action.corners) {
            corner = in.vec3();
            numbers = numbers && finite(corner);
          }
        }
        if (!in.ranOut && !numbers) {
          problem = "it is damaged: " + at(box ? "a box that is not a number" : "a ray that is not a number", recordStart);
          return false;
        }
        // Checked before the action is stored, so that one cut short is never kept.
        if (in.ranOut) break;
        demo.actions.push_back(action);
        ++pendingActions;
        break;
      }
      case TickRecord: {
        DemoTick tick;
        tick.cameraX = in.f32();
        tick.cameraZ = in.f32();
        tick.zoom = in.f32();
        if (in.ranOut) break;
        if (!std::isfinite(tick.cameraX) || !std::isfinite(tick.cameraZ) || !std::isfinite(tick.zoom)) {
          problem = "it is damaged: " + at("a camera that is not a number", recordStart);
          return false;
        }
        // Actions come before the tick they belong to. With 5 actions read, 2 of them since the
        // last tick, this tick gets firstAction 3 and actionCount 2.
        tick.firstAction = (uint32_t)(demo.actions.size() - pendingActions);
        tick.actionCount = pendingActions;
        pendingActions = 0;
        demo.ticks.push_back(tick);
        break;
      }
      case DigestRecord: {
        const uint64_t digest = in.u64();
        if (in.ranOut) break;
        // A digest belongs to the tick just before it: there must be one, without a digest yet,
        // and with no action read in between.
        if (demo.ticks.empty() || demo.ticks.back().hasDigest || pendingActions > 0) {
          problem = "it is damaged: " + at("a digest out of place", recordStart);
          return false;
        }
        demo.ticks.back().hasDigest = true;
        demo.ticks.back().digest = digest;
        break;
      }
      case EndRecord: {
        const uint64_t ticks = in.u64();
        demo.finalDigest = in.u64();
        // The checksum covers every byte before it.
        uint32_t checksum = CHECKSUM_START;
        // Must come before the stored checksum is read, while in.at still marks the end of the
        // bytes it covers.
        mix(checksum, data, in.at);
        const uint32_t stored = in.u32();
        if (in.ranOut) break;
        if (stored != checksum) {
          problem = "it is damaged (its checksum does not match its contents)";
          return false;
        }
        // Actions still pending belong to no tick; finish cuts such actions off, so a finished
        // recording has none here.
        if (ticks != demo.ticks.size() || pendingActions > 0) {
          problem = "it is damaged: " + at("an end that does not match its ticks", recordStart);
          return false;
        }
        ended = true;
        break;
      }
      default:
        problem = "it is damaged: " + at("an unknown record", recordStart);
        return false;
    }
    if (in.ranOut) break;
  }
  if (!ended) {
    problem = "it is truncated (it ends at byte " + std::to_string(size) + " without its closing record)";
    return false;
  }
  if (in.at != size) {
    problem = "it is damaged: " + at("data after its closing record", in.at);
    return false;
  }
  return true;
}

// `message` becomes one whole sentence for the player, whether the file is missing, is refused by
// the reader or does not parse.
bool loadDemo(const char* path, Demo& demo, std::string& message) {
  const std::string name = std::string("The demo \"") + printable(path) + "\" cannot be played: ";
  std::string bytes, problem;
  const PlayerFileRead read = readPlayerFile(path, DEMO_MAX_BYTES, &bytes, &problem);
  if (read == PlayerFileRead::Missing) {
    message = name + std::strerror(ENOENT) + ".";
    return false;
  }
  if (read == PlayerFileRead::Refused) {
    message = name + problem + ".";
    return false;
  }
  if (!parseDemo(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), demo, problem)) {
    message = name + problem + ".";
    return false;
  }
  return true;
}

namespace {
// Bytes gathered before they go to the disk: a few seconds of play.
const size_t DEMO_WRITE_CHUNK = 64 * 1024;
}  // namespace

// Runs a step on the recording's file and brings its outcome into the writer's own `failed`,
// `error` and `replaced`. The step holds the file by shared pointer, so a queued step still has it
// after open has moved on to a new one.
void DemoWriter::onDisk(std::function<void(DemoOnDisk&)> step) {
  const std::shared_ptr<DemoOnDisk> file = disk;
  if (thread == nullptr) {
    step(*file);
    failed = failed || file->failed;
    if (error.empty()) error = file->error;
    replaced = file->replaced;
    return;
  }
  // What the step found comes back with the thread's collect. The writer
  // outlives its thread's writes: the game ends the thread before it.
  struct Found {
    bool failed = false, replaced = false;
    std::string error;
  };
  // The outcome is copied out of the file because the thread may already be running the next step
  // on it when the main thread reads the outcome.
  const std::shared_ptr<Found> found = std::make_shared<Found>();
  queueWrite(
      *thread,
      [file, step, found] {
        step(*file);
        found->failed = file->failed;
        found->replaced = file->replaced;
        found->error = file->error;
      },
      [this, file, found] {
        // A later recording has its own file and its own outcome.
        if (disk != file) return;
        failed = failed || found->failed;
        // The first error is kept, as later ones may only follow from it.
        if (error.empty()) error = found->error;
        replaced = found->replaced;
      });
}

// Only gathers bytes in memory; nothing reaches the disk before flush. Outside a recording it does
// nothing.
void DemoWriter::write(const void* bytes, size_t count) {
  if (!active) return;
  mix(checksum, static_cast<const uint8_t*>(bytes), count);
  pending.insert(pending.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count);
}

// Remembers where the last tick or digest ended, and the checksum there, so that finish can go
// back to that point.
void DemoWriter::markTickEnd() {
  tickEnd = pending.size();
  checksumAtTick = checksum;
}

void DemoWriter::flush() {
  if (pending.empty()) return;
  std::vector<uint8_t> bytes;
  bytes.swap(pending);
  // Room for the next chunk at once, rather than grown tick by tick.
  pending.reserve(DEMO_WRITE_CHUNK + 256);
  // An offset into `pending`, which is now empty.
  tickEnd = 0;
  onDisk([bytes](DemoOnDisk& file) {
    if (file.failed || !file.file.open()) return;
    if (!file.file.write(bytes.data(), bytes.size())) {
      file.failed = true;
      file.error = file.file.error;
    }
  });
}

bool DemoWriter::open(const char* filePath, const char* gameVersion, int32_t seed, uint32_t version) {
  // Comes first, while `disk` is still the earlier recording's file; its outcome is then cleared
  // by the resets below.
  abandon();
  formatVersion = version;
  path = filePath;
  failed = false;
  replaced = false;
  error.clear();
  disk = std::make_shared<DemoOnDisk>();
  const std::string name = path;
  onDisk([name](DemoOnDisk& file) {
    if (!file.file.begin(name)) {
      file.failed = true;
      file.error = file.file.error;
    }
  });
  if (failed) {
    disk.reset();
    return false;
  }
  active = true;
  checksum = CHECKSUM_START;
  write(MAGIC, sizeof MAGIC);
  uint8_t word[4];
  putU32(word, formatVersion);
  write(word, 4);
  // The length goes into one byte, so a longer version text is cut to 255 characters.
  const size_t length = std::min<size_t>(std::strlen(gameVersion), 255);
  const uint8_t length8 = (uint8_t)length;
  write(&length8, 1);
  write(gameVersion, length);
  putU32(word, (uint32_t)seed);
  write(word, 4);
  markTickEnd();
  // The header goes to the disk at once, so that a folder that cannot take
  // even that is known before the war starts.
  flush();
  // Without the thread a failed header write is known here. With it, the failure arrives at a
  // later collect and open returns true.
  if (failed) abandon();
  return !failed;
}

void DemoWriter::action(const PlayerAction& action) {
  // An action the chosen format cannot hold fails the whole recording, since a replay without it
  // would go another way; finish then keeps nothing.
  if (actionFormatVersion(action.kind) > formatVersion) {
    if (!failed) {
      failed = true;
      error = path + ": an action of format version " + std::to_string(actionFormatVersion(action.kind)) +
              " in a demo of version " + std::to_string(formatVersion);
    }
    return;
  }
  // The largest record: the type, the kind, an origin, a ray and four corners.
  uint8_t record[2 + 4 * 18] = {ActionRecord, action.kind};
  size_t size = 2;
  const auto put = [&](Tesk::vec3 v) {
    putF32(record + size, v.x);
    putF32(record + size + 4, v.y);
    putF32(record + size + 8, v.z);
    size += 12;
  };
  if (action.kind == PlayerAction::NewWar) {
    putU32(record + 2, (uint32_t)action.seed);
    size += 4;
  }
  if (action.kind == PlayerAction::KeepGroup || action.kind == PlayerAction::RecallGroup)
    record[size++] = (uint8_t)action.group;
  const bool ray = actionHasRay(action.kind), box = actionHasBox(action.kind);
  if (ray || box) put(action.origin);
  if (ray) put(action.direction);
  if (box)
    for (const Tesk::vec3& corner : action.corners) put(corner);
  write(record, size);
}

void DemoWriter::tick(float cameraX, float cameraZ, float zoom) {
  uint8_t record[1 + 12] = {TickRecord};
  putF32(record + 1, cameraX);
  putF32(record + 5, cameraZ);
  putF32(record + 9, zoom);
  write(record, sizeof record);
  markTickEnd();
  // A few seconds of play at a time go to the disk, always at a tick's end,
  // so that what comes after the last tick is still at hand for a finish.
  if (pending.size() >= DEMO_WRITE_CHUNK) flush();
}

// Counts as part of its tick, so the end mark moves past it and finish does not cut it off.
void DemoWriter::digest(uint64_t value) {
  uint8_t record[1 + 8] = {DigestRecord};
  putU64(record + 1, value);
  write(record, sizeof record);
  markTickEnd();
}

// Closes the recording. With the thread running, true means only that no failure is known yet:
// what the last write and the commit did arrives at a later collect.
bool DemoWriter::finish(uint64_t ticks, uint64_t finalDigest) {
  if (!active) {
    if (!failed) {
      failed = true;
      error = path + ": no recording was under way";
    }
    return false;
  }
  if (failed) {
    // Known here already (an action its format cannot hold): nothing is
    // kept, and the writes after this one find why.
    active = false;
    pending.clear();
    const std::string why = error;
    onDisk([why](DemoOnDisk& file) {
      file.failed = true;
      if (file.error.empty()) file.error = why;
      file.file.abandon();
    });
    return false;
  }
  // The actions after the last tick changed nothing a tick showed.
  pending.resize(tickEnd);
  // The checksum goes back together with the bytes: with 300 pending and tickEnd at 280, the last
  // 20 are dropped and the sum is again the one after byte 280.
  checksum = checksumAtTick;
  uint8_t record[1 + 8 + 8] = {EndRecord};
  putU64(record + 1, ticks);
  putU64(record + 9, finalDigest);
  write(record, sizeof record);
  // The checksum of every byte before it, itself left out.
  uint8_t sum[4];
  putU32(sum, checksum);
  write(sum, sizeof sum);
  // Queued ahead of the commit below, and jobs run in order, so the closing record is written
  // before the file is committed.
  flush();
  active = false;
  const std::string name = path;
  onDisk([name](DemoOnDisk& file) {
    if (file.failed) {
      file.file.abandon();
      return;
    }
    struct stat earlier;
    // Looked up before the commit, after which the name would exist in any case.
    file.replaced = stat(name.c_str(), &earlier) == 0;
    if (!file.file.commit()) {
      file.failed = true;
      file.error = file.file.error;
      file.replaced = false;
      return;
    }
    file.committed = true;
  });
  return !failed;
}

// Drops the recording under way, if there is one, and the bytes not yet handed on. `failed` and
// `error` are not cleared, so open can still report why it gave up.
void DemoWriter::abandon() {
  if (active) {
    active = false;
    onDisk([](DemoOnDisk& file) { file.file.abandon(); });
  }
  pending.clear();
  tickEnd = 0;
}
