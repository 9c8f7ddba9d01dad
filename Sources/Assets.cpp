/*
 * Loads the battle's sounds and the text fonts into an Assets object, and frees what that object
 * holds. Sounds are made lazily: the first shot or explosion loads its file, and later ones replay
 * the stored Sound until the destructor stops and deletes it.
 */
#include "Assets.h"

#include <Tesk/Audio/Mixer.h>
#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/SoundStream.h>
#include <Tesk/Program.h>
#include <Tesk/Shader.h>
#include <Tesk/Texture.h>

#include "Battle/BattleEvents.h"
#include "BattleRenderer.h"
#include "Font.h"
#include "Level.h"
#include "MeshObject.h"
#include "TextRenderer.h"

using namespace Tesk;

Assets::~Assets() {
  // The mixer lets go of the sounds before they go.
  if (music) Mixer::stop(music);
  if (shotSound) Mixer::stop(shotSound);
  if (explosionSound) Mixer::stop(explosionSound);
  // Deleting null does nothing, so a sound that no event ever asked for needs no test here.
  delete music;
  delete shotSound;
  delete explosionSound;
  delete textRenderer;
  delete battleRenderer;
  delete flagMesh;
  delete tankBottomMesh;
  delete tankTopMesh;
  delete particleTexture;
  delete projectileMesh;
  // The level holds the ground and draws the stones: it goes with them.
  if (stones) releaseLevel();
  delete stones;
  delete scene.program;
  delete scene.vertexShader;
  delete scene.fragmentShader;
}

namespace {
const float BATTLE_SOUND_VOLUME = 0.3f;
}  // namespace

// user must point to an Assets. Any kind other than ShotFired plays the explosion, so the caller
// has to pick out the events that sound.
void playBattleSound(const BattleEvent& event, void* user) {
  Assets& assets = *static_cast<Assets*>(user);
  if (!assets.soundOn) return;
  const bool shot = event.kind == BattleEvent::ShotFired;
  // A reference to the pointer, so that the Sound made below is kept in assets.
  Sound*& sound = shot ? assets.shotSound : assets.explosionSound;
  if (sound == nullptr) sound = new Sound(shot ? "Data/Sounds/Shot.wav" : "Data/Sounds/Explosion.wav");
  // Set at every event, so a changed effectsGain counts from the next one: a gain of 0.5 gives
  // 0.15.
  sound->setVolume(BATTLE_SOUND_VOLUME * assets.effectsGain);
  Mixer::play(sound, event.pitch);
}

void loadText(Assets& assets) {
  FontStyle plain;
  assets.font14 = Font::load("Data/Fonts/arial", plain, 14);
  assets.font24 = Font::load("Data/Fonts/arial", plain, 24);
  assets.font34 = Font::load("Data/Fonts/arial", plain, 34);
  assets.font44 = Font::load("Data/Fonts/arial", plain, 44);
  assets.textRenderer = new TextRenderer();
  assets.textRenderer->setProjection(1024, 768);
  assets.textRenderer->setFont(assets.font44);
}
