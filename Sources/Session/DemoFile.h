#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <Tesk/Math.h>

#include "PlayerFiles/AtomicFile.h"
#include "PlayerFiles/WriterThread.h"
#include "Session/PlayerAction.h"

// A demo: a war's seed and, tick by tick, what the player did that the
// battle acted on and where the camera stood, with a digest of the battle's
// state every second, so that playing it back shows the same war and proves
// that it is in step. docs/demo-format.md describes the file.

// One tick of a demo: the actions taken before it, the camera after it, and
// the digest of the battle after it when one was stored.
struct DemoTick {
  uint32_t firstAction = 0;  // into Demo::actions
  uint32_t actionCount = 0;
  float cameraX = 0, cameraZ = 0, zoom = 0;
  bool hasDigest = false;
  uint64_t digest = 0;
};

struct Demo {
  uint32_t formatVersion = 0;
  std::string gameVersion;
  int32_t seed = 0;
  std::vector<PlayerAction> actions;
  std::vector<DemoTick> ticks;  // tick n of the game is ticks[n - 1]
  uint64_t finalDigest = 0;     // the digest after the last tick
};

// The format this game writes, and the oldest it still plays: version 2
// added the box, double-click, group and help actions; a version 1 demo
// plays as it did.
const uint32_t DEMO_FORMAT_VERSION = 2;
const uint32_t OLDEST_DEMO_FORMAT_VERSION = 1;
// A demo file is at most this large (about eleven hours of play).
const size_t DEMO_MAX_BYTES = 256u << 20;

// Reads a whole demo from memory. On failure returns false with `problem`
// saying what is wrong ("it is truncated", "it is damaged: ...", "it is not
// a Brastel! demo", "it is of format version 7; this game plays versions 1
// to 2").
bool parseDemo(const uint8_t* data, size_t size, Demo& demo, std::string& problem);
// Reads a demo file, when it is a regular file of at most DEMO_MAX_BYTES (a
// FIFO or a device in its place is refused at once). On failure returns
// false with `message` naming the file and what is wrong with it.
bool loadDemo(const char* path, Demo& demo, std::string& message);

// The demo's file while it is written: the temporary and how writing it
// went. Once the writer writes on a thread, only the writes given to that
// thread reach it; a write given after the finish finds its outcome here.
struct DemoOnDisk {
  AtomicFile file;
  bool failed = false;     // a write failed; `error` names the file and the reason
  std::string error;
  bool committed = false;  // the demo took its name
  bool replaced = false;   // ... in the place of an earlier file
};

// Writes a demo as the war goes on, into a temporary file beside its name
// that becomes the demo only when finish succeeds: an earlier demo of that
// name stays as it was until then, and a recording that is never finished
// (or that fails) leaves neither a demo nor a temporary behind. The demo
// ends with the last tick: actions taken after it, which no tick followed,
// are left out.
//
// With a writer thread (`thread` set before the writes it is to take), the
// file's writes and its finish are given to it rather than done at once,
// so that no tick waits on the disk; what they find is in `disk` for the
// writes given after them, and comes back into `failed`, `error` and
// `replaced` with the thread's collectWrites.
struct DemoWriter {
  WriterThread* thread = nullptr;
  std::shared_ptr<DemoOnDisk> disk;
  std::vector<uint8_t> pending;  // bytes not yet handed to the file
  uint32_t checksum = 0;         // FNV-1a of every byte written
  std::string path;
  // Set once writing failed; `error` then names the file and the reason.
  bool failed = false;
  std::string error;
  // Set by a finish that put the demo in the place of an earlier file.
  bool replaced = false;

  // The format version the header gives, set by open.
  uint32_t formatVersion = DEMO_FORMAT_VERSION;

  // A writer that ends while recording leaves nothing: the temporary goes
  // with the last write that holds it.
  DemoWriter() = default;
  DemoWriter(const DemoWriter&) = delete;
  DemoWriter& operator=(const DemoWriter&) = delete;

  // Starts the temporary file and writes the header, of the given format
  // version (an older one for a demo that holds only that version's
  // actions); false (with `error`) when it cannot be made. On a thread it is
  // started there, and true.
  bool open(const char* path, const char* gameVersion, int32_t seed, uint32_t version = DEMO_FORMAT_VERSION);
  // An action of a later format than the header's fails the recording.
  void action(const PlayerAction& action);
  // Ends a tick: the camera after it.
  void tick(float cameraX, float cameraZ, float zoom);
  // The digest of the battle after the last tick.
  void digest(uint64_t value);
  // The closing record (the tick count, the final digest and the checksum),
  // then the demo takes its name. Can be called after any tick. False (with
  // `error`, and no file left) when writing failed at any point; on a
  // thread, false only when that is known already.
  bool finish(uint64_t ticks, uint64_t finalDigest);
  // Throws the recording away: no demo, no temporary.
  void abandon();
  // Whether a recording is under way (opened, neither finished nor abandoned).
  bool recording() const { return active; }

 private:
  bool active = false;
  // The bytes up to the end of the last tick (and its digest), and their
  // checksum: what a finish keeps.
  size_t tickEnd = 0;
  uint32_t checksumAtTick = 0;
  void write(const void* bytes, size_t count);
  void markTickEnd();
  void flush();
  // Runs `step` on the file: on the thread when there is one, else at once.
  void onDisk(std::function<void(DemoOnDisk&)> step);
};
