#include "Game/PlayerInput.h"

#include <Tesk/Audio/Mixer.h>
#include <Tesk/Input.h>
#include <Tesk/System.h>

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
    case KeyA: act(game, PlayerAction::ControlOn); break;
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
    case KeyF1: input.helpShown = !input.helpShown; break;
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
    case KeyA: act(game, PlayerAction::ControlOff); break;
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
  game.input.mouseX = x;
  game.input.mouseY = y;
  actAlongPointer(game, PlayerAction::Hover);
}

void mousePress(Game& game, int button, int x, int y) {
  // A click acts where it happens, also when no motion event has told the
  // game where the pointer is (right after the window appears, or after the
  // pointer was moved only once).
  game.input.mouseX = x;
  game.input.mouseY = y;
  if (button == 0) {
    if (game.session.introTicks < INTRO_TICKS) act(game, PlayerAction::SkipIntro);
    actAlongPointer(game, PlayerAction::Select);
  } else if (button == 1) {
    actAlongPointer(game, PlayerAction::Command);
  }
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
void mouseScroll(void* game, int window, int delta) { mouseScroll(*static_cast<Game*>(game), delta); }
