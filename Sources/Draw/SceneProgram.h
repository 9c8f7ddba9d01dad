#pragma once

#include <Tesk/IO/FileReader.h>
#include <Tesk/Math.h>
#include <Tesk/Program.h>
#include <Tesk/VertexStructure.h>

namespace Tesk {
class RenderTarget;
}

// The scene's program: the shaders that draw the terrain, the stones, the
// tanks, the shells and the particles, linked against two vertex layouts.

// Fills the two layouts: mesh vertices "pos", "tex", "nor" and instance
// records "M", "N", "tint" (see InstanceData.h).
void addSceneLayouts(Tesk::VertexStructure& mesh, Tesk::VertexStructure& instance);

struct SceneProgram {
  Tesk::Program* program = nullptr;
  Tesk::Shader* vertexShader = nullptr;
  Tesk::Shader* fragmentShader = nullptr;
  int texUnit = 0;
  int pLocation = -1, vLocation = -1, lightPosLocation = -1;
  // Drawing over a kept picture of the ground (beginScene's `overGround`):
  // the unit its depth is sampled from and the two switches of that test.
  int keptDepthUnit = 1;
  int overKeptGroundLocation = -1, depthTestedLocation = -1;
};

// Links the program against the structures. A shader that does not compile,
// or a program that does not link, ends the game with status 1 and one line
// that names the shader's file and what the driver said, as a missing or
// damaged asset does: drawing with it would show nothing.
void linkOrEnd(Tesk::Program& program, Tesk::VertexStructure** structures, int count);

// Compiles the two shaders read whole from the readers (named by their
// files), links them against structures[0] (mesh) and structures[1]
// (instances) with linkOrEnd and looks up the texture unit "tex" and the
// constants "P", "V" and "lightPos". The program and its shaders are the
// caller's (the game's assets free them at their end).
SceneProgram createSceneProgram(Tesk::FileReader& vertexReader, Tesk::FileReader& fragmentReader,
                                Tesk::VertexStructure** structures);

// Starts a frame of the scene: begins window 0, draws into `target` when
// one is given (a multisampled one, for antialiasing), clears (opaque black,
// depth 1, stencil 0), sets the program with alpha blending and the depth
// test, and hands it the projection, the view and the light at (100, 100, 100).
// With `overGround`, a picture of the ground kept from an earlier frame of
// the same camera (colour and depth, of the window's size), the frame is
// drawn in the window over it instead: its colour is copied into the window,
// the depth and stencil cleared, and what the scene draws is tested against
// the picture's depth as well as the depth buffer's.
void beginScene(const SceneProgram& scene, const Tesk::mat4& projection, const Tesk::mat4& view,
                Tesk::RenderTarget* target = nullptr, Tesk::RenderTarget* overGround = nullptr);

// The depth test on or off for what the scene draws next, and with it the
// test against a kept ground's depth (`depthTestedLocation`, the scene
// program's; -1 for another program, which has none).
void setSceneDepthTest(int depthTestedLocation, bool on);
