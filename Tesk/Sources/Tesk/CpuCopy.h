#pragma once

namespace Tesk {

// Whether a vertex or index buffer keeps its CPU copy after an upload.
// Buffers rewritten every frame keep it to write into; buffers uploaded once
// drop it and save its memory, and a later lock reads the data back from GL.
enum CpuCopy { KeepCpuCopy, DropCpuCopy };

}  // namespace Tesk
