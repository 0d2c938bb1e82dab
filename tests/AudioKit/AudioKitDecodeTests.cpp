// The audio kit's sounds from every format it reads, checked against decoders written apart from it:
// WAVE through Python's wave module, Ogg Vorbis against oggdec, MPEG audio against ffmpeg, tracker music
// by the note it plays, banks from an independent writer in both byte orders; and opens on the kit's
// loading thread.
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "AudioKit/AudioKitTestSupport.h"
#include "Platform/Audio/AudioKitDecode.h"

namespace kit_decode_test {

using namespace audiokit;

bool Shell(const std::string& line) { return std::system((line + " >/dev/null 2>&1").c_str()) == 0; }

std::string Python(const char* script) {
  return std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir + "/AudioKit/" + script + " ";
}

std::string Quote(const std::string& path) { return "'" + path + "'"; }

// A tool from the set-up is part of the check: without it the test fails.
void RequireTool(const char* name) {
  ASSERT_TRUE(Shell(std::string("command -v ") + name)) << name << " is missing: run scripts/setup.sh";
}

using audiokit_test::WriteTone;

struct PeerComparison {
  long kitFrames = -1, referenceFrames = -1;
  double difference = -1.0;
};

// Writes the sound's decoded samples to raw and asks the peer to compare them with the reference.
PeerComparison Compare(const Sound& sound, const std::string& raw, const char* kind, const std::string& reference) {
  {
    std::ofstream out(raw, std::ios::binary);
    out.write(reinterpret_cast<const char*>(sound.m_Samples),
              static_cast<std::streamsize>(sound.m_Frames * static_cast<size_t>(sound.m_Channels) * sizeof(float)));
  }
  PeerComparison comparison;
  const std::string line = Python("decoded_peer.py") + Quote(raw) + " " + std::to_string(sound.m_Channels) + " " + kind +
                           " " + Quote(reference);
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return comparison;
  char text[256] = {};
  const bool got = std::fgets(text, sizeof(text), pipe) != nullptr;
  if (pclose(pipe) == 0 && got)
    std::sscanf(text, "%ld %ld %lf", &comparison.kitFrames, &comparison.referenceFrames, &comparison.difference);
  return comparison;
}

int32_t WaitForOpen(Sound* sound) {
  int32_t state = kOpenStateLoading;
  while (sound->getOpenState(&state) == kOK && state == kOpenStateLoading) std::this_thread::yield();
  return state;
}

class KitDecodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    audiokit_test::gClock = 0.0;
    SetOutputClock(&audiokit_test::TestClock);
    ASSERT_EQ(System_Create(&m_System), kOK);
    SetCaptureOutput(m_Folder.File("capture.wav").c_str());
    ASSERT_EQ(m_System->setSoftwareFormat(48000, kSoundFormatPCMFloat, 0, 6, kResamplerLinear), kOK);
    ASSERT_EQ(m_System->init(64, 0, nullptr), kOK);
  }
  void TearDown() override {
    if (m_System != nullptr) m_System->release();
    SetOutputClock(nullptr);
    SetCaptureOutput(nullptr);
    ClearInjectedFailures();
  }
  Sound* Open(const std::string& path, int32_t type = 0, uint32_t mode = 0, Result expected = kOK) {
    CreateSoundExInfo info{};
    info.suggestedSoundType = type;
    Sound* sound = nullptr;
    EXPECT_EQ(m_System->createSound(path.c_str(), mode, &info, &sound), expected) << path;
    return sound;
  }

  System* m_System = nullptr;
  audiokit_test::TempFolder m_Folder;
};

