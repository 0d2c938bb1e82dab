// Sampling a compiled clip's streamed, dense and constant curves: tables against a numpy evaluator of
// the cubic and dense forms, the incremental cache's rewinds, and key streams and dense samples that do
// not hold what they claim.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Animation/Kinemo/ClipSampling.h"

namespace {

using kinemo::Clip;
using kinemo::ClipMemory;
using kinemo::ClipOutput;
using kinemo::memory::ChainedAllocator;

// One cubic segment of a curve, highest power first: with d the time since the key's frame, the
// value is ((c0 * d + c1) * d + c2) * d + c3. Coefficients 0, 0, 1, 10 give 10.5 at d = 0.5.
struct Key {
  int32_t curve;
  float c0, c1, c2, c3;
};
// Keys that start at the same time. Frames must be listed in rising time, as reading stops at the
// first one later than the sample time.
struct Frame {
  float time;
  std::vector<Key> keys;
};

// Writes the stream layout: two words per frame (time, key count), then five per key (curve, c0 to
// c3). Floats go in as their bit patterns, not converted to integers. A frame with one key takes 7
// words, or 28 bytes.
std::vector<uint32_t> StreamWords(const std::vector<Frame>& frames) {
  std::vector<uint32_t> words;
  for (const Frame& frame : frames) {
    words.push_back(std::bit_cast<uint32_t>(frame.time));
    words.push_back(static_cast<uint32_t>(frame.keys.size()));
    for (const Key& key : frame.keys) {
      words.push_back(static_cast<uint32_t>(key.curve));
      for (float c : {key.c0, key.c1, key.c2, key.c3}) words.push_back(std::bit_cast<uint32_t>(c));
    }
  }
  return words;
}

template <class E>
E* Place(ChainedAllocator& allocator, const std::vector<E>& values) {
  // The extra byte keeps the request above zero for an empty vector. The copy belongs to the
  // allocator, so callers may pass temporaries.
  E* target = static_cast<E*>(allocator.Allocate(sizeof(E) * values.size() + 1, alignof(E)));
  // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
  if (!values.empty()) std::memcpy(target, values.data(), sizeof(E) * values.size());
  return target;
}

// A clip in its own allocator. The arrays may be given as placed elsewhere (count and pointer) to show
// what lies behind them.
struct ClipFixture {
  // Must stay declared before clip, whose initializer allocates from it.
  ChainedAllocator allocator;
  Clip* clip = kinemo::NewDefault<Clip>(allocator);

