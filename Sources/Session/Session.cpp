#include "Session/Session.h"

#include <cmath>
#include <cstdio>

#include <Tesk/Log.h>
#include <Tesk/Random.h>

#include "Battle/Battle.h"
#include "World/InstanceData.h"
#include "World/Terrain.h"

using namespace Tesk;

Session::~Session() { delete battle; }

namespace {

// After tick n: a played-back tick (`recorded`; nullptr otherwise) puts the
// camera where it was recorded and checks the digest (a difference ends the
// run, "out of step"), the last one ends the playback; a recording stores
// the camera and, once a second, the digest.
void followDemoTick(Session& session, View& view, const DemoTick* recorded, int64_t n) {
  DemoSession& demo = session.demo;
  if (recorded != nullptr) {
    // The camera as it was recorded, whatever the pointer does now.
    view.cameraPosition.x = recorded->cameraX;
    view.cameraPosition.z = recorded->cameraZ;
    view.zoom = recorded->zoom;
    if (recorded->hasDigest && recorded->digest != gameDigest(session)) {
      demoOutOfStep(demo, n);
      return;
    }
    if (n == (int64_t)demo.demo.ticks.size()) endPlayback(demo, gameDigest(session), session.ticks);
  } else if (demo.mode == DemoSession::Record) {
    demo.writer.tick(view.cameraPosition.x, view.cameraPosition.z, view.zoom);
    // A demo ends with a tick: finished later, it ends with this digest.
    demo.lastTickDigest = gameDigest(session);
    if ((n - demo.firstTick) % DIGEST_INTERVAL_TICKS == 0) demo.writer.digest(demo.lastTickDigest);
  }
}

}  // namespace

void advanceClock(Session& session, View& view, const Input& input, double seconds) {
  // A frame's time is taken from the monotonic clock, so it is never
  // negative; a stall longer than MAX_CATCH_UP is caught up only that far.
  if (!(seconds > 0)) seconds = 0;
  if (seconds > MAX_CATCH_UP) seconds = MAX_CATCH_UP;
  session.clockNanoseconds += (int64_t)std::llround(seconds * 1e9);
  // Whole ticks by integer arithmetic: no rounding drift, however long the run.
  const int64_t due = session.clockNanoseconds * TICKS_PER_SECOND / 1000000000LL;
  while (session.ticks < due && !session.demo.finished) tick(session, view, input);
}

float tickBlend(const Session& session) {
  const int64_t remainder = session.clockNanoseconds * TICKS_PER_SECOND % 1000000000LL;
  return (float)(remainder / 1e9);
}

void tick(Session& session, View& view, const Input& input) {
  const int64_t n = session.ticks + 1;  // the tick being taken, counted from 1
  DemoSession& demo = session.demo;
  const DemoTick* recorded = nullptr;
  if (playingDemo(demo)) {
    // Past the demo's last tick its playback is over; else the actions
    // recorded before this tick are applied.
    if (n > (int64_t)demo.demo.ticks.size()) {
      endPlayback(demo, gameDigest(session), session.ticks);
      return;
    }
    recorded = &demo.demo.ticks[n - 1];
    for (uint32_t i = 0; i < recorded->actionCount; ++i)
      applyAction(session, view, demo.demo.actions[recorded->firstAction + i]);
  }

  view.previousCameraPosition = view.cameraPosition;
  view.previousZoom = view.zoom;
  if (session.introTicks < INTRO_TICKS) {
    // The intro: the camera rises; a pause holds it.
    if (!session.paused) {
      ++session.introTicks;
      view.zoom = introZoom(session.introTicks);
    }
    if (session.battle) session.battle->rememberPoses();
  } else {
    moveCamera(view, input);
    if (session.battle) {
      if (!session.paused) {
        stepBattle(session, TICK_SECONDS);
        checkWarOver(session);
      } else {
        // Nothing moves: drawn between two ticks, everything stands still.
        session.battle->rememberPoses();
      }
    }
  }
  ++session.ticks;
  // What the battle did this tick, and what the orders since the last tick
  // did, said, heard and logged.
  if (session.battle) {
    if (session.announce)
      for (const BattleEvent& event : session.battle->events)
        if (event.kind == BattleEvent::Deserted) session.announce(event, session.announceUser);
    reportBattleEvents(session.battle->events, session.playBattleSound, session.battleSoundUser);
  }

  followDemoTick(session, view, recorded, n);
}