// Every WAVE sample format decodes to the values Python's wave module reads, alone or inside a bank of
// either byte order, whose sub-sounds come out in table order.
TEST_F(KitDecodeTest, WaveSoundsAndBankSubSoundsEqualTheirSamples) {
  struct Tone {
    const char* width;
    int channels;
    int rate;
  };
  const Tone tones[] = {{"1", 1, 22050}, {"2", 2, 48000}, {"3", 1, 44100}, {"4", 2, 48000}, {"float", 1, 32000}};
  std::vector<std::string> files;
  for (const Tone& tone : tones) {
    files.push_back(m_Folder.File(("tone" + std::to_string(files.size()) + ".wav").c_str()));
    ASSERT_TRUE(WriteTone(files.back(), 3000 + 17 * static_cast<int>(files.size()), tone.channels, tone.rate,
                          tone.width, 330.0, 0.7));
  }
  for (size_t i = 0; i < files.size(); ++i) {
    Sound* sound = Open(files[i]);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->m_Type, kSoundTypeWAV);
    EXPECT_EQ(sound->m_Rate, tones[i].rate);
    const PeerComparison c = Compare(*sound, m_Folder.File("kit.raw"), "wav", files[i]);
    EXPECT_EQ(c.kitFrames, c.referenceFrames) << tones[i].width;
    EXPECT_GT(c.kitFrames, 3000) << tones[i].width;
    EXPECT_LE(c.difference, 1e-6) << tones[i].width;
    sound->release();
  }
  for (const char* order : {"little", "big"}) {
    const std::string bank = m_Folder.File((std::string("bank-") + order + ".bank").c_str());
    std::string line = Python("bank_writer.py") + Quote(bank) + " " + order;
    for (const std::string& file : files) line += " " + Quote(file);
    ASSERT_TRUE(Shell(line));
    for (const int32_t suggested : {kSoundTypeBank, kSoundTypeUnknown}) {
      Sound* sound = Open(bank, suggested);
      ASSERT_NE(sound, nullptr) << order;
      EXPECT_EQ(sound->m_Type, kSoundTypeBank);
      int count = 0;
      ASSERT_EQ(sound->getNumSubSounds(&count), kOK);
      ASSERT_EQ(count, static_cast<int>(files.size())) << order;
      for (int i = 0; i < count; ++i) {
        Sound* sub = nullptr;
        ASSERT_EQ(sound->getSubSound(i, &sub), kOK);
        EXPECT_EQ(sub->m_Rate, tones[i].rate) << order << " " << i;
        const PeerComparison c = Compare(*sub, m_Folder.File("sub.raw"), "wav", files[static_cast<size_t>(i)]);
        EXPECT_EQ(c.kitFrames, c.referenceFrames) << order << " " << i;
        EXPECT_LE(c.difference, 1e-6) << order << " " << i;
        // A sub-sound goes with its bank.
        EXPECT_EQ(sub->release(), kErrInvalidParam);
      }
      Sound* none = nullptr;
      EXPECT_EQ(sound->getSubSound(count, &none), kErrInvalidParam);
      EXPECT_EQ(none, nullptr);
      // The bank itself has nothing to play; its sub-sounds play.
      Channel* channel = nullptr;
      EXPECT_EQ(m_System->playSound(-1, sound, false, &channel), kErrInvalidParam);
      Sound* sub = nullptr;
      ASSERT_EQ(sound->getSubSound(1, &sub), kOK);
      ASSERT_EQ(m_System->playSound(-1, sub, false, &channel), kOK);
      bool playing = false;
      EXPECT_EQ(channel->isPlaying(&playing), kOK);
      // Releasing the bank stops what plays its sub-sounds.
      EXPECT_EQ(sound->release(), kOK);
      EXPECT_EQ(channel->isPlaying(&playing), kErrInvalidHandle);
    }
  }
  // A plain sound is refused when a bank is asked for, and a plain one has no sub-sounds.
  EXPECT_EQ(Open(files[0], kSoundTypeBank, 0, kErrFormat), nullptr);
  Sound* plain = Open(files[0]);
  int count = -1;
  ASSERT_EQ(plain->getNumSubSounds(&count), kOK);
  EXPECT_EQ(count, 0);
}

// A WAVE file without frames, as Python's wave module writes it, opens as an empty sound.
TEST_F(KitDecodeTest, AWaveWithoutFramesOpensEmpty) {
  const std::string empty = m_Folder.File("empty.wav");
  ASSERT_TRUE(WriteTone(empty, 0, 2, 48000, "2", 440.0, 0.5));
  Sound* sound = Open(empty);
  ASSERT_NE(sound, nullptr);
  unsigned length = 1;
  EXPECT_EQ(sound->getLength(&length, kTimeUnitPCM), kOK);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(sound->release(), kOK);
}

