#include "Game/PlayerInput.h"

#include <Tesk/Audio/Mixer.h>
#include <Tesk/Input.h>
#include <Tesk/System.h>

#include <cstdlib>
#include <string>

#include "Battle/Battle.h"
#include "Game/GameState.h"
#include "Game/Options.h"
#include "Session/Seeds.h"
#include "Session/WarRecording.h"

using namespace Tesk;

namespace {

const int WINDOW = 0;

// The player's own input: acted on unless a demo plays, whose recorded
// actions stand in for it.
void act(Game& game, PlayerAction::Kind kind) {
  if (playingDemo(game.session.demo)) return;
  applyAction(game.session, game.view, PlayerAction{kind, vec3(), vec3()});
}
void actAlongPointer(Game& game, PlayerAction::Kind kind) {
  if (playingDemo(game.session.demo)) return;
  applyAction(game.session, game.view, PlayerAction{kind, game.view.eye, pointerDirection(game)});
}

// A left drag released at (x, y): the tanks in its box.
void selectDraggedBox(Game& game, int x, int y) {
  if (playingDemo(game.session.demo)) return;
  PlayerAction action{PlayerAction::BoxSelect, game.view.eye, vec3()};
  boxCorners(game.view, (float)game.input.pressX, (float)game.input.pressY, (float)x, (float)y, action.corners);
  applyAction(game.session, game.view, action);
}

// A double click: the clicked tank's side, as far as the window shows.
void selectSideInView(Game& game) {
  if (playingDemo(game.session.demo)) return;
  PlayerAction action{PlayerAction::SelectSide, game.view.eye, pointerDirection(game)};
  boxCorners(game.view, 0, 0, (float)game.view.viewWidth, (float)game.view.viewHeight, action.corners);
  applyAction(game.session, game.view, action);
}

// Ctrl and a number keep the selection as that group; the number alone
// selects it again. The notice says how many tanks it holds.
void groupKey(Game& game, int group) {
  if (playingDemo(game.session.demo) || game.session.battle == nullptr) return;
  const bool keep = game.input.controlHeld;
  PlayerAction action{keep ? PlayerAction::KeepGroup : PlayerAction::RecallGroup, vec3(), vec3()};
  action.group = group;
  applyAction(game.session, game.view, action);
  const int count = (int)game.session.battle->tankSystem.groups[group].size();
  const std::string name = "Group " + std::to_string(group);
  const std::string tanks = std::to_string(count) + (count == 1 ? " tank" : " tanks");
  if (keep)
    showNotice(game.notices, count == 0 ? name + " emptied" : name + " kept: " + tanks);
  else
    showNotice(game.notices, count == 0 ? name + " is empty (Ctrl+" + std::to_string(group) + " keeps one)"
                                        : name + ": " + tanks);
}

// M: the sound off or on, kept for the next start. With --mute there is
// no sound to turn on, and the setting is left as it was.
void toggleSound(Game& game) {
  if (game.options.mute) {
    showNotice(game.notices, "No sound: the game was started with --mute");
    return;
  }
  Mixer::setMuted(!Mixer::isMuted());
  game.settings.file.sound = !Mixer::isMuted();
  showNotice(game.notices, game.settings.file.sound ? "Sound on" : "Sound off");
  saveSettings(game.settings, game.notices, game.writes);
}

// - and +: the music and the effects one step quieter or louder together.
void stepVolume(Game& game, int direction) {
  Settings& s = game.settings.file;
  s.musicVolume = steppedVolume(s.musicVolume, direction);
  s.effectsVolume = steppedVolume(s.effectsVolume, direction);
  applySound(game.settings, game.assets);
  showNotice(game.notices, volumeNotice(s, !game.options.mute && s.sound));
  saveSettings(game.settings, game.notices, game.writes);
}

}  // namespace

