#include <Tesk/Audio/Mixer.h>
#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/SoundOutput.h>
#include <Tesk/Audio/SoundStream.h>
#include <Tesk/Threads.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <atomic>
#include <cstring>

#ifdef __SSE__
#include <xmmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
// GCC 12 warns inside its own AVX-512 headers, where the lanes a mask leaves
// alone start out undefined on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

namespace Tesk {
namespace Mixer {

SoundChannel soundChannels[CHANNEL_COUNT];
StreamChannel streamChannels[CHANNEL_COUNT];

namespace {

Mutex mutex;

float clamp(float value) {
  if (value >= 1.0f) return 1.0f;
  if (value < -1.0f) return -1.0f;
  return value;
}

// A 16-bit sample as a float: exactly sample / 32767.0f, without a division.
// 1 / 32767 is 2^-15 (1 + 2^-15 + 2^-30 + ...): the sample times 2^-15 is
// exact, and adding the sample times 2^-30 (1 + 2^-15) rounds to the same
// float as the quotient for every 16-bit value (checked for all of them by
// the tests). A float reciprocal alone would be one unit in the last place
// off for about 1500 of the values.
const float SAMPLE_HIGH = 1.0f / 32768.0f;
const float SAMPLE_LOW = (float)(1.0 / 32768.0 / 32768.0 * (1.0 + 1.0 / 32768.0));

inline float toFloat(int sample) { return (float)sample * SAMPLE_HIGH + (float)sample * SAMPLE_LOW; }

// Four lanes of the same arithmetic, one output frame in each. The compiler
// turns these into SIMD instructions where the machine has them and into
// plain ones elsewhere; lane by lane the operations are those of the scalar
// code, so the results are the same floats.
typedef float Floats4 __attribute__((vector_size(16)));
typedef int32_t Ints4 __attribute__((vector_size(16)));

inline Floats4 toFloat(Ints4 samples) {
  Floats4 f = __builtin_convertvector(samples, Floats4);
  return f * SAMPLE_HIGH + f * SAMPLE_LOW;
}

// As the scalar clamp, a number that is not one stays as it is; written so
// that it becomes a minimum and a maximum instruction.
inline Floats4 clamp(Floats4 value) {
  const Floats4 one = {1.0f, 1.0f, 1.0f, 1.0f};
  const Floats4 minusOne = -one;
#ifdef __SSE__
  // minps and maxps answer with their second operand when one is not a
  // number, as the scalar clamp does.
  value = (Floats4)_mm_min_ps((__m128)one, (__m128)value);
  return (Floats4)_mm_max_ps((__m128)minusOne, (__m128)value);
#else
  value = one < value ? one : value;
  return minusOne > value ? minusOne : value;
#endif
}

// The samples at and after four positions: the pairs data[i], data[i + 1]
// are read 32 bits at a time and split.
inline void samplePairs(const int16_t* data, Ints4 i, Ints4& at, Ints4& after) {
  Ints4 pairs;
  for (int lane = 0; lane < 4; ++lane) {
    uint32_t pair;
    memcpy(&pair, data + i[lane], sizeof(pair));
    pairs[lane] = (int32_t)pair;
  }
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  at = (pairs << 16) >> 16;
  after = pairs >> 16;
#else
  after = (pairs << 16) >> 16;
  at = pairs >> 16;
#endif
}

// Sixteen sounds are 32 streams of samples, more than a processor's own
// prefetching follows: the mixer asks for the samples this far ahead.
const int PREFETCH_FRAMES = 1024;

// The output block, one side at a time.
struct Block {
  float left[BLOCK_FRAMES];
  float right[BLOCK_FRAMES];
};

// Adds one frame of a sound at position p to frame k of the block.
inline void mixFrame(const int16_t* left, const int16_t* right, float p, int j, float volume, Block& out, int k) {
  int i = (int)p;
  float f = p - (float)i;
  float x = toFloat(left[i]) * (1.0f - f) + toFloat(left[j]) * f;
  out.left[k] = clamp(out.left[k] + x * volume);
  x = toFloat(right[i]) * (1.0f - f) + toFloat(right[j]) * f;
  out.right[k] = clamp(out.right[k] + x * volume);
}

// Adding the pitch to a position one frame after the other rounds each sum
// to the floats' spacing at that position. Between two powers of two the
// spacing u is fixed and every position is a multiple of it, so every sum
// p + pitch rounds to p + (pitch rounded to a multiple of u) -- unless pitch
// lies exactly halfway between two multiples, where the rounding to even
// depends on p. Away from such a tie, positions n frames on are p + n * step
// exactly, with no chain of additions to wait for. Sets step and the power
// of two up to which it holds; where it does not hold (a position of 0 or
// below the normal floats, a tie, a sum past the power of two) the limit is 0.
inline void evenSteps(float p, float pitch, float& step, float& limit) {
  uint32_t bits;
  memcpy(&bits, &p, sizeof(bits));
  bits &= 0x7f800000u;  // the power of two at or below p
  float base;
  memcpy(&base, &bits, sizeof(base));
  const float spacing = base * (1.0f / 8388608.0f);  // 2^-23 of it
  step = (p + pitch) - p;
  limit = 2.0f * base;
  if (!(spacing > 0.0f && std::fabs(pitch - step) < 0.5f * spacing && p + pitch < limit)) {
    step = 0;
    limit = 0;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Adds eight frames of one side to sum: pairs holds each frame's sample
// pair (the sample at the position in the low half, the next one in the
// high half), g and f the weights of the two.
__attribute__((target("avx2"))) inline void addPairs(__m256i pairs, __m256 g, __m256 f, __m256 volumes, float* sum) {
  const __m256 ones = _mm256_set1_ps(1.0f);
  const __m256 minusOnes = _mm256_set1_ps(-1.0f);
  const __m256 high = _mm256_set1_ps(SAMPLE_HIGH);
  const __m256 low = _mm256_set1_ps(SAMPLE_LOW);
  __m256 a = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16));
  __m256 b = _mm256_cvtepi32_ps(_mm256_srai_epi32(pairs, 16));
  a = _mm256_add_ps(_mm256_mul_ps(a, high), _mm256_mul_ps(a, low));
  b = _mm256_add_ps(_mm256_mul_ps(b, high), _mm256_mul_ps(b, low));
  __m256 x = _mm256_add_ps(_mm256_mul_ps(a, g), _mm256_mul_ps(b, f));
  __m256 total = _mm256_add_ps(_mm256_loadu_ps(sum), _mm256_mul_ps(x, volumes));
  total = _mm256_max_ps(minusOnes, _mm256_min_ps(ones, total));
  _mm256_storeu_ps(sum, total);
}

// The same steps eight frames at a time on processors with AVX2. Only AVX2
// is enabled here, not FMA: a fused multiply-add would round differently.
// Starts at frame k with the sound at p; returns the frame where it stopped
// (the end of the block, a group reaching the sound's end, or one whose
// next frames do not follow their positions) and leaves p there.
__attribute__((target("avx2"))) int mixOnceEight(const int16_t* left, const int16_t* right, int frames, float& p,
                                                  float pitch, float end, float volume, Block& out, int k,
                                                  int frameCount) {
  const __m256 ones = _mm256_set1_ps(1.0f);
  const __m256 volumes = _mm256_set1_ps(volume);
  const __m256i oneInts = _mm256_set1_epi32(1);
  const __m256 counts = _mm256_set_ps(7, 6, 5, 4, 3, 2, 1, 0);
  // The step p + pitch really makes, and the power of two below which it
  // stays the same (see evenSteps).
  float step = 0, stepLimit = 0;
  for (; k + 8 <= frameCount; k += 8) {
    // The positions add up one frame after the other, as they always did:
    // computed at once where the steps are even, one by one elsewhere.
    if (p >= stepLimit) evenSteps(p, pitch, step, stepLimit);
    __m256 at;
    float p8 = p + 8.0f * step;
    if (p < stepLimit && p8 < stepLimit) {
      at = _mm256_add_ps(_mm256_set1_ps(p), _mm256_mul_ps(counts, _mm256_set1_ps(step)));
    } else {
      float p1 = p + pitch, p2 = p1 + pitch, p3 = p2 + pitch, p4 = p3 + pitch;
      float p5 = p4 + pitch, p6 = p5 + pitch, p7 = p6 + pitch;
      p8 = p7 + pitch;
      at = _mm256_set_ps(p7, p6, p5, p4, p3, p2, p1, p);
    }
    if (p8 >= end) break;
    __m256i i = _mm256_cvttps_epi32(at);
    __m256 f = _mm256_sub_ps(at, _mm256_cvtepi32_ps(i));
    __m256i j = _mm256_cvttps_epi32(_mm256_add_ps(at, ones));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(j, _mm256_add_epi32(i, oneInts))) != -1) break;
    __m256 g = _mm256_sub_ps(ones, f);
    // At pitches up to 2 the eight frames read from at most 17 samples in a
    // row: two loads of sixteen, one a sample later than the other, hold
    // every pair, and a permutation picks them out.
    int i0 = _mm_cvtsi128_si32(_mm256_castsi256_si128(i));
    __m256i offsets = _mm256_sub_epi32(i, _mm256_set1_epi32(i0));
    if (_mm256_extract_epi32(offsets, 7) <= 15 && i0 + 17 <= frames) {
      __m256i lanes = _mm256_srli_epi32(offsets, 1);
      __m256 odd = _mm256_castsi256_ps(_mm256_slli_epi32(offsets, 31));
      const int16_t* sides[2] = {left, right};
      float* sums[2] = {out.left + k, out.right + k};
      for (int side = 0; side < 2; ++side) {
        const int16_t* d = sides[side] + i0;
        __builtin_prefetch(d + PREFETCH_FRAMES);
        __m256i even = _mm256_permutevar8x32_epi32(_mm256_loadu_si256((const __m256i*)d), lanes);
        __m256i shifted = _mm256_permutevar8x32_epi32(_mm256_loadu_si256((const __m256i*)(d + 1)), lanes);
        __m256i pairs = _mm256_castps_si256(
            _mm256_blendv_ps(_mm256_castsi256_ps(even), _mm256_castsi256_ps(shifted), odd));
        addPairs(pairs, g, f, volumes, sums[side]);
      }
      p = p8;
      continue;
    }
    // Otherwise the pairs are read one by one (on many processors a gather
    // instruction is slower than its eight loads).
    __m128i low4 = _mm256_castsi256_si128(i), high4 = _mm256_extracti128_si256(i, 1);
    int i1 = _mm_extract_epi32(low4, 1), i2 = _mm_extract_epi32(low4, 2),
        i3 = _mm_extract_epi32(low4, 3), i4 = _mm_cvtsi128_si32(high4), i5 = _mm_extract_epi32(high4, 1),
        i6 = _mm_extract_epi32(high4, 2), i7 = _mm_extract_epi32(high4, 3);
    const int16_t* sides[2] = {left, right};
    float* sums[2] = {out.left + k, out.right + k};
    for (int side = 0; side < 2; ++side) {
      const int16_t* d = sides[side];
      __builtin_prefetch(d + i0 + PREFETCH_FRAMES);
      int32_t q[8];
      memcpy(&q[0], d + i0, 4);
      memcpy(&q[1], d + i1, 4);
      memcpy(&q[2], d + i2, 4);
      memcpy(&q[3], d + i3, 4);
      memcpy(&q[4], d + i4, 4);
      memcpy(&q[5], d + i5, 4);
      memcpy(&q[6], d + i6, 4);
      memcpy(&q[7], d + i7, 4);
      __m256i pairs = _mm256_set_epi32(q[7], q[6], q[5], q[4], q[3], q[2], q[1], q[0]);
      addPairs(pairs, g, f, volumes, sums[side]);
    }
    p = p8;
  }
  return k;
}

// Sixteen frames at a time on processors with AVX-512 (with its word
// instructions), in the same steps again; like mixOnceEight it stops where
// a group would not be plain (the block's or the sound's end, positions
// that do not step evenly or whose next frames do not follow them) and
// leaves the rest to the narrower ways. This instruction set includes fused
// multiply-adds; the file is compiled so that none are formed.
__attribute__((target("avx512f,avx512bw"))) int mixOnceSixteen(const int16_t* left, const int16_t* right, int frames,
                                                                 float& p, float pitch, float end, float volume,
                                                                 Block& out, int k, int frameCount) {
  const __m512 ones = _mm512_set1_ps(1.0f);
  const __m512 minusOnes = _mm512_set1_ps(-1.0f);
  const __m512 volumes = _mm512_set1_ps(volume);
  const __m512 high = _mm512_set1_ps(SAMPLE_HIGH);
  const __m512 low = _mm512_set1_ps(SAMPLE_LOW);
  const __m512i oneInts = _mm512_set1_epi32(1);
  const __m512 counts = _mm512_setr_ps(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  float step = 0, stepLimit = 0;
  for (; k + 16 <= frameCount; k += 16) {
    if (p >= stepLimit) evenSteps(p, pitch, step, stepLimit);
    const float p16 = p + 16.0f * step;
    if (!(p < stepLimit && p16 < stepLimit) || p16 >= end) break;
    const __m512 at = _mm512_add_ps(_mm512_set1_ps(p), _mm512_mul_ps(counts, _mm512_set1_ps(step)));
    const __m512i i = _mm512_cvttps_epi32(at);
    const __m512 f = _mm512_sub_ps(at, _mm512_cvtepi32_ps(i));
    const __m512i j = _mm512_cvttps_epi32(_mm512_add_ps(at, ones));
    if (_mm512_cmpneq_epi32_mask(j, _mm512_add_epi32(i, oneInts)) != 0) break;
    // Two loads of 32 samples hold every sample the sixteen frames read (at
    // pitches up to about 4); one permutation picks the samples at the
    // positions into the low half and the ones after them into the high one.
    const int i0 = _mm_cvtsi128_si32(_mm512_castsi512_si128(i));
    const __m512i offsets = _mm512_sub_epi32(i, _mm512_set1_epi32(i0));
    const int lastOffset = _mm_extract_epi32(_mm512_extracti32x4_epi32(offsets, 3), 3);
    if (lastOffset > 62 || i0 + 64 > frames) break;
    const __m256i atWords = _mm512_cvtepi32_epi16(offsets);
    const __m256i afterWords = _mm256_add_epi16(atWords, _mm256_set1_epi16(1));
    const __m512i picks = _mm512_inserti64x4(_mm512_castsi256_si512(atWords), afterWords, 1);
    const __m512 g = _mm512_sub_ps(ones, f);
    const int16_t* sides[2] = {left, right};
    float* sums[2] = {out.left + k, out.right + k};
    for (int side = 0; side < 2; ++side) {
      const int16_t* d = sides[side] + i0;
      __builtin_prefetch(d + PREFETCH_FRAMES);
      const __m512i words = _mm512_permutex2var_epi16(_mm512_loadu_si512(d), picks, _mm512_loadu_si512(d + 32));
      __m512 a = _mm512_cvtepi32_ps(_mm512_cvtepi16_epi32(_mm512_castsi512_si256(words)));
      __m512 b = _mm512_cvtepi32_ps(_mm512_cvtepi16_epi32(_mm512_extracti64x4_epi64(words, 1)));
      a = _mm512_add_ps(_mm512_mul_ps(a, high), _mm512_mul_ps(a, low));
      b = _mm512_add_ps(_mm512_mul_ps(b, high), _mm512_mul_ps(b, low));
      const __m512 x = _mm512_add_ps(_mm512_mul_ps(a, g), _mm512_mul_ps(b, f));
      __m512 sum = _mm512_add_ps(_mm512_loadu_ps(sums[side]), _mm512_mul_ps(x, volumes));
      sum = _mm512_max_ps(minusOnes, _mm512_min_ps(ones, sum));
      _mm512_storeu_ps(sums[side], sum);
    }
    p = p16;
  }
  return k;
}

bool haveAvx512() {
  static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return avx512;
}

bool haveAvx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}
#endif

// The way mixOnce takes, set only by tests (forceMixPath); the mixing
// thread reads it as it goes.
std::atomic<int> forcedPath{(int)MixPath::Widest};

// Adds a sound played once to frameCount frames of the block. The clamp
// follows every contribution, not only the last, so the channels are added
// in index order: sample by sample, the sums are those of mixing one sample
// at a time. Frees the channel when the sound ends.
void mixOnce(SoundChannel& channel, Block& out, int frameCount) {
  const Sound* sound = channel.sound;
  const int frames = sound->size / 4;
  const float length = (float)frames;
  // A sound stops 12 frames before its last frame and is not repeated.
  const float end = (float)(frames - 12);
  const int16_t* left = sound->left;
  const int16_t* right = sound->right;
  const float pitch = channel.pitch;
  const float volume = channel.volume;
  float p = channel.position;
  int k = 0;
  // Four frames at a time while the sound goes forward and all four lie
  // before its end: then every position is inside the sound with its next
  // frame, and the channel plays on after them.
  const MixPath path = (MixPath)forcedPath.load(std::memory_order_relaxed);
  if (pitch >= 0.0f && p >= 0.0f && p < end) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (haveAvx512() && (path == MixPath::Widest || path == MixPath::SixteenFrames))
      k = mixOnceSixteen(left, right, frames, p, pitch, end, volume, out, k, frameCount);
    if (haveAvx2() && (path == MixPath::Widest || path == MixPath::EightFrames))
      k = mixOnceEight(left, right, frames, p, pitch, end, volume, out, k, frameCount);
#endif
    const Floats4 volumes = {volume, volume, volume, volume};
    const Floats4 ones = {1.0f, 1.0f, 1.0f, 1.0f};
    const bool fourFrames = path == MixPath::Widest || path == MixPath::FourFrames;
    for (; fourFrames && k + 4 <= frameCount; k += 4) {
      // The positions add up one frame after the other, as they always did.
      float p1 = p + pitch, p2 = p1 + pitch, p3 = p2 + pitch, p4 = p3 + pitch;
      if (p4 >= end) break;
      Floats4 positions = {p, p1, p2, p3};
      Ints4 i = __builtin_convertvector(positions, Ints4);
      Floats4 f = positions - __builtin_convertvector(i, Floats4);
      Ints4 j = __builtin_convertvector(positions + ones, Ints4);
      Ints4 leftAt, leftAfter, rightAt, rightAfter;
      typedef long long Longs2 __attribute__((vector_size(16)));
      Longs2 next = (Longs2)(j == i + 1);
      if ((next[0] & next[1]) == -1) {
        __builtin_prefetch(left + i[0] + PREFETCH_FRAMES);
        __builtin_prefetch(right + i[0] + PREFETCH_FRAMES);
        samplePairs(left, i, leftAt, leftAfter);
        samplePairs(right, i, rightAt, rightAfter);
      } else {
        // A position just below a whole number whose next one rounds up
        // by two frames.
        for (int lane = 0; lane < 4; ++lane) {
          leftAt[lane] = left[i[lane]];
          leftAfter[lane] = left[j[lane]];
          rightAt[lane] = right[i[lane]];
          rightAfter[lane] = right[j[lane]];
        }
      }
      Floats4 g = ones - f;
      Floats4 x = toFloat(leftAt) * g + toFloat(leftAfter) * f;
      Floats4 sum;
      memcpy(&sum, out.left + k, sizeof(sum));
      sum = clamp(sum + x * volumes);
      memcpy(out.left + k, &sum, sizeof(sum));
      x = toFloat(rightAt) * g + toFloat(rightAfter) * f;
      memcpy(&sum, out.right + k, sizeof(sum));
      sum = clamp(sum + x * volumes);
      memcpy(out.right + k, &sum, sizeof(sum));
      p = p4;
    }
  }
  for (; k < frameCount; ++k) {
    // Both interpolation frames must lie inside the sound: a sound of fewer
    // than two frames, or a position out of range, frees the channel without
    // reading anything.
    if (!(p >= 0.0f && p + 1.0f < length)) {
      channel.sound = nullptr;
      return;
    }
    // Linear interpolation between the frames at and after the position;
    // left and right of one output frame use the same position.
    int i = (int)p;
    float f = p - (float)i;
    float x = toFloat(left[i]) * (1.0f - f) + toFloat(left[(int)(p + 1.0f)]) * f;
    out.left[k] = clamp(out.left[k] + x * volume);
    // Only a sound of 12 frames or fewer gets here at its end: it stops
    // after its first left sample.
    if (p >= end) {
      channel.sound = nullptr;
      return;
    }
    x = toFloat(right[i]) * (1.0f - f) + toFloat(right[(int)(p + 1.0f)]) * f;
    out.right[k] = clamp(out.right[k] + x * volume);
    p += pitch;
    if (p >= end) {
      channel.position = p;
      channel.sound = nullptr;
      return;
    }
  }
  channel.position = p;
}