void reportBattleEvents(BattleEvents& events, BattleSoundPlayer play, void* user) {
  for (const BattleEvent& event : events) {
    const vec3 p = event.position;
    switch (event.kind) {
      case BattleEvent::ShotFired:
      case BattleEvent::Explosion:
        if (play) play(event, user);
        break;
      case BattleEvent::Deserted: {
        // Written into room of its own: a tick allocates nothing.
        char line[DESERTION_LINE_SIZE];
        writeDesertionLine(line, event.side, event.deserters);
        log(Info, "%s", line);
        if (play) play(event, user);
        break;
      }
      case BattleEvent::Hit: log(Info, "Hit, killing"); break;
      case BattleEvent::ShellExpired: log(Info, "ttl over, killing."); break;
      case BattleEvent::OrderAttack: log(Info, "Attack at %f, %f, %f", p.x, p.y, p.z); break;
      case BattleEvent::OrderMove: log(Info, "Moving to %f, %f, %f", p.x, p.y, p.z); break;
      case BattleEvent::Collision: log(Info, "Tank collided with %d", event.other); break;
    }
  }
  events.clear();
}

void checkWarOver(Session& session) {
  int64_t endTick = -1;
  if (!session.gameOver && warOver(*session.battle, &endTick)) {
    session.gameOver = true;
    session.warDuration = endTick / (double)TICKS_PER_SECOND;
    int deserters[2] = {0, 0};
    const TankSystem& system = session.battle->tankSystem;
    for (size_t i = 0; i < system.tanks.size(); ++i) {
      const Tank* t = system.tanks[i];
      if (t != nullptr && t->deserted && system.explosions[i] == nullptr && t->health > 0) ++deserters[t->side & 1];
    }
    session.endLine = warEndLine(deserters[0], deserters[1]);
  }
  if (session.gameOver && session.killed == 0) session.killed = session.battle->tankSystem.destroyed;
}

void stepBattle(Session& session, float dt) {
  if (session.battle) session.battle->step(dt);
}

double gameSeconds(const Session& session) {
  if (session.introTicks < INTRO_TICKS) return session.introTicks / (double)TICKS_PER_SECOND;
  const int64_t battleTicks = session.battle ? session.battle->ticks : 0;
  return INTRO_SECONDS + battleTicks / (double)TICKS_PER_SECOND;
}

Battle* newBattle(Session& session, HeightField* ground) {
  delete session.battle;
  session.battle = new Battle(ground);
  return session.battle;
}

void startNewWar(Session& session, View& view, int seed) {
  log(Info, "Random seed %d", seed);
  // The ground stays. The generator draws from the seed's first number, as
  // at a start with that seed: the stones first, then the battle.
  HeightField* ground = session.battle ? session.battle->ground : nullptr;
  Random::restart(seed);
  if (ground != nullptr) {
    session.stones.resize((size_t)STONE_COUNT * INSTANCE_FLOATS);
    placeStones(session.stones.data(), STONE_COUNT, *ground);
    ++session.stonesPlaced;
  }
  newBattle(session, ground);
  session.gameOver = false;
  session.warDuration = 0;
  session.killed = 0;
  session.endLine.clear();
  session.paused = false;
  session.helpShown = false;
  session.pausedBeforeHelp = false;
  session.warSeed = seed;
  session.warOrders = false;
  session.warKept = false;
  session.recordLine.clear();
  session.keptWar.reset();
  skipIntro(session, view);
}

void skipIntro(Session& session, View& view) {
  session.introTicks = INTRO_TICKS;
  view.zoom = 1.0f;
  view.previousZoom = 1.0f;
}

void togglePause(Session& session) {
  if (session.helpShown)
    session.pausedBeforeHelp = !session.pausedBeforeHelp;
  else
    session.paused = !session.paused;
}

void toggleHelp(Session& session) {
  if (!session.helpShown) {
    session.pausedBeforeHelp = session.paused;
    session.paused = true;
    session.helpShown = true;
  } else {
    session.helpShown = false;
    session.paused = session.pausedBeforeHelp;
  }
}