void keyDown(Game& game, int key, int character) {
  Input& input = game.input;
  switch (key) {
    case KeyA:
      // A key between two clicks makes them no double click.
      input.lastClickTime = -1;
      act(game, PlayerAction::ControlOn);
      break;
    case KeyP: act(game, PlayerAction::Pause); break;
    case KeySpace:
      // Space and Enter skip the intro as a left click does.
      if (game.session.introTicks < INTRO_TICKS) act(game, PlayerAction::SkipIntro);
      break;
    case KeyReturn:
      if (game.session.introTicks < INTRO_TICKS) {
        act(game, PlayerAction::SkipIntro);
      } else if (game.session.gameOver && !playingDemo(game.session.demo)) {
        // A new war once the last one is over, from a seed of the clock.
        startNextWar(game.session, game.view, clockSeed(System::time()), game.writes);
      }
      break;
    case KeyHome:
      if (!playingDemo(game.session.demo)) centreCamera(game.view);
      break;
    case KeyM: toggleSound(game); break;
    case KeyMinus: stepVolume(game, -1); break;
    case KeyPlus:
    case KeyEqual: stepVolume(game, +1); break;
    case KeyF1:
      // A replay's help and pauses are the demo's: the player's F1 shows the
      // keys over it without stopping it.
      if (playingDemo(game.session.demo))
        input.replayHelpShown = !input.replayHelpShown;
      else
        act(game, PlayerAction::Help);
      break;
    case KeyControl: input.controlHeld = true; break;
    case Key1:
    case Key2:
    case Key3:
    case Key4:
    case Key5:
    case Key6:
    case Key7:
    case Key8:
    case Key9: groupKey(game, key - Key0); break;
    case KeyF11:
      System::setFullscreen(WINDOW, !System::isFullscreen(WINDOW));
      game.settings.file.fullscreen = System::isFullscreen(WINDOW);
      saveSettings(game.settings, game.notices, game.writes);
      break;
    case KeyF12: input.screenshotWanted = true; break;
    case KeyLeft: input.leftKey = true; break;
    case KeyUp: input.upKey = true; break;
    case KeyRight: input.rightKey = true; break;
    case KeyDown: input.downKey = true; break;
    default: break;
  }
}

void keyUp(Game& game, int key, int character) {
  Input& input = game.input;
  switch (key) {
    case KeyA:
      input.lastClickTime = -1;
      act(game, PlayerAction::ControlOff);
      break;
    case KeyControl: input.controlHeld = false; break;
    case KeyLeft: input.leftKey = false; break;
    case KeyUp: input.upKey = false; break;
    case KeyRight: input.rightKey = false; break;
    case KeyDown: input.downKey = false; break;
    default: break;
  }
}

vec3 pointerDirection(const Game& game) {
  const vec3 point = unproject(game.view, (float)game.input.mouseX, (float)game.input.mouseY);
  return normalize(point - game.view.eye);
}

void mouseMove(Game& game, int x, int y) {
  Input& input = game.input;
  input.mouseX = x;
  input.mouseY = y;
  if (input.leftHeld && !input.dragging &&
      (std::abs(x - input.pressX) >= DRAG_PIXELS || std::abs(y - input.pressY) >= DRAG_PIXELS))
    input.dragging = true;
  actAlongPointer(game, PlayerAction::Hover);
}

void mousePress(Game& game, int button, int x, int y) {
  // A click acts where it happens, also when no motion event has told the
  // game where the pointer is (right after the window appears, or after the
  // pointer was moved only once).
  game.input.mouseX = x;
  game.input.mouseY = y;
  if (button == 0) {
    Input& input = game.input;
    const bool intro = game.session.introTicks < INTRO_TICKS;
    if (intro) act(game, PlayerAction::SkipIntro);
    // The click selects as it always does; a drag from here, released, then
    // selects its box, and a second click soon after on the same spot the
    // clicked tank's side.
    actAlongPointer(game, PlayerAction::Select);
    input.leftHeld = true;
    input.dragging = false;
    input.pressX = x;
    input.pressY = y;
    const double now = System::monotonicTime();
    if (!intro && input.lastClickTime >= 0 && now - input.lastClickTime <= DOUBLE_CLICK_SECONDS &&
        std::abs(x - input.lastClickX) <= DOUBLE_CLICK_PIXELS && std::abs(y - input.lastClickY) <= DOUBLE_CLICK_PIXELS) {
      selectSideInView(game);
      input.lastClickTime = -1;
    } else {
      input.lastClickTime = now;
      input.lastClickX = x;
      input.lastClickY = y;
    }
  } else if (button == 1) {
    actAlongPointer(game, PlayerAction::Command);
  }
}

void mouseRelease(Game& game, int button, int x, int y) {
  Input& input = game.input;
  if (button != 0 || !input.leftHeld) return;
  input.mouseX = x;
  input.mouseY = y;
  if (input.dragging) {
    selectDraggedBox(game, x, y);
    // A drag is no first click of a double click.
    input.lastClickTime = -1;
  }
  input.leftHeld = false;
  input.dragging = false;
}

void mouseScroll(Game& game, int delta) {
  if (playingDemo(game.session.demo)) return;
  scrollCamera(game.view, delta);
}

void keyDown(void* game, int key, int character) { keyDown(*static_cast<Game*>(game), key, character); }
void keyUp(void* game, int key, int character) { keyUp(*static_cast<Game*>(game), key, character); }
void mouseMove(void* game, int window, int x, int y, int dx, int dy) { mouseMove(*static_cast<Game*>(game), x, y); }
void mousePress(void* game, int window, int button, int x, int y) {
  mousePress(*static_cast<Game*>(game), button, x, y);
}
void mouseRelease(void* game, int window, int button, int x, int y) {
  mouseRelease(*static_cast<Game*>(game), button, x, y);
}
void mouseScroll(void* game, int window, int delta) { mouseScroll(*static_cast<Game*>(game), delta); }