// Banks whose table or ranges leave the bytes, that nest a bank or carry a sub-sound the kit cannot
// read are refused whole, by a blocking open's result or a non-blocking open's state.
TEST_F(KitDecodeTest, BrokenBanksAreRefused) {
  const std::string tone = m_Folder.File("tone.wav");
  ASSERT_TRUE(WriteTone(tone, 400, 1, 48000, "2", 440.0, 0.5));
  const std::string good = m_Folder.File("good.bank");
  ASSERT_TRUE(Shell(Python("bank_writer.py") + Quote(good) + " little " + Quote(tone)));
  const std::string junk = m_Folder.File("junk.bin");
  {
    std::ofstream out(junk, std::ios::binary);
    out << "not a sound at all, just words";
  }
  const std::string nested = m_Folder.File("nested.bank");
  ASSERT_TRUE(Shell(Python("bank_writer.py") + Quote(nested) + " big " + Quote(tone) + " " + Quote(good)));
  const std::string withJunk = m_Folder.File("with-junk.bank");
  ASSERT_TRUE(Shell(Python("bank_writer.py") + Quote(withJunk) + " little " + Quote(tone) + " " + Quote(junk)));
  std::vector<char> bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  struct Case {
    const char* name;
    size_t at;  // where the bytes are changed (or cut, for the size)
    std::vector<uint8_t> bytes;
    size_t cut;  // bytes kept, 0 for all
  };
  const Case cases[] = {
      {"version 2", 4, {2, 0, 0, 0}, 0},
      {"count past the table", 8, {2, 0, 0, 0}, 0},
      {"table past the end", 12, {0xFF, 0xFF, 0, 0}, 0},
      {"table inside the header", 12, {4, 0, 0, 0}, 0},
      {"sub-sound past the end", 20, {0xFF, 0xFF, 0xFF, 0x00}, 0},
      {"sub-sound cut short", 0, {}, 60},
  };
  std::vector<std::string> broken = {nested, withJunk};
  for (const Case& c : cases) {
    std::vector<char> changed = bytes;
    for (size_t i = 0; i < c.bytes.size(); ++i) changed[c.at + i] = static_cast<char>(c.bytes[i]);
    if (c.cut != 0) changed.resize(c.cut);
    broken.push_back(m_Folder.File((std::string(c.name) + ".bank").c_str()));
    std::ofstream out(broken.back(), std::ios::binary);
    out.write(changed.data(), static_cast<std::streamsize>(changed.size()));
  }
  for (const std::string& path : broken) {
    EXPECT_EQ(Open(path, kSoundTypeBank, 0, kErrFormat), nullptr) << path;
    Sound* sound = Open(path, kSoundTypeBank, kModeNonBlocking);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(WaitForOpen(sound), kOpenStateError) << path;
    EXPECT_EQ(sound->release(), kOK);
  }
  Sound* sound = Open(good, kSoundTypeBank);
  ASSERT_NE(sound, nullptr);
  int count = 0;
  EXPECT_EQ(sound->getNumSubSounds(&count), kOK);
  EXPECT_EQ(count, 1);
}

// Ogg Vorbis from oggenc decodes within 1e-3 of oggdec's decode, frame for frame.
TEST_F(KitDecodeTest, VorbisMatchesTheReferenceDecoder) {
  RequireTool("oggenc");
  RequireTool("oggdec");
  for (const int channels : {1, 2}) {
    const std::string tone = m_Folder.File("tone.wav");
    const std::string ogg = m_Folder.File("tone.ogg");
    const std::string reference = m_Folder.File("reference.wav");
    ASSERT_TRUE(WriteTone(tone, 44100, channels, 44100, "2", 523.25, 0.6));
    ASSERT_TRUE(Shell("oggenc -Q -q 4 -o " + Quote(ogg) + " " + Quote(tone)));
    ASSERT_TRUE(Shell("oggdec -Q -b 16 -o " + Quote(reference) + " " + Quote(ogg)));
    Sound* sound = Open(ogg);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->m_Type, kSoundTypeOggVorbis);
    EXPECT_EQ(sound->m_Channels, channels);
    EXPECT_EQ(sound->m_Rate, 44100);
    const PeerComparison c = Compare(*sound, m_Folder.File("kit.raw"), "wav", reference);
    EXPECT_EQ(c.kitFrames, 44100) << channels;
    EXPECT_EQ(c.kitFrames, c.referenceFrames) << channels;
    EXPECT_GE(c.difference, 0.0) << channels;
    EXPECT_LE(c.difference, 1e-3) << channels;
    sound->release();
  }
}