namespace {
const char* const SIDE_NAMES[2] = {"blue", "red"};
const char* const COUNT_WORDS[] = {"No",      "One",     "Two",      "Three",    "Four",     "Five",    "Six",
                                   "Seven",   "Eight",   "Nine",     "Ten",      "Eleven",   "Twelve",  "Thirteen",
                                   "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen", "Twenty"};
}  // namespace

void writeDesertionLine(char out[DESERTION_LINE_SIZE], int side, int deserters) {
  // Once the war is over, more deserters are no longer counted against its end.
  if (deserters > DESERTERS_ALLOWED + 1)
    std::snprintf(out, DESERTION_LINE_SIZE, "A %s tank deserted: %d on the field", SIDE_NAMES[side & 1], deserters);
  else
    std::snprintf(out, DESERTION_LINE_SIZE, "A %s tank deserted: %d of %d", SIDE_NAMES[side & 1], deserters,
                  DESERTERS_ALLOWED + 1);
}

std::string desertionLine(int side, int deserters) {
  char line[DESERTION_LINE_SIZE];
  writeDesertionLine(line, side, deserters);
  return line;
}

std::string warEndLine(int blue, int red) {
  const int total = blue + red;
  const std::string count =
      total >= 0 && total <= 20 ? COUNT_WORDS[total] : std::to_string(total);
  std::string line = count + (total == 1 ? " deserter" : " deserters") + " at once";
  if (blue > 0 && red > 0)
    line += ": " + std::to_string(blue) + " blue, " + std::to_string(red) + " red";
  else if (total > 0)
    line += blue > 0 ? ", all blue" : ", all red";
  return line;
}

void applyAction(Session& session, View& view, const PlayerAction& action) {
  TankSystem* tanks = session.battle ? &session.battle->tankSystem : nullptr;
  switch (action.kind) {
    case PlayerAction::Hover:
      if (tanks) tanks->hover(action.origin, action.direction);
      break;
    case PlayerAction::Select:
      if (tanks) tanks->select(action.origin, action.direction);
      break;
    case PlayerAction::Command:
      if (tanks) {
        tanks->command(action.origin, action.direction);
        session.warOrders = true;
        if (session.showOrder)
          for (const BattleEvent& event : session.battle->events)
            if (event.kind == BattleEvent::OrderAttack || event.kind == BattleEvent::OrderMove)
              session.showOrder(event, session.showOrderUser);
        // The orders are logged as they are given, not at the next tick.
        reportBattleEvents(session.battle->events, session.playBattleSound, session.battleSoundUser);
      }
      break;
    case PlayerAction::ControlOn:
      log(Info, "CONTROLL");
      // Holding A adds clicked tanks to the selection.
      if (tanks) tanks->setControlMode(true);
      break;
    case PlayerAction::ControlOff:
      if (tanks) tanks->setControlMode(false);
      break;
    case PlayerAction::BoxSelect:
      if (tanks) tanks->selectInBox(ScreenBox{action.origin, {action.corners[0], action.corners[1], action.corners[2], action.corners[3]}});
      break;
    case PlayerAction::SelectSide:
      if (tanks)
        tanks->selectSide(action.origin, action.direction,
                          ScreenBox{action.origin, {action.corners[0], action.corners[1], action.corners[2], action.corners[3]}});
      break;
    case PlayerAction::KeepGroup:
      if (tanks) tanks->keepGroup(action.group);
      break;
    case PlayerAction::RecallGroup:
      if (tanks) tanks->recallGroup(action.group);
      break;
    case PlayerAction::Help: toggleHelp(session); break;
    case PlayerAction::Pause: togglePause(session); break;
    case PlayerAction::SkipIntro: skipIntro(session, view); break;
    case PlayerAction::NewWar: startNewWar(session, view, action.seed); break;
  }
  if (session.demo.mode == DemoSession::Record) session.demo.writer.action(action);
}

uint64_t recordedDigest(const Session& session) {
  return session.ticks > session.demo.firstTick ? session.demo.lastTickDigest : gameDigest(session);
}

uint64_t gameDigest(const Session& session) {
  Digest d;
  d.add(session.battle ? session.battle->digest() : (uint64_t)0);
  // Ticks counted from the demo's first: a war recorded from a new war
  // on plays back from a game that starts there.
  d.add(session.ticks - session.demo.firstTick);
  d.add(session.introTicks);
  d.add(session.paused);
  d.add(session.gameOver);
  return d.value;
}