  void Streamed(const std::vector<uint32_t>& words, uint32_t curveCount) {
    clip->m_StreamedClip.m_Data.Set(Place(allocator, words));
    // Counted in words, while the read offset in ClipMemory counts bytes.
    clip->m_StreamedClip.m_DataCount = static_cast<uint32_t>(words.size());
    clip->m_StreamedClip.curveCount = curveCount;
  }
  // Stores the pointer without copying, so the samples must outlive the fixture's use. The sample
  // count is separate from frames and curves so that a test can make them disagree.
  void Dense(int32_t frames, uint32_t curves, float rate, float begin, const float* samples, uint32_t sampleCount) {
    kinemo::DenseClip& dense = clip->m_DenseClip;
    dense.m_FrameCount = frames;
    dense.m_CurveCount = curves;
    dense.m_SampleRate = rate;
    dense.m_BeginTime = begin;
    dense.m_SampleArray.Set(const_cast<float*>(samples));
    dense.m_SampleCount = sampleCount;
  }
  void Dense(int32_t frames, uint32_t curves, float rate, float begin, const std::vector<float>& samples) {
    Dense(frames, curves, rate, begin, Place(allocator, samples), static_cast<uint32_t>(samples.size()));
  }
  void Constants(const std::vector<float>& values) {
    clip->m_ConstantClip.m_Data.Set(Place(allocator, values));
    clip->m_ConstantClip.m_DataCount = static_cast<uint32_t>(values.size());
  }
};

struct Sampler {
  // Declared first because the constructor creates both objects from it and the destructor hands
  // them back to it.
  kinemo::memory::KinemoAllocator allocator{kMemTempAlloc};
  ClipMemory* memory;
  ClipOutput* output;
  // The requested count bounds the output: 2 on a clip with three constants yields only the first
  // two.
  Sampler(const Clip& clip, uint32_t requested) {
    memory = kinemo::CreateClipMemory(clip, requested, allocator);
    output = kinemo::CreateClipOutputSized(requested, allocator);
  }
  // Requests every curve; the output holds the streamed ones first, then dense, then constant.
  explicit Sampler(const Clip& clip)
      : Sampler(clip, kinemo::GetStreamedCurveCount(clip) + kinemo::GetDenseCurveCount(clip) +
                          kinemo::GetConstantCurveCount(clip)) {}
  ~Sampler() {
    kinemo::DestroyClipOutput(output, allocator);
    kinemo::DestroyClipMemory(memory, allocator);
  }
  // Returns a copy, so a later sample cannot change earlier results. The memory carries over
  // between calls, which makes the order of the times part of what is tested.
  std::vector<float> At(const Clip& clip, float time) {
    kinemo::SampleClip(clip, time, *memory, *output);
    return {output->m_Values, output->m_Values + output->m_Count};
  }
};

// Random streamed curves with keys at random frames, dense curves, constants; sampled at times that go
// forward, repeat and jump back; numpy evaluates the same data statelessly.
TEST(ClipSampling, StreamedAndDenseTablesEqualANumpyEvaluator) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::mt19937 random(91);
  std::uniform_real_distribution<float> coefficient(-2.0f, 2.0f);
  constexpr uint32_t kStreamed = 7, kDense = 3;
  constexpr int32_t kFrames = 12;
  std::vector<Frame> frames;
  float time = -0.25f;
  for (int f = 0; f < 20; ++f) {
    Frame frame{time, {}};
    for (int32_t c = 0; c < int32_t{kStreamed}; ++c)
      if ((random() % 3) != 0 || f == 0)
        frame.keys.push_back({c, coefficient(random), coefficient(random), coefficient(random), coefficient(random)});
    // The first frame has a key for every curve in order, so the element at position 2 is curve 2.
    if (f == 0) frame.keys.erase(frame.keys.begin() + 2);  // curve 2 starts late: 0 before its first key
    frames.push_back(frame);
    // Steps are 0.05, 0.15, 0.25 or 0.35, so the frame times strictly rise.
    time += 0.05f + 0.1f * static_cast<float>(random() % 4);
  }
  frames.push_back({1e30f, {}});  // no sample reaches the last frame
  std::vector<float> samples;
  for (int i = 0; i < kFrames * int32_t{kDense}; ++i) samples.push_back(coefficient(random));
  ClipFixture fixture;
  fixture.Streamed(StreamWords(frames), kStreamed);
  fixture.Dense(kFrames, kDense, 30.0f, 0.1f, samples);
  fixture.Constants({4.5f, -1.0f});

  // Covers a time before the first frame, repeats (0, 1), jumps back (0.3, 1.5, 0.1, -0.5) and,
  // last, a time exactly on a frame, where the frame must already count as reached.
  const std::vector<float> times = {-1.0f, -0.25f, -0.2f, 0.0f, 0.0f, 0.1f, 0.11f, 0.2f,  0.45f, 0.5f,          1.0f,
                                    1.0f,  0.3f,   0.35f, 2.0f, 1.5f, 3.5f, 0.1f,  -0.5f, 5.0f,  frames[7].time};
  // One sampler serves all times, since a jump back keeps old segments. At -0.5, following 0.1, no
  // frame is read and the segments left from 0.1 are evaluated at a negative offset; a fresh
  // sampler would give 0 there, as it does at -1.
  Sampler sampler(*fixture.clip);
  std::vector<std::vector<float>> ours;
  for (float t : times) ours.push_back(sampler.At(*fixture.clip, t));