// The decoder's working buffer is reused from one decode to the next: a stream decoded after another
// one comes out byte for byte as it did before, whatever the other left in the buffer.
TEST_F(KitDecodeTest, VorbisDecodesTheSameBytesWhateverDecodedBefore) {
  RequireTool("oggenc");
  auto encode = [&](const char* name, int channels, double frequency) {
    const std::string tone = m_Folder.File((std::string(name) + ".wav").c_str());
    const std::string ogg = m_Folder.File((std::string(name) + ".ogg").c_str());
    EXPECT_TRUE(WriteTone(tone, 22050, channels, 44100, "2", frequency, 0.6));
    EXPECT_TRUE(Shell("oggenc -Q -q 4 -o " + Quote(ogg) + " " + Quote(tone)));
    std::ifstream in(ogg, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::vector<uint8_t> first = encode("first", 2, 523.25);
  const std::vector<uint8_t> other = encode("other", 1, 97.0);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(other.empty());
  DecodeArenaCache arenas;
  const DecodeAllocator allocator{[](void*, size_t size) { return std::malloc(size); },
                                  [](void*, void* pointer) { std::free(pointer); }, nullptr, &arenas};
  auto decode = [&](const std::vector<uint8_t>& bytes) {
    DecodedAudio decoded;
    EXPECT_EQ(DecodeSound(bytes.data(), bytes.size(), kSoundTypeOggVorbis, 48000, size_t{1} << 20, allocator, &decoded),
              kOK);
    std::vector<float> samples(decoded.samples, decoded.samples + decoded.frames * static_cast<size_t>(decoded.channels));
    std::free(decoded.samples);
    return samples;
  };
  const std::vector<float> before = decode(first);
  ASSERT_EQ(before.size(), 2u * 22050u);
  // A stream open across the next decode holds its buffer, so that decode works in another.
  StreamDecoder open;
  ASSERT_EQ(open.Open(other.data(), other.size(), kSoundTypeOggVorbis, 48000, allocator), kOK);
  const std::vector<float> alongside = decode(first);
  open.Close();
  EXPECT_FALSE(decode(other).empty());
  const std::vector<float> after = decode(first);
  ASSERT_EQ(alongside.size(), before.size());
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(std::memcmp(alongside.data(), before.data(), before.size() * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(after.data(), before.data(), before.size() * sizeof(float)), 0);
  arenas.Release(allocator);
}

// MPEG audio from lame decodes within 1e-3 of ffmpeg's decode of the same file.
TEST_F(KitDecodeTest, MpegMatchesTheReferenceDecoder) {
  RequireTool("lame");
  RequireTool("ffmpeg");
  for (const int channels : {1, 2}) {
    const std::string tone = m_Folder.File("tone.wav");
    const std::string mp3 = m_Folder.File("tone.mp3");
    const std::string reference = m_Folder.File("reference.raw");
    ASSERT_TRUE(WriteTone(tone, 48000, channels, 48000, "2", 440.0, 0.6));
    ASSERT_TRUE(Shell("lame --quiet -b 128 " + Quote(tone) + " " + Quote(mp3)));
    ASSERT_TRUE(Shell("ffmpeg -nostdin -loglevel error -y -i " + Quote(mp3) + " -f f32le -acodec pcm_f32le " +
                    Quote(reference)));
    Sound* sound = Open(mp3);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->m_Type, kSoundTypeMPEG);
    EXPECT_EQ(sound->m_Channels, channels);
    EXPECT_EQ(sound->m_Rate, 48000);
    const PeerComparison c = Compare(*sound, m_Folder.File("kit.raw"), "f32", reference);
    EXPECT_EQ(c.kitFrames, c.referenceFrames) << channels;
    EXPECT_GE(c.kitFrames, 48000) << channels;
    EXPECT_GE(c.difference, 0.0) << channels;
    EXPECT_LE(c.difference, 1e-3) << channels;
    sound->release();
  }
}

// A tracker module renders in stereo at the output's rate and sounds at the note it plays.
TEST_F(KitDecodeTest, TrackerMusicSoundsAtItsNote) {
  const std::string mod = m_Folder.File("tone.mod");
  ASSERT_TRUE(Shell(Python("mod_writer.py") + Quote(mod) + " 428 32"));
  Sound* sound = Open(mod);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->m_Type, kSoundTypeMOD);
  EXPECT_EQ(sound->m_Channels, 2);
  EXPECT_EQ(sound->m_Rate, 48000);
  // One pattern of 64 rows at 6 ticks of 20 ms, and the last note's short fade.
  EXPECT_GE(static_cast<double>(sound->m_Frames) / 48000.0, 7.68);
  EXPECT_LE(static_cast<double>(sound->m_Frames) / 48000.0, 7.9);
  const std::string raw = m_Folder.File("kit.raw");
  {
    std::ofstream out(raw, std::ios::binary);
    out.write(reinterpret_cast<const char*>(sound->m_Samples),
              static_cast<std::streamsize>(sound->m_Frames * 2 * sizeof(float)));
  }
  const audiokit_test::PeerReading reading = audiokit_test::ReadWithPeer("raw '" + raw + "' 2 48000");
  EXPECT_NEAR(reading.frequency, 3546895.0 / 428.0 / 32.0, 2.0);
  EXPECT_GT(reading.peak, 0.05);
  // Asked for another tracker type, the module is refused.
  EXPECT_EQ(Open(mod, kSoundTypeXM, 0, kErrFormat), nullptr);
}

// A file's sound may sit inside a bigger file: the extra info's offset and length pick it out.
TEST_F(KitDecodeTest, AnOffsetAndLengthPickASoundOutOfAFile) {
  const std::string tone = m_Folder.File("tone.wav");
  ASSERT_TRUE(WriteTone(tone, 1000, 1, 48000, "2", 440.0, 0.5));
  std::vector<char> bytes;
  {
    std::ifstream in(tone, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string packed = m_Folder.File("packed.bin");
  {
    std::ofstream out(packed, std::ios::binary);
    out << std::string(333, 'x');
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out << std::string(100, 'y');
  }
  CreateSoundExInfo info{};
  info.fileOffset = 333;
  info.length = static_cast<unsigned>(bytes.size());
  Sound* sound = nullptr;
  ASSERT_EQ(m_System->createSound(packed.c_str(), 0, &info, &sound), kOK);
  const PeerComparison c = Compare(*sound, m_Folder.File("kit.raw"), "wav", tone);
  EXPECT_EQ(c.kitFrames, 1000);
  EXPECT_EQ(c.referenceFrames, 1000);
  EXPECT_LE(c.difference, 1e-6);
  info.fileOffset = 334;
  EXPECT_EQ(m_System->createSound(packed.c_str(), 0, &info, &sound), kErrFormat);
  info.fileOffset = 100000;
  EXPECT_EQ(m_System->createSound(packed.c_str(), 0, &info, &sound), kErrFileEOF);
}

// A file hook the test holds shut: the open waits on the kit's loading thread until the test lets go.
struct HeldHook {
  std::mutex lock;
  std::condition_variable changed;
  bool entered = false;
  bool released = false;
};
HeldHook* gHeld = nullptr;

Result HeldOpen(const char* name, int, unsigned* size, void** handle, void**) {
  {
    std::unique_lock<std::mutex> hold(gHeld->lock);
    gHeld->entered = true;
    gHeld->changed.notify_all();
    gHeld->changed.wait(hold, [] { return gHeld->released; });
  }
  std::FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return kErrFileNotFound;
  std::fseek(file, 0, SEEK_END);
  *size = static_cast<unsigned>(std::ftell(file));
  std::fseek(file, 0, SEEK_SET);
  *handle = file;
  return kOK;
}
Result HeldClose(void* handle, void*) {
  std::fclose(static_cast<std::FILE*>(handle));
  return kOK;
}
Result HeldRead(void* handle, void* buffer, unsigned size, unsigned* read, void*) {
  *read = static_cast<unsigned>(std::fread(buffer, 1, size, static_cast<std::FILE*>(handle)));
  return *read < size ? kErrFileEOF : kOK;
}
Result HeldSeek(void* handle, unsigned position, void*) {
  return std::fseek(static_cast<std::FILE*>(handle), position, SEEK_SET) == 0 ? kOK : kErrFileBad;
}

// A non-blocking open returns at once and answers "not ready" while the loading thread reads; once it is
// done the sound plays, and a bank's sub-sounds appear with it.
TEST_F(KitDecodeTest, NonBlockingOpensLoadOnTheKitThread) {
  const std::string tone = m_Folder.File("tone.wav");
  ASSERT_TRUE(WriteTone(tone, 4800, 1, 48000, "2", 440.0, 0.5));
  const std::string bank = m_Folder.File("tones.bank");
  ASSERT_TRUE(Shell(Python("bank_writer.py") + Quote(bank) + " big " + Quote(tone) + " " + Quote(tone)));
  HeldHook held;
  gHeld = &held;
  // The file hooks are set before init.
  m_System->close();
  ASSERT_EQ(m_System->setFileSystem(&HeldOpen, &HeldClose, &HeldRead, &HeldSeek, -1), kOK);
  ASSERT_EQ(m_System->init(64, 0, nullptr), kOK);
  Sound* first = Open(bank, kSoundTypeBank, kModeNonBlocking);
  Sound* second = Open(tone, 0, kModeNonBlocking);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  {
    std::unique_lock<std::mutex> hold(held.lock);
    held.changed.wait(hold, [&] { return held.entered; });
  }
  int32_t state = -1;
  EXPECT_EQ(first->getOpenState(&state), kOK);
  EXPECT_EQ(state, kOpenStateLoading);
  EXPECT_EQ(second->getOpenState(&state), kOK);
  EXPECT_EQ(state, kOpenStateLoading);
  Channel* channel = nullptr;
  EXPECT_EQ(m_System->playSound(-1, first, false, &channel), kErrNotReady);
  unsigned length = 0;
  EXPECT_EQ(first->getLength(&length, kTimeUnitPCM), kErrNotReady);
  int count = -1;
  EXPECT_EQ(first->getNumSubSounds(&count), kErrNotReady);
  EXPECT_EQ(first->setLoopPoints(0, kTimeUnitPCM, 10, kTimeUnitPCM), kErrNotReady);
  {
    std::lock_guard<std::mutex> hold(held.lock);
    held.released = true;
  }
  held.changed.notify_all();
  // Releasing a sound still loading waits for its open.
  EXPECT_EQ(second->release(), kOK);
  EXPECT_EQ(WaitForOpen(first), kOpenStateReady);
  ASSERT_EQ(first->getNumSubSounds(&count), kOK);
  EXPECT_EQ(count, 2);
  Sound* sub = nullptr;
  ASSERT_EQ(first->getSubSound(1, &sub), kOK);
  ASSERT_EQ(sub->getLength(&length, kTimeUnitPCM), kOK);
  EXPECT_EQ(length, 4800u);
  EXPECT_EQ(m_System->playSound(-1, sub, false, &channel), kOK);
  first->release();
  gHeld = nullptr;
}

// Opens run on the loading thread while the main thread plays, stops, mixes and releases: sounds released
// while still loading wait for their open, the others open whole.
TEST_F(KitDecodeTest, OpensRunBesideTheMainThreadsPlaysStopsAndReleases) {
  const std::string tone = m_Folder.File("tone.wav");
  ASSERT_TRUE(WriteTone(tone, 2400, 2, 48000, "2", 440.0, 0.5));
  const std::string bank = m_Folder.File("tones.bank");
  ASSERT_TRUE(Shell(Python("bank_writer.py") + Quote(bank) + " little " + Quote(tone) + " " + Quote(tone)));
  Sound* ready = Open(tone);
  ASSERT_NE(ready, nullptr);
  std::vector<Sound*> kept;
  for (int round = 0; round < 40; ++round) {
    Sound* opening = Open(round % 2 == 0 ? tone : bank, 0, kModeNonBlocking);
    ASSERT_NE(opening, nullptr);
    Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(-1, ready, false, &channel), kOK);
    audiokit_test::gClock += 0.005;
    m_System->update();
    channel->stop();
    if (round % 3 == 0) {
      EXPECT_EQ(opening->release(), kOK);
    } else {
      kept.push_back(opening);
    }
  }
  for (Sound* sound : kept) {
    EXPECT_EQ(WaitForOpen(sound), kOpenStateReady);
    int count = 0;
    ASSERT_EQ(sound->getNumSubSounds(&count), kOK);
    Sound* playable = sound;
    if (count > 0) {
      ASSERT_EQ(sound->getSubSound(count - 1, &playable), kOK);
    }
    unsigned length = 0;
    ASSERT_EQ(playable->getLength(&length, kTimeUnitPCM), kOK);
    EXPECT_EQ(length, 2400u);
    EXPECT_EQ(sound->release(), kOK);
  }
}

// The capture against the sounds mixed by Python (voices_peer.py): the largest difference, -1 when the
// peer failed or the capture is not frames long.
double CaptureDifference(const std::string& capture, const std::string& sources, const std::string& stretches,
                         long frames) {
  const std::string line = Python("voices_peer.py") + Quote(capture) + " " + sources + " -- " + stretches;
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return -1.0;
  char text[256] = {};
  const bool got = std::fgets(text, sizeof(text), pipe) != nullptr;
  long captured = -1;
  double difference = -1.0;
  if (pclose(pipe) != 0 || !got || std::sscanf(text, "%ld %lf", &captured, &difference) != 2) return -1.0;
  EXPECT_EQ(captured, frames) << line;
  return difference;
}

// A stream decodes as it plays: its open decodes about a second, the rest follows its channel, and what
// it plays and keeps equals the file (WAVE, against the samples Python reads) or oggdec's decode (Vorbis).
TEST_F(KitDecodeTest, AStreamDecodesAsItPlays) {
  RequireTool("oggenc");
  RequireTool("oggdec");
  const std::string tone = m_Folder.File("tone.wav");
  const std::string ogg = m_Folder.File("tone.ogg");
  const std::string reference = m_Folder.File("reference.wav");
  ASSERT_TRUE(WriteTone(tone, 144000, 1, 48000, "2", 440.0, 0.5));
  ASSERT_TRUE(Shell("oggenc -Q -q 4 -o " + Quote(ogg) + " " + Quote(tone)));
  ASSERT_TRUE(Shell("oggdec -Q -b 16 -o " + Quote(reference) + " " + Quote(ogg)));
  for (const std::string& source : {tone, ogg}) {
    Sound* sound = Open(source, 0, kModeCreateStream | kModeLoopOff);
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->m_Filling.load()) << source;
    EXPECT_GE(sound->m_Filled.load(), 48000u) << source;
    EXPECT_LT(sound->m_Filled.load(), 144000u) << "nothing plays it yet: " << source;
    unsigned length = 0;
    ASSERT_EQ(sound->getLength(&length, kTimeUnitPCM), kOK);
    EXPECT_EQ(length, 144000u) << "the length the stream tells: " << source;
    Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(-1, sound, false, &channel), kOK);
    // One update renders past the sound's end: every block waits for its frames.
    audiokit_test::gClock += 3.2;
    m_System->update();
    EXPECT_FALSE(sound->m_Filling.load()) << source;
    bool playing = true;
    EXPECT_EQ(channel->isPlaying(&playing), kErrInvalidHandle) << "it ended: " << source;
    if (source == ogg) {
      const PeerComparison c = Compare(*sound, m_Folder.File("kit.raw"), "wav", reference);
      EXPECT_EQ(c.kitFrames, c.referenceFrames);
      EXPECT_GE(c.difference, 0.0);
      EXPECT_LE(c.difference, 1e-3);
    }
    EXPECT_EQ(sound->release(), kOK);
  }
  m_System->close();
  const double difference =
      CaptureDifference(m_Folder.File("capture.wav"), Quote(tone), "0 153600 0:0", 307200);
  EXPECT_GE(difference, 0.0);
  EXPECT_LT(difference, 2e-4) << "the WAVE stream played whole, frame for frame";
}