// Adds a looping sound: every frame of it plays, and after the last one the
// first follows at once (the interpolation runs across the seam), so the
// loop has neither a gap nor a jump.
void mixLooping(SoundChannel& channel, Block& out, int frameCount) {
  const Sound* sound = channel.sound;
  const int frames = sound->size / 4;
  const float length = (float)frames;
  const float pitch = channel.pitch;
  const float volume = channel.volume;
  float p = channel.position;
  for (int k = 0; k < frameCount; ++k) {
    // An empty sound, or a pitch that walks backwards or is not a number,
    // ends the loop.
    if (!(p >= 0.0f && p < length)) {
      channel.sound = nullptr;
      return;
    }
    int i = (int)p;
    mixFrame(sound->left, sound->right, p, i + 1 < frames ? i + 1 : 0, volume, out, k);
    p += pitch;
    if (p >= length) {
      p -= length;
      // A pitch longer than the sound itself.
      if (p >= length) p = std::fmod(p, length);
    }
  }
  channel.position = p;
}

// Adds a stream's next samples, at the stream's volume of this block; frees
// the channel once the stream has ended (after the 0 it ended with).
void mixStream(StreamChannel& channel, Block& out, int frameCount) {
  SoundStream* stream = channel.stream;
  const float volume = stream->volume();
  float in[2 * BLOCK_FRAMES];
  int served = stream->nextSamples(in, 2 * frameCount);
  int k = 0;
  for (; 2 * k + 1 < served; ++k) {
    out.left[k] = clamp(out.left[k] + in[2 * k] * volume);
    out.right[k] = clamp(out.right[k] + in[2 * k + 1] * volume);
  }
  // A stream that ended on a left sample.
  if (2 * k < served) out.left[k] = clamp(out.left[k] + in[2 * k] * volume);
  if (stream->ended()) channel.stream = nullptr;
}

}  // namespace