  std::ostringstream input;
  // Nine significant digits bring every float back unchanged from text, so both sides evaluate the
  // same data.
  input.precision(9);
  input << kStreamed << ' ' << kDense << ' ' << kFrames << " 30 0.1\n";
  for (const Frame& frame : frames) {
    input << frame.time;
    for (const Key& key : frame.keys)
      input << ' ' << key.curve << ' ' << key.c0 << ' ' << key.c1 << ' ' << key.c2 << ' ' << key.c3;
    input << '\n';
  }
  input << "samples";
  for (float s : samples) input << ' ' << s;
  input << "\nconstants 4.5 -1\ntimes";
  for (float t : times) input << ' ' << t;
  input << '\n';
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(R"(import sys
import numpy as np
lines = sys.stdin.read().split('\n')
S, D, F, rate, begin = lines[0].split()
S, D, F = int(S), int(D), int(F)
rate, begin = np.float32(rate), np.float32(begin)
frames = []
i = 1
while not lines[i].startswith('samples'):
    parts = lines[i].split()
    keys = [(int(parts[k]), np.array([float(x) for x in parts[k + 1:k + 5]], dtype=np.float32))
            for k in range(1, len(parts), 5)]
    frames.append((np.float32(parts[0]), keys))
    i += 1
samples = np.array([float(x) for x in lines[i].split()[1:]], dtype=np.float32).reshape(F, D)
constants = np.array([float(x) for x in lines[i + 1].split()[1:]], dtype=np.float32)
times = [np.float32(x) for x in lines[i + 2].split()[1:]]
# The cache's model: a segment per curve kept across samples (a jump back rereads from the first
# frame but forgets no segment), frames read while their time is not above the sample time.
segments = [None] * S
position, last = 0, np.float32(-np.inf)
f32 = np.float32
for t in times:
    if t < last:
        position = 0
    if t != last:
        while position < len(frames) and frames[position][0] <= t:
            ft, keys = frames[position]
            for curve, co in keys:
                segments[curve] = (ft, co)
            position += 1
    last = t
    out = []
    for seg in segments:
        if seg is None:
            out.append(f32(0))
        else:
            d = f32(t - seg[0])
            a, b, cc, dd = seg[1]
            out.append(f32(dd + d * f32(cc + d * f32(b + d * a))))
    u = f32(f32(t - begin) * rate)
    n = int(np.trunc(u))
    f = f32(u - f32(np.trunc(u)))
    fa = min(max(n, 0), F - 1)
    fb = 0 if n + 1 <= 0 else min(n + 1, F - 1)
    out.extend(list(samples[fa] + f * (samples[fb] - samples[fa])))
    out.extend(list(constants))
    print(' '.join(repr(float(v)) for v in out))
)",
                                    input.str(), &lines));
  ASSERT_EQ(lines.size(), times.size());
  for (size_t i = 0; i < times.size(); ++i) {
    std::istringstream row(lines[i]);
    // Columns are 0 to 6 streamed, 7 to 9 dense, 10 and 11 constant, in the order the script
    // appends them.
    for (size_t c = 0; c < ours[i].size(); ++c) {
      double expected;
      ASSERT_TRUE(row >> expected);
      EXPECT_NEAR(ours[i][c], expected, 1e-6) << "time " << times[i] << " curve " << c;
    }
  }
  EXPECT_EQ(ours[0][2], 0.0f);  // before any key
}

TEST(ClipSampling, StreamedCacheReadsOnlyNewFramesAndRewindsOnAnEarlierTime) {
  ClipFixture fixture;
  fixture.Streamed(
      StreamWords({{0.0f, {{0, 0, 0, 1, 10}}}, {1.0f, {{0, 0, 0, 0, 20}}}, {2.0f, {{0, 0, 0, 0, 30}}}, {100.0f, {}}}),
      1);
  Sampler sampler(*fixture.clip);
  // A single call passes three frames, and the last key read for the curve wins.
  EXPECT_EQ(sampler.At(*fixture.clip, 2.0f)[0], 30.0f);
  const uint32_t after = sampler.memory->m_ReadOffset;
  // Three frames of 28 bytes each; the frame at 100 is not yet due and stays unread.
  EXPECT_EQ(after, 3u * 28u);
  // The same time reads nothing.
  EXPECT_EQ(sampler.At(*fixture.clip, 2.0f)[0], 30.0f);
  EXPECT_EQ(sampler.memory->m_ReadOffset, after);
  // Earlier: rewinds and reads from the first frame again.
  EXPECT_EQ(sampler.At(*fixture.clip, 1.0f)[0], 20.0f);  // exactly at a frame: that frame's key, c3
  // After the rewind only the frames at 0 and 1 are consumed.
  EXPECT_EQ(sampler.memory->m_ReadOffset, 2u * 28u);
  // Earlier than 1, so it rewinds again and evaluates the first key: 10 + 1 * 0.5.
  EXPECT_FLOAT_EQ(sampler.At(*fixture.clip, 0.5f)[0], 10.5f);
  // The single-curve path shares the same memory and moves forward again over the frames at 1 and
  // 2.
  EXPECT_EQ(kinemo::SampleClipCurve(*fixture.clip, 2.5f, *sampler.memory, 0), 30.0f);
}

