#include "Game/Assets.h"

#include <Tesk/RenderTarget.h>

#include <Tesk/Audio/Mixer.h>
#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/SoundStream.h>
#include <Tesk/Program.h>
#include <Tesk/Shader.h>
#include <Tesk/Texture.h>

#include "Battle/BattleEvents.h"
#include "Draw/BattleRenderer.h"
#include "Draw/Font.h"
#include "Draw/MeshObject.h"
#include "Draw/TerrainRenderer.h"
#include "Draw/TextRenderer.h"

using namespace Tesk;

Assets::~Assets() {
  // The mixer lets go of the sounds before they go.
  if (music) Mixer::stop(music);
  // Shots and explosions overlap: every channel playing them is freed.
  if (shotSound) Mixer::stopAll(shotSound);
  if (explosionSound) Mixer::stopAll(explosionSound);
  if (desertionSound) Mixer::stopAll(desertionSound);
  delete sceneTarget;
  delete groundPicture;
  delete music;
  delete shotSound;
  delete explosionSound;
  delete desertionSound;
  delete textRenderer;
  delete battleRenderer;
  delete flagMesh;
  delete tankBottomMesh;
  delete tankTopMesh;
  delete particleTexture;
  delete projectileMesh;
  // The level holds the ground and draws the stones: it goes with them.
  if (stones) releaseLevel(level);
  delete stones;
  delete scene.program;
  delete scene.vertexShader;
  delete scene.fragmentShader;
}

namespace {
const float BATTLE_SOUND_VOLUME = 0.3f;
}  // namespace

void loadBattleSounds(Assets& assets) {
  if (!assets.soundOn) return;
  if (assets.shotSound == nullptr) assets.shotSound = new Sound("Data/Sounds/Shot.wav");
  if (assets.explosionSound == nullptr) assets.explosionSound = new Sound("Data/Sounds/Explosion.wav");
  if (assets.desertionSound == nullptr) assets.desertionSound = new Sound("Data/Sounds/Desertion.wav");
}

void playBattleSound(const BattleEvent& event, void* user) {
  Assets& assets = *static_cast<Assets*>(user);
  if (!assets.soundOn) return;
  loadBattleSounds(assets);
  if (event.kind == BattleEvent::Deserted) {
    // At its own pitch: the call is the same for every deserter.
    // Tonal and sustained, it is heard over the shots at the same volume.
    assets.desertionSound->setVolume(BATTLE_SOUND_VOLUME * assets.effectsGain);
    Mixer::play(assets.desertionSound, 1.0f);
    return;
  }
  Sound* sound = event.kind == BattleEvent::ShotFired ? assets.shotSound : assets.explosionSound;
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
