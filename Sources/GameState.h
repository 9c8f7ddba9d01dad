#pragma once

#include <Tesk/Math.h>
#include <Tesk/VertexStructure.h>

class Font;
class MeshObject;
class ParticleRenderer;
class Projectiles;
class TankSystem;
class TextRenderer;
struct HeightField;
namespace Tesk {
class Program;
class Sound;
class Texture;
}  // namespace Tesk

// Everything the game keeps for the whole process, in one place: the camera
// and the input that steers it, the clock, the objects the start-up creates,
// and the overlay's end-screen figures. Tests start from a fresh one with
// resetGame().
struct GameState {
  // Camera.
  Tesk::vec3 cameraPosition = Tesk::vec3(0, 0.5f, 0);  // y is recomputed every frame from zoom
  Tesk::vec3 cameraTarget = Tesk::vec3(0, 0, 0);
  float zoom = 0.5f;  // 0 = low and oblique, 1 = high and straight down
  // The matrices of the last frame, as uploaded.
  Tesk::mat4 projection = Tesk::mat4::zero();
  Tesk::mat4 view = Tesk::mat4::zero();

  // Input: the last pointer position in the window and the arrow keys held.
  int mouseX = 512, mouseY = 384;
  bool leftKey = false, upKey = false, rightKey = false, downKey = false;
  bool screenshotWanted = false;  // F12: the next frame is saved before it is shown

  // Clock.
  double startTime = 0;  // System::time when the run began, shifted by an intro skip and by pauses
  double lastTime = 0;   // the elapsed time of the previous frame
  bool paused = false;
  double pausedAt = 0;  // System::time when the pause began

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
  ParticleRenderer* particleRenderer = nullptr;
  Projectiles* projectiles = nullptr;
  HeightField* heightField = nullptr;
  Font* font14 = nullptr;
  Font* font24 = nullptr;
  Font* font34 = nullptr;
  Font* font44 = nullptr;
  TextRenderer* textRenderer = nullptr;
  TankSystem* tankSystem = nullptr;
  Tesk::Sound* music = nullptr;

  // The end screen: set once more than four tanks have deserted, never
  // cleared; its figures are frozen on its first frame.
  bool gameOver = false;
  double warDuration = 0;
  int killed = 0;
};

extern GameState game;

// Puts every field back to its initial value. The objects are not freed:
// they belong to whoever made them (the start-up keeps them for the run).
void resetGame();

const double INTRO_SECONDS = 8.0;