TEST(ClipSampling, DenseFramesAndFractions) {
  struct Case {
    int32_t frameCount;
    float time;
    int32_t first, second;
    float fraction;
  };
  // At 30 samples a second, 0.05 is position 1.5: frames 1 and 2, half way. Truncation goes toward
  // zero, so -0.01 gives position -0.3, frames 0 and 1 and a negative fraction. At -1 both frames
  // clamp to 0, at 10 both clamp to 9, and NaN selects frame 0 twice.
  for (const Case& c : {Case{10, 0.05f, 1, 2, 0.5f}, Case{10, 10.0f, 9, 9, 0.0f}, Case{10, -0.01f, 0, 1, -0.3f},
                        Case{10, -1.0f, 0, 0, -0.0f}, Case{10, 0.3f, 9, 9, 0.0f}, Case{1, 0.5f, 0, 0, 0.0f},
                        Case{1, -0.01f, 0, 0, -0.3f}, Case{10, NAN, 0, 0, NAN}}) {
    kinemo::DenseClip dense;
    dense.m_FrameCount = c.frameCount;
    dense.m_SampleRate = 30.0f;
    const kinemo::DenseFrames frames = kinemo::GetDenseClipFrames(dense, c.time);
    EXPECT_EQ(frames.first, c.first) << c.time;
    EXPECT_EQ(frames.second, c.second) << c.time;
    // From 0.3 on both frames are the same in these cases, so the fraction cannot change a sample
    // and is left unchecked. NaN would fail any nearness test.
    if (!std::isnan(c.fraction) && c.time < 0.3f) {
      EXPECT_NEAR(frames.fraction, c.fraction, 1e-5f) << c.time;
    }
  }
  // One frame returns that frame at every time.
  ClipFixture fixture;
  fixture.Dense(1, 2, 30.0f, 0.0f, {3.0f, -4.0f});
  for (float t : {-5.0f, 0.0f, 0.01f, 7.0f}) {
    EXPECT_EQ(kinemo::SampleDenseClipCurve(fixture.clip->m_DenseClip, 1, t), -4.0f) << t;
  }
}

TEST(ClipSampling, ConstantCurvesUpToTheRequestedCount) {
  ClipFixture fixture;
  fixture.Constants({1.0f, 2.0f, 3.0f});
  EXPECT_EQ(Sampler(*fixture.clip).At(*fixture.clip, 0.0f), (std::vector<float>{1.0f, 2.0f, 3.0f}));
  // A smaller request cuts the output off at its end.
  EXPECT_EQ(Sampler(*fixture.clip, 2).At(*fixture.clip, 0.0f), (std::vector<float>{1.0f, 2.0f}));
  Sampler sampler(*fixture.clip);
  EXPECT_EQ(kinemo::SampleClipCurve(*fixture.clip, 0.0f, *sampler.memory, 2), 3.0f);
  // Index 3 is one past the last curve and reads as 0.
  EXPECT_EQ(kinemo::SampleClipCurve(*fixture.clip, 0.0f, *sampler.memory, 3), 0.0f);
  kinemo::ClipMuscleConstant muscle;
  // Without a clip set the count is 0.
  EXPECT_EQ(kinemo::GetClipCurveCount(muscle), 0u);
  muscle.m_Clip.Set(fixture.clip);
  EXPECT_EQ(kinemo::GetClipCurveCount(muscle), 3u);
}

