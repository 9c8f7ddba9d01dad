// Decoding a 1024 × 1024 RGBA PNG through Image (stb_image decode plus alpha
// premultiplication) beside a plain stb_image decode of the same bytes, and
// the premultiplication alone; compare the times of one run.

#include <benchmark/benchmark.h>

#include <Tesk/Graphics/Image.h>
#include <Tesk/Graphics/ImageDecoders.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const int SIZE = 1024;

void collect(void* context, void* data, int size) {
  std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(context);
  out->insert(out->end(), (uint8_t*)data, (uint8_t*)data + size);
}

// Smooth colour gradients with some noise and an alpha ramp, so that the file
// compresses like a texture rather than like a flat colour.
std::vector<uint8_t> makePixels() {
  std::vector<uint8_t> pixels((size_t)SIZE * SIZE * 4);
  uint32_t noise = 1;
  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) {
      noise = noise * 1664525u + 1013904223u;
      uint8_t* p = &pixels[((size_t)y * SIZE + x) * 4];
      p[0] = (uint8_t)(x / 4 + (noise >> 29));
      p[1] = (uint8_t)(y / 4 + ((noise >> 26) & 7));
      p[2] = (uint8_t)((x + y) / 8);
      p[3] = (uint8_t)(255 - y / 4);
    }
  }
  return pixels;
}

const std::vector<uint8_t>& pngFile() {
  static std::vector<uint8_t> file = [] {
    std::vector<uint8_t> pixels = makePixels();
    std::vector<uint8_t> out;
    stbi_write_png_to_func(collect, &out, SIZE, SIZE, 4, pixels.data(), SIZE * 4);
    return out;
  }();
  return file;
}

void StbDecode(benchmark::State& state) {
  const std::vector<uint8_t>& file = pngFile();
  for (auto _ : state) {
    int width, height, components;
    uint8_t* pixels = stbi_load_from_memory(file.data(), (int)file.size(), &width, &height, &components, 4);
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
}
BENCHMARK(StbDecode)->Unit(benchmark::kMillisecond);

void ImageDecodeAndPremultiply(benchmark::State& state) {
  const std::vector<uint8_t>& file = pngFile();
  for (auto _ : state) {
    Tesk::Image image(file.data(), (int)file.size(), "bench.png", true);
    benchmark::DoNotOptimize(image.data);
  }
}
BENCHMARK(ImageDecodeAndPremultiply)->Unit(benchmark::kMillisecond);

void PremultiplyOnly(benchmark::State& state) {
  std::vector<uint8_t> source = makePixels();
  std::vector<uint8_t> pixels(source.size());
  for (auto _ : state) {
    memcpy(pixels.data(), source.data(), source.size());
    Tesk::ImageDecoders::premultiplyAlpha(pixels.data(), SIZE * SIZE);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(PremultiplyOnly)->Unit(benchmark::kMillisecond);

}  // namespace
