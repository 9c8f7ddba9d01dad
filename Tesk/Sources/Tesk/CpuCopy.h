#pragma once

namespace Tesk {

// Whether a vertex or index buffer keeps its CPU copy after an upload.
// Buffers rewritten every frame keep it to write into; buffers uploaded once
// drop it and save its memory, and a later lock reads the data back from GL.
enum CpuCopy { KeepCpuCopy, DropCpuCopy };

// The size of an index buffer's indices: 32 bits, or 16 for a buffer whose
// indices all stay below 65536, at half the memory on both sides.
enum IndexSize { Index32, Index16 };

}  // namespace Tesk
