#include "Game/StartUp.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <Tesk/Audio/Mixer.h>
#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/SoundOutput.h>
#include <Tesk/Audio/SoundStream.h>
#include <Tesk/Display.h>
#include <Tesk/Graphics.h>
#include <Tesk/IO/FileReader.h>
#include <Tesk/Log.h>
#include <Tesk/Random.h>
#include <Tesk/System.h>
#include <Tesk/Texture.h>

#include "Battle/Battle.h"
#include "Draw/BattleRenderer.h"
#include "Draw/GameMeshes.h"
#include "Draw/MeshObject.h"
#include "Draw/TerrainRenderer.h"
#include "Game/GameState.h"
#include "Game/Options.h"
#include "Game/WindowIcons.h"
#include "Session/Seeds.h"

using namespace Tesk;

namespace {
const int WINDOW = 0;
const double NO_DEVICE_NOTICE_SECONDS = 5.0;
}  // namespace

// What the intro's first frame does not show -- the tanks' and shells'
// meshes and the battle's renderer -- is made after that frame has been
// presented, so that the window shows the game sooner. The battle needs them
// drawn only when the intro ends. Its sounds are read here too, before any
// war's first shot.
void startUpBattle(Game& game) {
  Assets& assets = game.assets;
  if (assets.battleRenderer) return;
  assets.projectileMesh = makeMesh(PROJECTILE_MESH, assets.structures);
  assets.particleTexture = new Texture("Data/Textures/particle.png", false);
  assets.tankTopMesh = makeMesh(TANK_TOP_MESH, assets.structures);
  assets.tankBottomMesh = makeMesh(TANK_BOTTOM_MESH, assets.structures);
  assets.flagMesh = makeMesh(FLAG_MESH, assets.structures);
  assets.battleRenderer = new BattleRenderer(assets.structures, assets.tankBottomMesh, assets.tankTopMesh,
                                             assets.flagMesh, assets.projectileMesh, assets.particleTexture);
  assets.battleRenderer->depthTestedLocation = assets.scene.depthTestedLocation;
  loadBattleSounds(assets);
}

void startUp(Game& game) {
  startUpIntro(game);
  startUpBattle(game);
}

void createLevel(Level& level, VertexStructure** structures, int texUnit, int seed, MeshObject** stones, HeightField** heightField) {
  *stones = makeMesh(STONE_MESH, structures);
  Graphics::setRenderState(DepthTest, true);
  Graphics::setRenderState(DepthTestCompare, ZCompareLess);
  Graphics::setTextureAddressing(texUnit, U, Repeat);
  Graphics::setTextureAddressing(texUnit, V, Repeat);
  // From the seed's first number, whatever was drawn before: a new war with
  // this seed draws the same stones and battle.
  Random::restart(seed);
  initLevel(level, structures, *stones, STONE_COUNT, heightField, TERRAIN_SIZE);
}

