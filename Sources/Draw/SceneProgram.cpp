/*
 * Builds the scene's shader program once and sets the graphics state each frame starts from. The
 * layouts have to be filled before the program is linked against them, and the locations looked up
 * after linking are what beginScene writes its constants through. The depth test is switched in
 * one place, so that the render state and the shader's own constant stay in step.
 */
#include "Draw/SceneProgram.h"

#include <Tesk/Graphics.h>
#include <Tesk/Log.h>
#include <Tesk/RenderTarget.h>
#include <Tesk/Shader.h>


using namespace Tesk;

// A mesh vertex comes to 3 + 2 + 3 = 8 floats, an instance record to 16 + 16 + 4 = 36.
void addSceneLayouts(VertexStructure& mesh, VertexStructure& instance) {
  mesh.add("pos", Float3);
  mesh.add("tex", Float2);
  mesh.add("nor", Float3);
  instance.add("M", Float4x4);
  instance.add("N", Float4x4);
  instance.add("tint", Float4);
}

void linkOrEnd(Program& program, VertexStructure** structures, int count) {
  // The message goes through "%s" so that a percent sign in it is not read as a format.
  if (!program.link(structures, count)) error("%s", program.problem());
}

SceneProgram createSceneProgram(FileReader& vertexReader, FileReader& fragmentReader, VertexStructure** structures) {
  SceneProgram scene;
  const int vertexSize = vertexReader.size();
  scene.vertexShader = new Shader(vertexReader.readAll(), vertexSize, VertexShader, vertexReader.name());
  const int fragmentSize = fragmentReader.size();
  scene.fragmentShader = new Shader(fragmentReader.readAll(), fragmentSize, FragmentShader, fragmentReader.name());
  scene.program = new Program();
  scene.program->setVertexShader(scene.vertexShader);
  scene.program->setFragmentShader(scene.fragmentShader);
  linkOrEnd(*scene.program, structures, 2);
  // Looked up only now, since units and locations belong to a linked program.
  scene.texUnit = scene.program->getTextureUnit("tex");
  scene.pLocation = scene.program->getConstantLocation("P");
  scene.vLocation = scene.program->getConstantLocation("V");
  scene.lightPosLocation = scene.program->getConstantLocation("lightPos");
  scene.keptDepthUnit = scene.program->getTextureUnit("keptDepth");
  scene.overKeptGroundLocation = scene.program->getConstantLocation("overKeptGround");
  scene.depthTestedLocation = scene.program->getConstantLocation("depthTested");
  return scene;
}

void beginScene(const SceneProgram& scene, const mat4& projection, const mat4& view, RenderTarget* target,
                RenderTarget* overGround) {
  Graphics::begin(0);
  if (overGround != nullptr) {
    // resolveRenderTarget copies the picture's colour into the window.
    Graphics::resolveRenderTarget(overGround);
    // Colour is left out, or the clear would wipe the picture just copied; `target` is ignored on
    // this path.
    Graphics::clear(ClearDepthFlag | ClearStencilFlag, 0xff000000, 1.0f, 0);
  } else {
    if (target != nullptr) Graphics::setRenderTarget(target);
    Graphics::clear(ClearColorFlag | ClearDepthFlag | ClearStencilFlag, 0xff000000, 1.0f, 0);
  }
  // Set before the constants below, which go to the current program.
  scene.program->set();
  Graphics::setFloat(scene.overKeptGroundLocation, overGround != nullptr ? 1.0f : 0.0f);
  if (overGround != nullptr) overGround->useDepthAsTexture(scene.keptDepthUnit);
  Graphics::setBlendingMode(SourceAlpha, InverseSourceAlpha);
  Graphics::setRenderState(BlendingState, true);
  setSceneDepthTest(scene.depthTestedLocation, true);
  Graphics::setMatrix(scene.pLocation, projection);
  Graphics::setMatrix(scene.vLocation, view);
  Graphics::setFloat3(scene.lightPosLocation, 100, 100, 100);
}

void setSceneDepthTest(int depthTestedLocation, bool on) {
  Graphics::setRenderState(DepthTest, on);
  // A negative location means there is no such constant, so only the render state changes.
  if (depthTestedLocation >= 0) Graphics::setFloat(depthTestedLocation, on ? 1.0f : 0.0f);
}
