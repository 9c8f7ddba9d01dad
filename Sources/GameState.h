#pragma once

#include <cstdint>

#include <Tesk/Math.h>
#include <Tesk/VertexStructure.h>

class Font;
class MeshObject;
class TextRenderer;
struct Battle;
struct BattleRenderer;
struct HeightField;
namespace Tesk {
class Program;
class Sound;
class SoundStream;
class Texture;
}  // namespace Tesk

// Everything the game keeps for the whole process, in one place: the camera
// and the input that steers it, the clock, the battle, the objects the
// start-up creates, and the overlay's end-screen figures. Tests start from a
// fresh one with resetGame().
struct GameState {
  // Camera.
  Tesk::vec3 cameraPosition = Tesk::vec3(0, 0.5f, 0);  // y is recomputed every frame from zoom
  Tesk::vec3 cameraTarget = Tesk::vec3(0, 0, 0);
  float zoom = 0.5f;  // 0 = low and oblique, 1 = high and straight down
  // The camera at the previous tick: frames between two ticks draw it blended.
  Tesk::vec3 previousCameraPosition = Tesk::vec3(0, 0.5f, 0);
  float previousZoom = 0.5f;
  // The eye of the last frame drawn, and its matrices, as uploaded: a
  // pointer's ray starts at this eye.
  Tesk::vec3 eye = Tesk::vec3(0, 0.5f, 0);
  Tesk::mat4 projection = Tesk::mat4::zero();
  Tesk::mat4 view = Tesk::mat4::zero();

  // The size of the window the last frame was drawn for: the picture keeps
  // its proportions and the overlay its layout at any size.
  int viewWidth = 1024, viewHeight = 768;

  // Input: the last pointer position in the window and the arrow keys held.
  int mouseX = 512, mouseY = 384;
  bool leftKey = false, upKey = false, rightKey = false, downKey = false;
  bool screenshotWanted = false;  // F12: the next frame is saved before it is shown
  bool helpShown = false;         // F1: the keys over the game

  // Clock: everything advances in ticks of TICK_SECONDS, fed by the frames'
  // durations on a monotonic clock.
  int64_t clockNanoseconds = 0;  // time fed to the clock so far
  int64_t ticks = 0;             // ticks taken: the intro's, the pauses' and the battle's
  int introTicks = 0;            // ticks of the intro taken; INTRO_TICKS once it is over
  double lastFrameTime = -1;     // the monotonic time of the previous frame; -1 before the first
  bool paused = false;

  // The objects the start-up creates and keeps for the whole run.
  Tesk::Program* program = nullptr;
  int texUnit = 0;
  int pLocation = -1, vLocation = -1, lightPosLocation = -1;
  // The game's two vertex layouts, passed everywhere as one array of two:
  // mesh vertices ("pos", "tex", "nor") and instance records ("M", "N", "tint").
  Tesk::VertexStructure* structures[2] = {nullptr, nullptr};
  MeshObject* stones = nullptr;
  MeshObject* projectileMesh = nullptr;
  MeshObject* tankTopMesh = nullptr;
  MeshObject* tankBottomMesh = nullptr;
  MeshObject* flagMesh = nullptr;
  Tesk::Texture* particleTexture = nullptr;
  HeightField* heightField = nullptr;
  // The battle's rules and state, and its drawing.
  Battle* battle = nullptr;
  BattleRenderer* battleRenderer = nullptr;
  Font* font14 = nullptr;
  Font* font24 = nullptr;
  Font* font34 = nullptr;
  Font* font44 = nullptr;
  TextRenderer* textRenderer = nullptr;
  Tesk::SoundStream* music = nullptr;
  bool soundOn = false;  // the sound output runs
  // The battle's sounds, loaded when first heard.
  Tesk::Sound* shotSound = nullptr;
  Tesk::Sound* explosionSound = nullptr;

  // The end screen: set once more than four tanks have deserted, never
  // cleared; the war's duration is taken at that tick, the toll once it is
  // not 0.
  bool gameOver = false;
  double warDuration = 0;
  int killed = 0;
};

extern GameState game;

// Puts every field back to its initial value. The objects are not freed:
// they belong to whoever made them (the start-up keeps them for the run).
void resetGame();

const double INTRO_SECONDS = 8.0;
const int INTRO_TICKS = 480;  // the intro's eight seconds in ticks
