// Renders the pictures in docs/ for people to look at, with the game's code,
// shaders and generated assets from the run folder:
//   text.png    the fonts in all four sizes with drop shadows, as the HUD and
//               the intro draw them, over the sand of the battlefield;
//   meshes.png  the generated meshes on the terrain: a blue and a red tank
//               (hull, turret and flag at the game's scales 10, 8 and 2), a
//               shell in flight between them and stones.
//
// To regenerate them after a build, from the source folder:
//   source scripts/services.sh && start_services
//   build/Tools/DocsRenderer/DocsRenderer docs
// The first argument is the output folder; a second one names the run folder
// (default: build/run, found from this program's path).
#include <Tesk/Display.h>
#include <Tesk/Graphics.h>
#include <Tesk/IO/FileReader.h>
#include <Tesk/Log.h>
#include <Tesk/Program.h>
#include <Tesk/Random.h>
#include <Tesk/Shader.h>
#include <Tesk/System.h>
#include <Tesk/Texture.h>
#include <Tesk/VertexBuffer.h>
#include <Tesk/VertexStructure.h>
#include <epoxy/gl.h>
#include <unistd.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Battle/HeightField.h"
#include "Draw/BattleRenderer.h"
#include "Draw/Font.h"
#include "Draw/GameMeshes.h"
#include "Draw/MeshObject.h"
#include "Draw/SceneProgram.h"
#include "Draw/TerrainRenderer.h"
#include "Draw/TextRenderer.h"
#include "World/InstanceData.h"

using namespace Tesk;

