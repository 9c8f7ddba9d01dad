// Feeds arbitrary bytes to the image decoders. The first byte chooses the
// decoder (by the file name ending), the rest is the file's content. Among
// the seeds in Corpus/ImageFuzz are the files of Tests/Corpus/Png
// ("corpus-*", behind the byte 3 that names them ".png", written by
// Tests/Corpus/make-corpus.py).

#include <Tesk/Graphics/Image.h>
#include <Tesk/Graphics/ImageDecoders.h>

#include <stb/stb_image.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
const char* const names[] = {"fuzz.tesk", "fuzz.pvr", "fuzz.astc", "fuzz.png", "fuzz.hdr", "fuzz.tga"};
const int nameCount = sizeof(names) / sizeof(names[0]);
// Keeps stb's allocations for what a header claims within the fuzzer's
// memory limit; the engine itself takes any size stb accepts.
const long long MAX_PIXELS = 1 << 16;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Warnings about damaged input come with nearly every run: have libFuzzer
  // close the target's standard output and error (its own messages and the
  // sanitizers' reports still go to the log). A later -close_fd_mask on the
  // command line wins.
  static std::vector<char*> args(*argv, *argv + *argc);
  static char quiet[] = "-close_fd_mask=3";
  args.insert(args.begin() + 1, quiet);
  args.push_back(nullptr);
  *argv = args.data();
  *argc += 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  const char* name = names[data[0] % nameCount];
  // An exact-size copy, so that any read past the content is caught.
  size_t length = size - 1;
  uint8_t* bytes = (uint8_t*)malloc(length > 0 ? length : 1);
  if (length > 0) memcpy(bytes, data + 1, length);

  // stbi_info reads headers with the same decoder code: only ask it about
  // bytes the engine would hand to stb_image.
  const char* reason = nullptr;
  int width = 0, height = 0, components = 0;
  if (Tesk::ImageDecoders::stbCanRead(bytes, (int)length, reason) &&
      stbi_info_from_memory(bytes, (int)length, &width, &height, &components) &&
      (long long)width * height > MAX_PIXELS) {
    free(bytes);
    return 0;
  }

  Tesk::Image image(bytes, (int)length, name, true);
  if (image.width > 0 && image.height > 0) {
    volatile uint32_t sink = image.at(0, 0) ^ image.at(image.width - 1, image.height - 1);
    (void)sink;
  }
  free(bytes);
  return 0;
}