// A key for curve 5 or -1 in a clip of two streamed curves, and a last frame whose key count runs past
// the data, where words that look like a key for curve 0 lie behind the stream.
TEST(ClipSampling, TheKeyStreamIsReadWithinItsDataAndOnlyForStreamedCurves) {
  std::vector<uint32_t> words = StreamWords(
      {{0.0f, {{0, 0, 0, 0, 1}, {5, 0, 0, 0, 77}, {-1, 0, 0, 0, 66}, {1, 0, 0, 0, 2}}}, {1.0f, {{1, 0, 0, 0, 3}}}});
  words.back() = 0;  // the second frame's key lies past the stream: its count claims one key, no words remain
  const std::vector<uint32_t> behind = {0, 0, 0, 0, std::bit_cast<uint32_t>(99.0f)};
  // Removes the second frame's key but leaves its header. The first frame takes 2 + 4 * 5 = 22
  // words, so 24 remain, the last being a key count of 1.
  words.erase(words.end() - 5, words.end());
  std::vector<uint32_t> all = words;
  // Together with the four words that follow, this forms a whole key: curve 0, c0 to c2 zero, c3 =
  // 99.
  all.insert(all.end(), {0u});  // what the key count would read as its curve: 0
  all.insert(all.end(), behind.begin() + 1, behind.end());
  ClipFixture fixture;
  fixture.Streamed(all, 2);
  // All 29 words are in memory but only 24 are declared, so an overrun shows up as a wrong value
  // and not as a crash.
  fixture.clip->m_StreamedClip.m_DataCount = static_cast<uint32_t>(words.size());
  // Cache entries past the two curves: a key for curve 5 would land here.
  kinemo::memory::KinemoAllocator heap(kMemTempAlloc);
  // Built by hand so that the cache array can be larger than its declared count; entries 2 to 7
  // act as guards.
  ClipMemory memory;
  std::vector<kinemo::StreamedCurveKey> cache(8);
  memory.m_Cache = cache.data();
  memory.m_CacheCount = 2;
  // Earlier than any sample time, so the first call counts as a move forward.
  memory.m_CacheTime = -INFINITY;
  float values[2];
  // Keys for curves 5 and -1 must be stepped over, not end the frame: curve 1's key comes after
  // them and supplies the 2.
  kinemo::SampleStreamedClip(fixture.clip->m_StreamedClip, memory, values, 0.5f);
  EXPECT_EQ(values[0], 1.0f);
  EXPECT_EQ(values[1], 2.0f);
  // An unchecked key for curve 5 would leave 77 in entry 5.
  for (size_t i = 2; i < cache.size(); ++i) EXPECT_EQ(cache[i].c3, 0.0f) << i;
  // Time 2 reaches the cut-off frame at 1, and both curves keep the segments they had.
  kinemo::SampleStreamedClip(fixture.clip->m_StreamedClip, memory, values, 2.0f);
  EXPECT_EQ(values[0], 1.0f);  // not 99 from behind the data
  EXPECT_EQ(values[1], 2.0f);
  // The offset is in bytes, so the limit is 24 * 4 = 96.
  EXPECT_LE(memory.m_ReadOffset, words.size() * 4);
}

// Frame count 0 and samples fewer than frames x curves: the dense curves sample as 0 and the clip is
// reported corrupt once.
TEST(ClipSampling, DenseSamplesThatDoNotCoverTheirFramesSampleAsZeroAndAreReportedOnce) {
  // Messages already reported once in this process would otherwise be suppressed and the search
  // below would find nothing.
  ClearLogMessageOnceSet();
  LogCapture log;
  // Values before and behind the samples that an unchecked read would take.
  const std::vector<float> memory = {55.0f, 1.0f, 2.0f, 3.0f, 44.0f, 44.0f, 44.0f, 44.0f};
  struct Case {
    int32_t frames;
    uint32_t curves;
    uint32_t sampleCount;
    float time;
  };
  // The third case needs 3 * 2 = 6 samples and has 3. Time 0.1 falls on the last frame, whose
  // values would be samples 4 and 5, both 44 in the memory behind.
  for (const Case& c : {Case{0, 1, 3, 0.0f}, Case{0, 1, 0, 0.5f}, Case{3, 2, 3, 0.1f}, Case{-2, 1, 3, 0.0f}}) {
    ClipFixture fixture;
    // Starts at the 1.0, with 55 just before it. The fixture keeps this pointer, so the vector is
    // declared outside the loop.
    fixture.Dense(c.frames, c.curves, 30.0f, 0.0f, memory.data() + 1, c.sampleCount);
    Sampler sampler(*fixture.clip);
    const std::vector<float> values = sampler.At(*fixture.clip, c.time);
    for (float v : values) EXPECT_EQ(v, 0.0f) << c.frames << " " << c.sampleCount;
    // The single-curve path must give 0 as well, here for the last curve.
    EXPECT_EQ(kinemo::SampleDenseClipCurve(fixture.clip->m_DenseClip, c.curves - 1, c.time), 0.0f);
  }
  const std::string all = log.All();
  const std::string message = "dense samples do not cover";
  const size_t first = all.find(message);
  EXPECT_NE(first, std::string::npos);
  // Four bad clips, each sampled through both paths, leave one message in all. The search resumes
  // one character after the first match.
  EXPECT_EQ(all.find(message, first + 1), std::string::npos) << all;
  // Lets later tests see their own first report.
  ClearLogMessageOnceSet();
}

}  // namespace
