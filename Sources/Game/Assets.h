#pragma once

#include <Tesk/VertexStructure.h>

#include "Draw/SceneProgram.h"
#include "Draw/TerrainRenderer.h"

struct BattleEvent;
class Font;
class MeshObject;
class TextRenderer;
struct BattleRenderer;
struct HeightField;
namespace Tesk {
class RenderTarget;
class Sound;
class SoundStream;
class Texture;
}  // namespace Tesk

// What the start-up loads for the whole run: the scene's program, the meshes
// and textures, the ground, the battle's drawing, the text and the sounds.
// Its end frees what it made (with the window's GL context still current);
// the game itself keeps it until the process ends.
struct Assets {
  // The scene's program with its texture unit and constants' locations.
  SceneProgram scene;
  // The game's two vertex layouts, passed everywhere as one array of two:
  // mesh vertices ("pos", "tex", "nor") and instance records ("M", "N", "tint").
  Tesk::VertexStructure meshStructure, instanceStructure;
  Tesk::VertexStructure* structures[2] = {&meshStructure, &instanceStructure};
  // The terrain's GL objects and its stones, drawn.
  Level level;
  MeshObject* stones = nullptr;
  MeshObject* projectileMesh = nullptr;
  MeshObject* tankTopMesh = nullptr;
  MeshObject* tankBottomMesh = nullptr;
  MeshObject* flagMesh = nullptr;
  Tesk::Texture* particleTexture = nullptr;
  // The ground the battles stand on, made with the terrain.
  HeightField* heightField = nullptr;
  // The battle's drawing: made after the intro's first frame.
  BattleRenderer* battleRenderer = nullptr;
  // The four fonts belong to Font::load's cache, which keeps them for the
  // process; the text renderer is the run's.
  Font* font14 = nullptr;
  Font* font24 = nullptr;
  Font* font34 = nullptr;
  Font* font44 = nullptr;
  TextRenderer* textRenderer = nullptr;
  Tesk::SoundStream* music = nullptr;
  bool soundOn = false;  // the sound output runs
  float effectsGain = 1.0f;  // the effects' volume setting, as a gain
  // The battle's sounds, loaded before the first war (loadBattleSounds).
  Tesk::Sound* shotSound = nullptr;
  Tesk::Sound* explosionSound = nullptr;
  Tesk::Sound* desertionSound = nullptr;  // a tank deserted
  // Antialiasing: the scene is drawn into a multisampled target of the
  // window's size (made anew when the size changes) and resolved into the
  // window before the overlay is drawn over it, sharp.
  bool multisampled = false;
  Tesk::RenderTarget* sceneTarget = nullptr;
  // The ground kept while the camera stands still. On a software renderer
  // nearly all of a frame is the ground's pixels, and most frames of a war
  // look at the same ground as the last: the ground (its sky, desert and
  // stones) drawn once in the window is copied, colour and depth, into
  // `groundPicture`; every frame after copies its colour back into the
  // window and draws the battle over it, tested against its depth. A frame
  // whose camera, window or ground differs from the last one's draws its
  // ground. Off with antialiasing (the multisampled target is the scene's)
  // or when `keepStillGround` is false.
  bool keepStillGround = true;
  Tesk::RenderTarget* groundPicture = nullptr;
  // What the last frame's ground was drawn for, and whether groundPicture
  // holds it.
  struct GroundKey {
    Tesk::mat4 projection = Tesk::mat4::zero();
    Tesk::mat4 view = Tesk::mat4::zero();
    int width = 0, height = 0, revision = -1;
  } lastGround;
  bool groundKept = false;
  // How this frame draws: over the kept picture (`groundRestored`), or
  // drawing its ground to keep it (`keepingGround`), or neither.
  bool keepingGround = false, groundRestored = false;

  Assets() = default;
  ~Assets();
  Assets(const Assets&) = delete;
  Assets& operator=(const Assets&) = delete;
};

// Reads the battle's shot, explosion and desertion sounds when the sound output runs and
// they are not read yet, so that no war reads them from the disk when its
// first shot is heard.
void loadBattleSounds(Assets& assets);

// Plays one of the battle's shots or explosions at the pitch the battle drew,
// or a desertion's call at its own, at volume 0.3, when the sound output runs (`assets`: the run's Assets);
// a sound not yet loaded is loaded first. The session hands it the events.
void playBattleSound(const BattleEvent& event, void* assets);

// Loads the four fonts into the assets and makes the text renderer for the
// 1024 x 768 screen with the size-44 font selected.
void loadText(Assets& assets);