// A position the fill has not reached answers 54 and asks the fill for it; asked again it is taken once
// decoded, and the stream plays on from there. A position past a stream's end fails once the fill knows
// the end.
TEST_F(KitDecodeTest, AStreamPositionAnswersNotReadyUntilItsFrameIsDecoded) {
  const std::string tone = m_Folder.File("tone.wav");
  ASSERT_TRUE(WriteTone(tone, 144000, 1, 48000, "2", 440.0, 0.5));
  Sound* sound = Open(tone, 0, kModeCreateStream | kModeLoopOff);
  ASSERT_NE(sound, nullptr);
  Channel* channel = nullptr;
  ASSERT_EQ(m_System->playSound(-1, sound, true, &channel), kOK);
  EXPECT_EQ(channel->setPosition(1000, kTimeUnitPCM), kOK) << "decoded at open";
  EXPECT_EQ(channel->setPosition(120000, kTimeUnitPCM), kErrNotReady);
  Result result = kErrNotReady;
  while ((result = channel->setPosition(120000, kTimeUnitPCM)) == kErrNotReady) std::this_thread::yield();
  EXPECT_EQ(result, kOK);
  ASSERT_EQ(channel->setPaused(false), kOK);
  audiokit_test::gClock += 0.5;
  m_System->update();
  Sound* other = Open(tone, 0, kModeCreateStream | kModeLoopOff);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->setLoopPoints(2112, kTimeUnitPCM, 140000, kTimeUnitPCM), kOK) << "an end the fill reaches later";
  Channel* late = nullptr;
  ASSERT_EQ(m_System->playSound(-1, other, true, &late), kOK);
  while ((result = late->setPosition(200000, kTimeUnitPCM)) == kErrNotReady) std::this_thread::yield();
  EXPECT_EQ(result, kErrInvalidParam) << "the fill found the end first";
  m_System->close();
  const double difference =
      CaptureDifference(m_Folder.File("capture.wav"), Quote(tone), "0 24000 0:-120000", 24000);
  EXPECT_GE(difference, 0.0);
  EXPECT_LT(difference, 2e-4) << "played from frame 120000 on";
  EXPECT_EQ(sound->release(), kOK);
  EXPECT_EQ(other->release(), kOK);
}