bool forceMixPath(MixPath path) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (path == MixPath::SixteenFrames && !haveAvx512()) return false;
  if (path == MixPath::EightFrames && !haveAvx2()) return false;
#else
  if (path == MixPath::SixteenFrames || path == MixPath::EightFrames) return false;
#endif
  forcedPath.store((int)path, std::memory_order_relaxed);
  return true;
}

void init() {
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    soundChannels[c].sound = nullptr;
    soundChannels[c].position = 0;
    soundChannels[c].pitch = 1;
    soundChannels[c].volume = 1;
    soundChannels[c].looping = false;
    streamChannels[c].stream = nullptr;
  }
  mutex.create();
  SoundOutput::sampleProducer = mix;
}

void play(Sound* sound, float pitch, bool looping) {
  // The volume is taken now, on the caller's thread: the output thread never
  // reads the sound's volume, which the caller may set again for the next
  // play while this one sounds.
  float volume = sound->volume();
  mutex.lock();
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    if (soundChannels[c].sound == nullptr) {
      soundChannels[c].sound = sound;
      soundChannels[c].position = 0;
      soundChannels[c].pitch = pitch;
      soundChannels[c].volume = volume;
      soundChannels[c].looping = looping;
      break;
    }
  }
  mutex.unlock();
}

void stop(Sound* sound) {
  mutex.lock();
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    if (soundChannels[c].sound == sound) {
      soundChannels[c].sound = nullptr;
      break;
    }
  }
  mutex.unlock();
}