void startUpIntro(Game& game) {
  Assets& assets = game.assets;
  const GameOptions& options = game.options;
  DemoSession& demo = game.session.demo;
  // The seed is chosen first, so that a bad BRASTEL_SEED ends the program
  // before any window or sound thread exists; it is applied in its place. A
  // demo played back brings its own.
  const int* given = options.seedGiven ? &options.seed : nullptr;
  const int seed = playingDemo(demo) ? demo.demo.seed : chooseSeed(System::time(), given);
  if (playingDemo(demo)) log(Info, "Random seed %d", seed);
  game.session.warSeed = game.session.levelSeed = seed;
  if (demo.mode == DemoSession::Record && !demo.writer.open(demo.path.c_str(), gameVersion(), seed)) {
    // A war the game records of itself is played on unrecorded.
    if (demo.warDemos) {
      log(Warning, "This war is not recorded: %s.", demo.writer.error.c_str());
    } else {
      std::fprintf(stderr, "Cannot record the demo %s.\n", demo.writer.error.c_str());
      std::exit(1);
    }
  }
  // The terrain's maps are decoded and its grids built meanwhile; initLevel
  // takes them in its place.
  prepareLevel(TERRAIN_SIZE);
  // The sound server's connection is made meanwhile too; SoundOutput::start
  // takes it (or reports why there is none) in its place.
  // Without a sound device the game plays on silently and keeps trying it.
  SoundOutput::setUpFailure = SoundOutput::SetUpFailure::PlayOn;
  if (!options.mute) SoundOutput::prepare();

  System::setName("Brastel!");
  initDisplays();
  WindowOptions window;
  window.title = "Brastel!";
  window.width = options.width;
  window.height = options.height;
  // Made smaller than this by hand, the overlay's text could not be read.
  window.minWidth = SMALLEST_WINDOW_WIDTH;
  window.minHeight = SMALLEST_WINDOW_HEIGHT;
  window.x = 100;
  window.y = 0;
  window.targetDisplay = -1;
  window.mode = 0;
  window.depthBufferBits = 16;
  window.stencilBufferBits = 8;
  window.fullscreen = options.fullscreen;
  window.className = "Brastel";  // the desktop entry's StartupWMClass
  window.instanceName = "brastel";
  WindowIcons icons;
  loadWindowIcons(&icons);
  window.icons = icons.icons;
  window.iconCount = icons.count;
  System::createWindow(window);
  // One frame per vertical blank where the driver offers it; BRASTEL_VSYNC=0
  // (for measuring) and a time demo draw as fast as they can.
  const char* vsync = std::getenv("BRASTEL_VSYNC");
  const bool noVsync = (vsync != nullptr && std::strcmp(vsync, "0") == 0) || demo.mode == DemoSession::TimeDemo;
  System::setSwapInterval(WINDOW, noVsync ? 0 : 1);
  // Antialiasing as the settings or the command line ask, auto choosing by
  // the renderer: a software one pays for every sample on the CPU.
  const char* renderer = Graphics::rendererName();
  const Antialiasing mode = options.antialiasing < 0 ? AntialiasingAuto : (Antialiasing)options.antialiasing;
  assets.multisampled = multisampling(mode, renderer);
  log(Info, "Antialiasing %s (%s, renderer %s)", assets.multisampled ? "on" : "off", antialiasingWord(mode), renderer);

  // Muted, the mixer still takes the sounds, but nothing plays them.
  Mixer::init();
  if (!options.mute) {
    SoundOutput::start();
    assets.soundOn = true;
    // The output has said so in the log; the screen says it once too, a
    // while longer than other notices, since it comes with the window.
    if (!SoundOutput::deviceOpen())
      showNotice(game.notices, "No sound device: playing silently, trying it every 2 s", NO_DEVICE_NOTICE_SECONDS);
  }

  // The programs linked in an earlier run are loaded as linked.
  keepProgramsIn(game.programs, game.folders.cache + "/programs");
  FileReader vertexReader("shader.vert");
  FileReader fragmentReader("shader.frag");
  addSceneLayouts(assets.meshStructure, assets.instanceStructure);
  assets.scene = createSceneProgram(vertexReader, fragmentReader, assets.structures);

  game.view.cameraPosition = vec3(0, 0.5f, 0);
  game.view.zoom = 0.5f;

  createLevel(assets.level, assets.structures, assets.scene.texUnit, seed, &assets.stones, &assets.heightField);
  newBattle(game.session, assets.heightField);
  // The battle's shots and explosions are heard with the run's sounds.
  game.session.playBattleSound = playBattleSound;
  game.session.battleSoundUser = &assets;
  // Where a right-click order goes is marked on screen for a moment.
  game.session.showOrder = markOrderEvent;
  game.session.showOrderUser = &game.notices;
  // Each desertion is said at the top of the window.
  game.session.announce = sayDesertion;
  game.session.announceUser = &game.notices;

  loadText(assets);

  // The music plays for the whole war: at its end it starts again. The war
  // theme (a minute, 11 MiB of samples) is read from the disk as it plays.
  char problem[Sound::PROBLEM_SIZE];
  assets.music = SoundStream::openWav("Data/Sounds/WarTheme.wav", true, problem);
  if (assets.music == nullptr) error("%s", problem);
  applySound(game.settings, assets);
  Mixer::play(assets.music);

  vertexReader.close();
  fragmentReader.close();
  // The intro starts from the ground.
  game.view.zoom = game.view.previousZoom = introZoom(0);
}
