// Text drawn after the scene in the same frame, as the game does: the scene's
// instanced draws leave their vertex layout, program and textures behind.
#include "TextFixture.h"

#include <Tesk/Graphics.h>
#include <Tesk/IO/FileReader.h>
#include <Tesk/Program.h>
#include <Tesk/Shader.h>
#include <Tesk/VertexBuffer.h>
#include <Tesk/VertexStructure.h>

#include <memory>
#include <vector>

#include "Draw/GameMeshes.h"
#include "Draw/MeshObject.h"
#include "World/InstanceData.h"

using Tesk::mat4;

namespace {

// The caller owns the shader; the reader ends with this call.
Tesk::Shader* loadShader(const char* file, Tesk::ShaderType type) {
  Tesk::FileReader reader(file);
  return new Tesk::Shader(reader.readAll(), reader.size(), type);
}

}  // namespace

// Renders the same text without and with a stone in the frame. The left part of the two pictures
// must agree, while lit pixels on the right prove that the stone was really there.
TEST_F(TextTest, TextAfterAnInstancedSceneLooksTheSame) {
  // The game's scene program and a stone on the right half of the window.
  Tesk::VertexStructure mesh, instance;
  mesh.add("pos", Tesk::Float3);
  mesh.add("tex", Tesk::Float2);
  mesh.add("nor", Tesk::Float3);
  // One record is 16 + 16 + 4 = 36 floats, which gives the stride 36 and the offsets 0, 16 and 32
  // used below.
  instance.add("M", Tesk::Float4x4);
  instance.add("N", Tesk::Float4x4);
  instance.add("tint", Tesk::Float4);
  Tesk::VertexStructure* structures[2] = {&mesh, &instance};
  std::unique_ptr<Tesk::Shader> vertexShader(loadShader("shader.vert", Tesk::VertexShader));
  std::unique_ptr<Tesk::Shader> fragmentShader(loadShader("shader.frag", Tesk::FragmentShader));
  Tesk::Program program;
  program.setVertexShader(vertexShader.get());
  program.setFragmentShader(fragmentShader.get());
  program.link(structures, 2);
  const int unit = program.getTextureUnit("tex");
  std::unique_ptr<MeshObject> stone(makeMesh(STONE_MESH, structures, 4));
  // The stone is scaled first and then moved. With P and V as identity, x = 0.6 is already in clip
  // space and lands at pixel column (0.6 + 1) / 2 * 320 = 256, right of the compared part.
  const mat4 M = mat4::translation(0.6f, 0, 0) * mat4::scale(0.15f, 0.15f, 0.15f);
  float* records = stone->vertexBuffers[1]->lock();
  setMat4(records, 0, 0, 36, M);
  setMat4(records, 0, 16, 36, normalMatrix(M));
  setVec4(records, 0, 32, 36, 1, 1, 1, 1);
  stone->vertexBuffers[1]->unlock();

  Font* font = gameFont(44);
  TextRenderer text;
  text.setProjection(WIDTH, HEIGHT);
  text.setFont(font);
  auto frame = [&](bool withScene) {
    clearFrame();
    if (withScene) {
      program.set();
      Tesk::Graphics::setMatrix(program.getConstantLocation("P"), mat4::identity());
      Tesk::Graphics::setMatrix(program.getConstantLocation("V"), mat4::identity());
      Tesk::Graphics::setFloat3(program.getConstantLocation("lightPos"), 100, 100, 100);
      stone->render(unit, 1);
    }
    text.begin();
    text.drawString("Brastel!", 0xFFFFFFFF, identity(), 20, 30);
    text.end();
    finishFrame();
    return readRed();
  };

  // The reference comes first, before the scene has left any GL state behind that could change it
  // too.
  const std::vector<uint8_t> textOnly = frame(false);
  const std::vector<uint8_t> both = frame(true);
  int stonePixels = 0, differences = 0;
  for (int y = 0; y < HEIGHT; ++y)
    for (int x = 0; x < WIDTH; ++x) {
      const size_t i = size_t(y) * WIDTH + x;
      // Columns 0 to 189 are compared pixel by pixel; from 190 on, any red above the black
      // background counts as stone.
      if (x < WIDTH / 2 + 30) {
        if (both[i] != textOnly[i]) ++differences;
      } else if (both[i] > 0) {
        ++stonePixels;
      }
    }
  // Without this check a scene that draws nothing would let the comparison below pass without
  // testing anything.
  EXPECT_GT(stonePixels, 200) << "the stone is drawn";
  EXPECT_EQ(differences, 0) << "the text is drawn as without the scene";
}
