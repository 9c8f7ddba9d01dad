// Costs of the OpenGL layer on the machine's GL (Mesa's software renderer
// under Xvfb in CI): a texture upload, and a frame with one instanced draw of
// 1000 quads set against a frame that only clears and swaps, measured in the
// same run and printed as a ratio. Needs an X display (see scripts/services.sh).
#include <benchmark/benchmark.h>

#include "Support/BenchReport.h"

#include <Tesk/Display.h>
#include <Tesk/Graphics.h>
#include <Tesk/IndexBuffer.h>
#include <Tesk/Program.h>
#include <Tesk/Shader.h>
#include <Tesk/System.h>
#include <Tesk/Texture.h>
#include <Tesk/VertexBuffer.h>
#include <Tesk/VertexStructure.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

using namespace Tesk;

namespace {
const int WIDTH = 1024;
const int HEIGHT = 768;
// The grid in BM_InstancedDraw1000 puts 40 quads in a row, so 1000 instances fill 25 rows; more
// rows would run past the top of clip space.
const int INSTANCES = 1000;

// M takes the corners straight to clip space, with no view or projection matrix between, so the
// instance positions are written in the range -1 to 1. The input names are the ones given to the
// vertex structures below.
const char* VS = R"(#version 330
in vec3 pos; in vec2 tex; in vec3 nor; in mat4 M; in mat4 N; in vec4 tint;
out vec4 color;
void main() { color = tint; gl_Position = M * vec4(pos, 1.0); }
)";
const char* FS = R"(#version 330
in vec4 color; out vec4 fragColor;
void main() { fragColor = color; }
)";

void clearFrame() {
  Graphics::clear(ClearColorFlag | ClearDepthFlag | ClearStencilFlag, 0xff000000, 1.0f, 0);
}

// Both frame benchmarks end here, so their ratio compares frames that present and wait for GL in
// the same way.
void presentFrame() {
  Graphics::end(0);
  Graphics::swapBuffers(0);
  glFinish();
}

// The pixels are filled once before the loop, which keeps the memset out of the timing; an
// iteration covers only unlock and the wait for GL to finish.
void BM_TextureUpload(benchmark::State& state) {
  int size = (int)state.range(0);
  Texture texture(size, size, Image::RGBA32, true);
  memset(texture.lock(), 0x80, (size_t)size * size * 4);
  for (auto _ : state) {
    texture.unlock();
    glFinish();
  }
  // Four bytes per RGBA pixel: a side of 1024 counts 4,194,304 bytes per iteration, 16 times what
  // a side of 256 counts.
  state.SetBytesProcessed(state.iterations() * (int64_t)size * size * 4);
}
BENCHMARK(BM_TextureUpload)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_ClearAndSwap(benchmark::State& state) {
  for (auto _ : state) {
    Graphics::begin(0);
    clearFrame();
    presentFrame();
  }
}
BENCHMARK(BM_ClearAndSwap)->Unit(benchmark::kMicrosecond);

// The game's pattern: a mesh buffer and an instance buffer rewritten every
// frame, one instanced draw. Small quads on a 40 x 25 grid.
void BM_InstancedDraw1000(benchmark::State& state) {
  VertexStructure mesh;
  mesh.add("pos", Float3);
  mesh.add("tex", Float2);
  mesh.add("nor", Float3);
  VertexStructure instance;
  instance.add("M", Float4x4);
  instance.add("N", Float4x4);
  instance.add("tint", Float4);
  VertexStructure* structures[] = {&mesh, &instance};
  Shader vertexShader(VS, (int)strlen(VS), VertexShader);
  Shader fragmentShader(FS, (int)strlen(FS), FragmentShader);
  Program program;
  program.setVertexShader(&vertexShader);
  program.setFragmentShader(&fragmentShader);
  program.link(structures, 2);

  VertexBuffer vertices(4, mesh, 0);
  // Each corner is 8 floats in the order the mesh structure was filled: position, texture
  // coordinates, normal.
  float corners[4][8] = {{0, 0, 0, 0, 0, 0, 0, -1}, {1, 0, 0, 1, 0, 0, 0, -1}, {1, 1, 0, 1, 1, 0, 0, -1},
                         {0, 1, 0, 0, 1, 0, 0, -1}};
  memcpy(vertices.lock(), corners, sizeof(corners));
  vertices.unlock();
  IndexBuffer indices(6);
  // Two triangles that share the diagonal from corner 0 to corner 2.
  int quad[6] = {0, 1, 2, 0, 2, 3};
  memcpy(indices.lock(), quad, sizeof(quad));
  indices.unlock();
  VertexBuffer instances(INSTANCES, instance, 1);
  VertexBuffer* buffers[] = {&vertices, &instances};

  int frame = 0;
  for (auto _ : state) {
    Graphics::begin(0);
    clearFrame();
    float* data = instances.lock();
    for (int i = 0; i < INSTANCES; ++i) {
      // Odd frames are shifted right by 0.001, so the instance data differs from one frame to the
      // next. The last quad, i = 999, is in column 39 and row 24 and starts at x = 0.95, y = 0.92.
      float x = -1 + (i % 40) * 0.05f + (frame & 1) * 0.001f;
      float y = -1 + (i / 40) * 0.08f;
      // The unit quad is scaled first and then moved. At 0.04 by 0.06 it is smaller than the 0.05
      // by 0.08 spacing, so neighbours don't overlap, and the last one ends at 0.99, 0.98, still
      // in view.
      mat4 m = mat4::translation(x, y, 0) * mat4::scale(0.04f, 0.06f, 1);
      // An instance is 36 floats: M at 0, N at 16 and tint at 32, matching the order of the
      // instance structure.
      memcpy(&data[i * 36], m.data, 64);
      memcpy(&data[i * 36 + 16], mat4::identity().data, 64);
      float tint[4] = {(i % 7) / 7.0f, (i % 5) / 5.0f, (i % 3) / 3.0f, 1};
      memcpy(&data[i * 36 + 32], tint, 16);
    }
    instances.unlock();
    program.set();
    Graphics::setIndexBuffer(indices);
    Graphics::setVertexBuffers(buffers, 2);
    Graphics::drawIndexedVerticesInstanced(INSTANCES);
    presentFrame();
    ++frame;
  }
}
BENCHMARK(BM_InstancedDraw1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!getenv("DISPLAY")) {
    fprintf(stderr, "GraphicsBench needs an X display (source scripts/services.sh; start_services)\n");
    return 1;
  }
  // The window has to exist before the benchmarks run, since their bodies create textures, shaders
  // and buffers and draw to window 0.
  initDisplays();
  WindowOptions options;
  options.title = "GraphicsBench";
  options.width = WIDTH;
  options.height = HEIGHT;
  System::createWindow(options);

  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string label =
      "Frame with an instanced draw of " + std::to_string(INSTANCES) + " quads / frame with a bare clear and swap";
  // These names must match the registered functions; renaming a benchmark or changing INSTANCES
  // means changing them by hand, as only the label follows the constant.
  printRatio(reporter, label.c_str(), "BM_InstancedDraw1000", "BM_ClearAndSwap");
  benchmark::Shutdown();
  return 0;
}