namespace {

const int WIDTH = 1024;
const int HEIGHT = 768;
const float PI = 3.14159265f;

struct Scene {
  VertexStructure meshStructure;
  VertexStructure instanceStructure;
  VertexStructure* structures[2] = {&meshStructure, &instanceStructure};
  Program* program = nullptr;
  int unit = 0, pLocation = -1, vLocation = -1, lightLocation = -1;
  HeightField* heightField = nullptr;
  Level level;  // the battlefield the pictures stand on
  Font* fonts[4] = {};  // 14, 24, 34, 44
  TextRenderer* text = nullptr;
  MeshObject* stone = nullptr;  // the showcase stones (the level has its own)
  MeshObject* projectile = nullptr;
  MeshObject* tankTop = nullptr;
  MeshObject* tankBottom = nullptr;
  MeshObject* flag = nullptr;
};

Shader* loadShader(const char* file, ShaderType type) {
  FileReader reader(file);
  Shader* shader = new Shader(reader.readAll(), reader.size(), type);
  reader.close();
  return shader;
}

// The game's start-up, as far as these pictures need it, with a fixed seed
// so that the stones lie in the same places every time.
void build(Scene& s) {
  s.meshStructure.add("pos", Float3);
  s.meshStructure.add("tex", Float2);
  s.meshStructure.add("nor", Float3);
  s.instanceStructure.add("M", Float4x4);
  s.instanceStructure.add("N", Float4x4);
  s.instanceStructure.add("tint", Float4);
  s.program = new Program();
  s.program->setVertexShader(loadShader("shader.vert", VertexShader));
  s.program->setFragmentShader(loadShader("shader.frag", FragmentShader));
  s.program->link(s.structures, 2);
  s.unit = s.program->getTextureUnit("tex");
  s.pLocation = s.program->getConstantLocation("P");
  s.vLocation = s.program->getConstantLocation("V");
  s.lightLocation = s.program->getConstantLocation("lightPos");

  MeshObject* levelStones = makeMesh(STONE_MESH, s.structures);
  s.projectile = makeMesh(PROJECTILE_MESH, s.structures);
  Graphics::setRenderState(DepthTest, true);
  Graphics::setRenderState(DepthTestCompare, ZCompareLess);
  Graphics::setTextureAddressing(s.unit, U, Repeat);
  Graphics::setTextureAddressing(s.unit, V, Repeat);
  Random::init(4711);
  initLevel(s.level, s.structures, levelStones, STONE_COUNT, &s.heightField, TERRAIN_SIZE);

  const float sizes[4] = {14, 24, 34, 44};
  for (int i = 0; i < 4; ++i) s.fonts[i] = Font::load("Data/Fonts/arial", FontStyle(), sizes[i]);
  s.text = new TextRenderer();
  s.text->setProjection(WIDTH, HEIGHT);
  s.text->setFont(s.fonts[3]);

  s.tankTop = makeMesh(TANK_TOP_MESH, s.structures);
  s.tankBottom = makeMesh(TANK_BOTTOM_MESH, s.structures);
  s.flag = makeMesh(FLAG_MESH, s.structures);
  s.stone = makeMesh(STONE_MESH, s.structures, 8);
}

// Starts a frame of the scene with the given projection and view.
void beginScene(Scene& s, const mat4& P, const mat4& V) {
  SceneProgram scene;
  scene.program = s.program;
  scene.pLocation = s.pLocation;
  scene.vLocation = s.vLocation;
  scene.lightPosLocation = s.lightLocation;
  beginScene(scene, P, V);
}

// Writes the back buffer's rectangle (x, y from the top) as a PNG: through
// ImageMagick's convert where it is installed (its compression makes files a
// third of the size), else with stb_image_write.
bool savePng(const std::string& path, int x, int y, int width, int height) {
  glFinish();
  std::vector<uint8_t> rgba(size_t(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, HEIGHT - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // RGB rows from the top. The sand's fine grain makes a PNG large: colours
  // rounded to steps of 8 keep the look and save half of the bytes.
  std::vector<uint8_t> rgb(size_t(width) * height * 3);
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width * 3; ++column) {
      const int value = rgba[size_t(height - 1 - row) * width * 4 + size_t(column / 3 * 4 + column % 3)];
      const int rounded = (value + 4) / 8 * 8;
      rgb[size_t(row) * width * 3 + size_t(column)] = uint8_t(rounded > 255 ? 255 : rounded);
    }

  bool ok = false;
  const std::string command = "convert ppm:- -define png:compression-level=9 '" + path + "' 2>/dev/null";
  if (FILE* pipe = popen(command.c_str(), "w")) {
    std::fprintf(pipe, "P6\n%d %d\n255\n", width, height);
    ok = std::fwrite(rgb.data(), 1, rgb.size(), pipe) == rgb.size();
    ok = pclose(pipe) == 0 && ok;
  }
  if (!ok) {
    stbi_write_png_compression_level = 9;
    ok = stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
  }
  std::printf("%s %s\n", ok ? "Wrote" : "Could not write", path.c_str());
  return ok;
}

// The HUD's drawText: first a shadow offset by the font's size / 12, then white.
void drawText(Scene& s, Font* font, const char* line, float x, float y) {
  s.text->setFont(font);
  const float offset = float(int(font->size / 12));
  s.text->drawString(line, 0x000000AA, mat3::Identity(), x + offset, y + offset);
  s.text->drawString(line, 0xFFFFFFFF, mat3::Identity(), x, y);
}

void drawCentered(Scene& s, Font* font, const char* line, float y, float centerX) {
  drawText(s, font, line, centerX - font->stringWidth(line) / 2, y);
}

// The battlefield from above, the HUD in its corner and the intro's
// lines in the middle, with one line of the end screen's two other sizes.
void renderText(Scene& s, const std::string& out) {
  // Straight down from 45 units with the game's projection.
  const mat4 P = mat4::perspectiveProjection(PI / 2, float(WIDTH) / HEIGHT, 0.1f, 1000.0f);
  const vec3 eye(-30, s.heightField->heightAt(-30, 20) + 45, 20);
  const mat4 V = mat4::lookAt(eye, eye + vec3(0, -1, 0.001f), vec3(0, 0, 1));
  beginScene(s, P, V);
  renderLevel(s.level, s.unit);

  Font* font14 = s.fonts[0];
  Font* font24 = s.fonts[1];
  Font* font34 = s.fonts[2];
  Font* font44 = s.fonts[3];
  s.text->begin();
  drawText(s, font24, "Time: 42", 15, 15);
  drawText(s, font24, "Destroyed: 7", 15, 45);
  drawText(s, font24, "Deserted: 2 / 5", 15, 75);
  drawCentered(s, font44, "Brastel!", 164, 512);
  drawCentered(s, font24, "Make the war last forever. But be warned, experienced", 254, 512);
  drawCentered(s, font24, "soldiers might realize that the bloodshed is pointless.", 304, 512);
  drawCentered(s, font34, "The war lasted 42 seconds and killed 7...", 384, 512);
  drawCentered(s, font14, "Fonts of 14, 24, 34 and 44 pixels baked from DejaVu Sans by the asset generator", 454, 512);
  s.text->end();
  Graphics::end(0);
  savePng(out + "/text.png", 0, 0, WIDTH, 500);
}

// Hull, turret and flag records of one tank as the game builds them: the hull
// at the ground height + 2, leaned onto the ground.
void placeTank(Scene& s, float* top, float* bottom, float* flag, int k, float x, float z, float heading,
               float turretAngle, vec4 tint) {
  const mat4 lean = groundTilt(s.heightField->normalAt(x, z));
  mat4 hull = mat4::translation(x, s.heightField->heightAt(x, z) + 2.0f, z) * mat4::rotationY(heading) * lean;
  mat4 turret = mat4::translation(0, 1, 0) * hull * mat4::rotationY(turretAngle);
  mat4 pennant = mat4::translation(0, 3, 0) * hull * mat4::rotationY(PI / 4);
  struct {
    float* records;
    mat4 M;
  } parts[3] = {{bottom, hull}, {top, turret}, {flag, pennant}};
  // Normals in world space, where the shader's light is.
  for (auto& part : parts) writeInstance(part.records, k, part.M, normalMatrix(part.M), tint);
}

// Two tanks of the two sides facing each other over the sand, a shell on its
// way from the blue one to the red one, and stones about them.
void renderMeshes(Scene& s, const std::string& out) {
  const vec3 blue(-12, 0, 6), red(14, 0, -4);
  const float groundAt = s.heightField->heightAt(0, 0);
  const mat4 P = mat4::perspectiveProjection(PI / 4, float(WIDTH) / HEIGHT, 0.1f, 1000.0f);
  const mat4 V = mat4::lookAt(vec3(-6, groundAt + 26, 46), vec3(1, groundAt + 1, 0), vec3(0, 1, 0));
  beginScene(s, P, V);
  renderLevel(s.level, s.unit);

  float* top = s.tankTop->vertexBuffers[1]->lock();
  float* bottom = s.tankBottom->vertexBuffers[1]->lock();
  float* flag = s.flag->vertexBuffers[1]->lock();
  // The turret's barrel points along -z: a heading turns it towards +x first.
  const float towardsRed = atan2f(red.z - blue.z, red.x - blue.x);
  placeTank(s, top, bottom, flag, 0, blue.x, blue.z, -PI / 2 - towardsRed + 0.5f, -0.5f, vec4(0, 0, 0.75f, 1));
  placeTank(s, top, bottom, flag, 1, red.x, red.z, PI / 2 - towardsRed - 0.3f, 0.2f, vec4(0.75f, 0, 0, 1));
  s.tankTop->vertexBuffers[1]->unlock();
  s.tankBottom->vertexBuffers[1]->unlock();
  s.flag->vertexBuffers[1]->unlock();

  // The shell flies from blue to red, nose first along its +x, above the
  // ground halfway between them.
  float* shell = s.projectile->vertexBuffers[1]->lock();
  const vec3 mid = (blue + red) * 0.5f;
  mat4 shellM = mat4::translation(mid.x, s.heightField->heightAt(mid.x, mid.z) + 6, mid.z) *
                mat4::rotationY(-towardsRed) * mat4::rotationZ(-0.15f);
  writeInstance(shell, 0, shellM, normalMatrix(shellM), vec4(1, 1, 1, 1));
  s.projectile->vertexBuffers[1]->unlock();

  float* stones = s.stone->vertexBuffers[1]->lock();
  const float places[][3] = {{-2, 16, 0.4f}, {4, 12, 2.1f}, {24, 8, 1.0f}, {-26, -6, 2.8f}, {-4, -12, 0.2f}};
  int stoneCount = 0;
  for (const auto& p : places) {
    mat4 m = mat4::translation(p[0], s.heightField->heightAt(p[0], p[1]) + 0.3f, p[1]) * mat4::rotationY(p[2]);
    writeInstance(stones, stoneCount, m, normalMatrix(m), vec4(1, 1, 1, 1));
    ++stoneCount;
  }
  s.stone->vertexBuffers[1]->unlock();

  s.tankBottom->render(s.unit, 2);
  s.tankTop->render(s.unit, 2);
  s.flag->render(s.unit, 2);
  s.projectile->render(s.unit, 1);
  s.stone->render(s.unit, stoneCount);
  Graphics::end(0);
  savePng(out + "/meshes.png", 112, 134, 800, 500);
}

// build/run beside build/Tools/DocsRenderer.
std::string defaultRunDir() {
  char exe[PATH_MAX] = {};
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string path(exe, n > 0 ? size_t(n) : 0);
  for (int i = 0; i < 3; ++i) path = path.substr(0, path.find_last_of('/'));
  return path + "/run";
}

std::string absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return path;
  return std::string(cwd) + "/" + path;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: DocsRenderer <output folder> [run folder]\n");
    return 2;
  }
  const std::string out = absolute(argv[1]);
  const std::string run = argc > 2 ? std::string(argv[2]) : defaultRunDir();
  if (chdir(run.c_str()) != 0) {
    std::fprintf(stderr, "DocsRenderer: cannot enter the run folder %s\n", run.c_str());
    return 1;
  }
  System::setName("Brastel!");
  initDisplays();
  WindowOptions options;
  options.title = " docs";
  options.width = WIDTH;
  options.height = HEIGHT;
  if (System::createWindow(options) < 0) return 1;
  Scene scene;
  build(scene);
  renderText(scene, out);
  renderMeshes(scene, out);
  return 0;
}