void stopAll(Sound* sound) {
  mutex.lock();
  for (int c = 0; c < CHANNEL_COUNT; ++c)
    if (soundChannels[c].sound == sound) soundChannels[c].sound = nullptr;
  mutex.unlock();
}

void play(SoundStream* stream) {
  mutex.lock();
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    if (streamChannels[c].stream == stream) {
      streamChannels[c].stream = nullptr;
      break;
    }
  }
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    if (streamChannels[c].stream == nullptr) {
      streamChannels[c].stream = stream;
      break;
    }
  }
  mutex.unlock();
}

void stop(SoundStream* stream) {
  mutex.lock();
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    if (streamChannels[c].stream == stream) {
      streamChannels[c].stream = nullptr;
      break;
    }
  }
  mutex.unlock();
}

namespace {
// Read by the output thread at every block, set from the main thread.
std::atomic<bool> muted{false};
}  // namespace

void setMuted(bool on) { muted.store(on, std::memory_order_relaxed); }

bool isMuted() { return muted.load(std::memory_order_relaxed); }

void mix(int samples) {
  // Mixed a block at a time, channel after channel, under one turn of the
  // lock per block; the block stays on this thread's stack.
  Block block;
  float interleaved[2 * BLOCK_FRAMES];
  int frames = samples / 2;
  while (frames > 0) {
    int count = frames < BLOCK_FRAMES ? frames : BLOCK_FRAMES;
    for (int k = 0; k < count; ++k) block.left[k] = block.right[k] = 0.0f;
    mutex.lock();
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
      SoundChannel& channel = soundChannels[c];
      if (!channel.sound) continue;
      if (channel.looping) {
        mixLooping(channel, block, count);
      } else {
        mixOnce(channel, block, count);
      }
    }
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
      if (streamChannels[c].stream) mixStream(streamChannels[c], block, count);
    }
    mutex.unlock();
    // Muted, every channel plays on in silence: the music keeps its place.
    const float gain = muted.load(std::memory_order_relaxed) ? 0.0f : 1.0f;
    for (int k = 0; k < count; ++k) {
      interleaved[2 * k] = block.left[k] * gain;
      interleaved[2 * k + 1] = block.right[k] * gain;
    }
    SoundOutput::ring.write(interleaved, 2 * count);
    frames -= count;
  }
  // The ring gets exactly as many floats as asked for, even an odd count.
  if (samples > 0 && samples % 2 == 1) SoundOutput::ring.put(0.0f);
}

}  // namespace Mixer
}  // namespace Tesk