// Streams released while the loading thread fills them, opening or playing, on the main thread beside it.
TEST_F(KitDecodeTest, StreamsReleasedWhileTheyFill) {
  const std::string tone = m_Folder.File("tone.wav");
  ASSERT_TRUE(WriteTone(tone, 240000, 2, 48000, "2", 440.0, 0.5));
  for (int round = 0; round < 20; ++round) {
    Sound* sound = Open(tone, 0, kModeCreateStream | (round % 2 == 0 ? kModeNonBlocking : 0));
    ASSERT_NE(sound, nullptr);
    if (round % 2 == 0 && round % 4 == 0) {
      EXPECT_EQ(sound->release(), kOK);
      continue;
    }
    WaitForOpen(sound);
    Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(-1, sound, false, &channel), kOK);
    EXPECT_EQ(channel->setPosition(230000, kTimeUnitPCM), kErrNotReady);
    audiokit_test::gClock += 0.01;
    m_System->update();
    EXPECT_EQ(sound->release(), kOK);
  }
}

// A decoded sound started with a delay on the DSP clock sounds first at that frame of the capture.
TEST_F(KitDecodeTest, ADecodedSoundStartsAtTheFrameItsDelayGives) {
  RequireTool("oggenc");
  const std::string tone = m_Folder.File("tone.wav");
  const std::string ogg = m_Folder.File("tone.ogg");
  const std::string mod = m_Folder.File("tone.mod");
  ASSERT_TRUE(WriteTone(tone, 24000, 1, 48000, "2", 440.0, 0.5));
  ASSERT_TRUE(Shell("oggenc -Q -q 4 -o " + Quote(ogg) + " " + Quote(tone)));
  ASSERT_TRUE(Shell(Python("mod_writer.py") + Quote(mod) + " 428 32"));
  const std::string sources[] = {ogg, mod, tone};
  const uint64_t delays[] = {3000, 1234, 4097};
  for (size_t i = 0; i < 3; ++i) {
    const std::string capture = m_Folder.File(("capture" + std::to_string(i) + ".wav").c_str());
    if (i > 0) {
      m_System->close();
      audiokit_test::gClock = 0.0;
      SetCaptureOutput(capture.c_str());
      ASSERT_EQ(m_System->init(64, 0, nullptr), kOK);
    }
    Sound* sound = Open(sources[i]);
    ASSERT_NE(sound, nullptr);
    Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(-1, sound, true, &channel), kOK);
    uint32_t high = 0, low = 0;
    ASSERT_EQ(m_System->getDSPClock(&high, &low), kOK);
    const uint64_t start = ((uint64_t{high} << 32) | low) + delays[i];
    ASSERT_EQ(channel->setDelay(kDelayTypeDSPClockStart, static_cast<uint32_t>(start >> 32), static_cast<uint32_t>(start)),
              kOK);
    ASSERT_EQ(channel->setPaused(false), kOK);
    audiokit_test::gClock = 0.25;
    m_System->update();
    m_System->close();
    // A sound may open with frames too quiet for 16 bits: the capture sounds first between its first
    // frame that is not zero and its first that is clearly audible.
    const auto frameAbove = [&](float level) {
      size_t frame = 0;
      const size_t channels = static_cast<size_t>(sound->m_Channels);
      while (frame < sound->m_Frames) {
        bool above = false;
        for (size_t c = 0; c < channels; ++c) above = above || std::fabs(sound->m_Samples[frame * channels + c]) > level;
        if (above) break;
        ++frame;
      }
      return static_cast<long>(frame);
    };
    const audiokit_test::PeerReading reading = audiokit_test::ReadWithPeer("wav '" + (i > 0 ? capture : m_Folder.File("capture.wav")) + "'");
    EXPECT_GE(reading.first, static_cast<long>(start) + frameAbove(0.0f)) << sources[i];
    EXPECT_LE(reading.first, static_cast<long>(start) + frameAbove(2.0f / 32767.0f)) << sources[i];
    sound->release();
  }
}

}  // namespace kit_decode_test
