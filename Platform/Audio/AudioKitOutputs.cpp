// The three outputs: no sound and the capture follow a clock and mix on the system's update (the
// capture writing 16-bit PCM WAV as it goes, its header kept valid after every update); the SDL2 device
// mixes on SDL's thread whenever the device asks for a block.
#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "Platform/Audio/AudioKitOutput.h"

namespace audiokit {

int32_t GetCaptureSpeakerMode();
uint64_t GetCaptureRF64Threshold();

namespace {

// Mixes the frames from the output's start up to the clock's present, a buffer length at a time.
class ClockedOutput : public Output {
 public:
  Result Start(System& system) override {
    const size_t samples = static_cast<size_t>(system.m_BufferLength) * static_cast<size_t>(system.GetOutputChannels());
    m_Block = static_cast<float*>(system.Allocate(samples * sizeof(float), kMemoryTypeDSPBuffer));
    if (m_Block == nullptr) return kErrMemory;
    m_Start = OutputClockNow();
    m_Rendered = 0;
    const Result opened = Open(system);
    if (opened != kOK) {
      system.Free(m_Block, kMemoryTypeDSPBuffer);
      m_Block = nullptr;
    }
    return opened;
  }
  void Update(System& system) override {
    const double elapsed = OutputClockNow() - m_Start;
    const uint64_t target = elapsed > 0.0 ? static_cast<uint64_t>(std::floor(elapsed * system.m_SampleRate + 1e-6)) : 0;
    while (m_Rendered < target) {
      const uint64_t left = target - m_Rendered;
      const unsigned frames = left < system.m_BufferLength ? static_cast<unsigned>(left) : system.m_BufferLength;
      // Rendered in step with a clock, a block waits for the streams it plays rather than miss them.
      system.FeedStreams(frames, true);
      system.Mix(m_Block, frames);
      Deliver(system, m_Block, frames);
      m_Rendered += frames;
    }
    Flush(system);
  }
  void Stop(System& system) override {
    // What the clock reached since the last update is still owed.
    Update(system);
    Close(system);
    system.Free(m_Block, kMemoryTypeDSPBuffer);
    m_Block = nullptr;
  }

 protected:
  virtual Result Open(System&) { return kOK; }
  virtual void Deliver(System&, const float*, unsigned) {}
  virtual void Flush(System&) {}
  virtual void Close(System&) {}

 private:
  float* m_Block = nullptr;
  double m_Start = 0.0;
  uint64_t m_Rendered = 0;
};

class NoSoundOutput final : public ClockedOutput {
 public:
  int DriverCount() override { return 0; }
  void DriverName(int, char* name, int length) override { std::snprintf(name, static_cast<size_t>(length), "%s", ""); }
  int32_t DriverSpeakerMode(int) override { return kSpeakerModeStereo; }
};

void PutLE(uint8_t* at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The header: RIFF, a 28-byte chunk kept for the 64-bit sizes (JUNK, which readers skip, until the data
// outgrows 32-bit sizes; then ds64 under an RF64 header), fmt and data.
constexpr size_t kCaptureHeader = 12 + 36 + 24 + 8;

class CaptureOutput final : public ClockedOutput {
 public:
  int DriverCount() override { return 1; }
  void DriverName(int, char* name, int length) override {
    std::snprintf(name, static_cast<size_t>(length), "Capture to %s", GetCaptureOutputPath() ? GetCaptureOutputPath() : "");
  }
  int32_t DriverSpeakerMode(int) override { return GetCaptureSpeakerMode(); }

 protected:
  Result Open(System& system) override {
    const char* path = GetCaptureOutputPath();
    if (path == nullptr) return kErrOutputInit;
    m_File = std::fopen(path, "wb");
    if (m_File == nullptr) return kErrOutputInit;
    m_Channels = system.GetOutputChannels();
    m_Rate = system.m_SampleRate;
    m_DataBytes = 0;
    const size_t samples = static_cast<size_t>(system.m_BufferLength) * static_cast<size_t>(m_Channels);
    m_Pcm = static_cast<int16_t*>(system.Allocate(samples * sizeof(int16_t), kMemoryTypeDSPBuffer));
    if (m_Pcm == nullptr) {
      std::fclose(m_File);
      m_File = nullptr;
      return kErrMemory;
    }
    WriteHeader();
    return kOK;
  }
  void Deliver(System&, const float* block, unsigned frames) override {
    const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(m_Channels);
    for (size_t s = 0; s < samples; ++s) {
      const float clamped = block[s] > 1.0f ? 1.0f : (block[s] < -1.0f ? -1.0f : block[s]);
      m_Pcm[s] = static_cast<int16_t>(std::lrint(clamped * 32767.0f));
    }
    // Samples are little-endian in the file; this kit is built for little-endian hosts only.
    std::fwrite(m_Pcm, sizeof(int16_t), samples, m_File);
    m_DataBytes += samples * sizeof(int16_t);
  }
  void Flush(System&) override {
    WriteHeader();
    std::fseek(m_File, 0, SEEK_END);
    std::fflush(m_File);
  }
  void Close(System& system) override {
    WriteHeader();
    std::fclose(m_File);
    m_File = nullptr;
    system.Free(m_Pcm, kMemoryTypeDSPBuffer);
    m_Pcm = nullptr;
  }

 private:
  // A capture past the 4 GiB a plain header's sizes reach (or the test control's threshold) becomes
  // RF64: its 32-bit sizes say "see ds64", which holds the real ones.
  void WriteHeader() {
    uint8_t header[kCaptureHeader] = {};
    const uint64_t riffBytes = kCaptureHeader - 8 + m_DataBytes;
    const uint64_t threshold = GetCaptureRF64Threshold();
    const bool wide = riffBytes > 0xFFFFFFFFu || (threshold != 0 && m_DataBytes > threshold);
    std::memcpy(header, wide ? "RF64" : "RIFF", 4);
    PutLE(header + 4, wide ? 0xFFFFFFFFu : riffBytes, 4);
    std::memcpy(header + 8, "WAVE", 4);
    std::memcpy(header + 12, wide ? "ds64" : "JUNK", 4);
    PutLE(header + 16, 28, 4);
    if (wide) {
      PutLE(header + 20, riffBytes, 8);
      PutLE(header + 28, m_DataBytes, 8);
      PutLE(header + 36, m_DataBytes / (2 * static_cast<uint64_t>(m_Channels)), 8);
      PutLE(header + 44, 0, 4);  // no table of other chunks' sizes
    }
    std::memcpy(header + 48, "fmt ", 4);
    PutLE(header + 52, 16, 4);
    PutLE(header + 56, 1, 2);  // integer PCM
    PutLE(header + 58, static_cast<uint32_t>(m_Channels), 2);
    PutLE(header + 60, static_cast<uint32_t>(m_Rate), 4);
    PutLE(header + 64, static_cast<uint32_t>(m_Rate * m_Channels * 2), 4);
    PutLE(header + 68, static_cast<uint32_t>(m_Channels * 2), 2);
    PutLE(header + 70, 16, 2);
    std::memcpy(header + 72, "data", 4);
    PutLE(header + 76, wide ? 0xFFFFFFFFu : m_DataBytes, 4);
    std::fseek(m_File, 0, SEEK_SET);
    std::fwrite(header, 1, sizeof(header), m_File);
  }

  std::FILE* m_File = nullptr;
  int16_t* m_Pcm = nullptr;
  int m_Channels = 2;
  int m_Rate = 48000;
  uint64_t m_DataBytes = 0;
};

bool StartSDLAudio() {
  static const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  return started;
}

int32_t ModeForChannels(int channels) {
  switch (channels) {
    case 1: return 1;
    case 4: return 3;
    case 5: return 4;
    case 6: return 5;
    case 8: return 6;
    default: return kSpeakerModeStereo;
  }
}

class SDLOutput final : public Output {
 public:
  int DriverCount() override { return StartSDLAudio() ? SDL_GetNumAudioDevices(0) : 0; }
  void DriverName(int driver, char* name, int length) override {
    const char* text = StartSDLAudio() ? SDL_GetAudioDeviceName(driver, 0) : nullptr;
    std::snprintf(name, static_cast<size_t>(length), "%s", text != nullptr ? text : "");
  }
  int32_t DriverSpeakerMode(int driver) override {
    SDL_AudioSpec spec{};
    if (!StartSDLAudio() || SDL_GetAudioDeviceSpec(driver, 0, &spec) != 0) return kSpeakerModeStereo;
    return ModeForChannels(spec.channels);
  }
  Result Start(System& system) override {
    if (!StartSDLAudio()) return kErrOutputInit;
    SDL_AudioSpec wanted{};
    wanted.freq = system.m_SampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = static_cast<Uint8>(system.GetOutputChannels());
    wanted.samples = static_cast<Uint16>(system.m_BufferLength);
    wanted.callback = &Fill;
    wanted.userdata = &system;
    const char* name = DriverCount() > 0 ? SDL_GetAudioDeviceName(system.m_Driver, 0) : nullptr;
    SDL_AudioSpec obtained{};
    // SDL converts whatever the device takes; the kit always hands it floats of its own format.
    m_Device = SDL_OpenAudioDevice(name, 0, &wanted, &obtained, 0);
    if (m_Device == 0) return kErrOutputInit;
    SDL_PauseAudioDevice(m_Device, 0);
    return kOK;
  }
  void Update(System&) override {}
  void Stop(System&) override {
    if (m_Device == 0) return;
    // Closing waits for the device thread, so no block is mixed after this.
    SDL_CloseAudioDevice(m_Device);
    m_Device = 0;
  }

 private:
  static void SDLCALL Fill(void* userData, Uint8* stream, int length) {
    System& system = *static_cast<System*>(userData);
    const int channels = system.GetOutputChannels();
    auto* out = reinterpret_cast<float*>(stream);
    unsigned frames = static_cast<unsigned>(length) / (sizeof(float) * static_cast<unsigned>(channels));
    while (frames > 0) {
      const unsigned step = frames < system.m_BufferLength ? frames : system.m_BufferLength;
      system.Mix(out, step);
      out += static_cast<size_t>(step) * static_cast<size_t>(channels);
      frames -= step;
    }
  }

  SDL_AudioDeviceID m_Device = 0;
};

template <class T>
Output* Make(System& system) {
  void* memory = system.Allocate(sizeof(T), kMemoryTypeNormal);
  return memory != nullptr ? new (memory) T() : nullptr;
}

}  // namespace

Output* CreateOutput(System& system, int32_t type) {
  switch (type) {
    case kOutputNoSound: return Make<NoSoundOutput>(system);
    case kOutputCapture: return GetCaptureOutputPath() != nullptr ? Make<CaptureOutput>(system) : nullptr;
    case kOutputSDL: return StartSDLAudio() ? Make<SDLOutput>(system) : nullptr;
    default: return nullptr;
  }
}

void DestroyOutput(System& system, Output* output) {
  output->~Output();
  system.Free(output, kMemoryTypeNormal);
}

int32_t DetectOutput() {
  if (GetCaptureOutputPath() != nullptr) return kOutputCapture;
  if (StartSDLAudio() && SDL_GetNumAudioDevices(0) > 0) return kOutputSDL;
  return kOutputNoSound;
}

int OutputDriverCount(int32_t type) {
  switch (type) {
    case kOutputCapture: return GetCaptureOutputPath() != nullptr ? 1 : 0;
    case kOutputSDL: return StartSDLAudio() ? SDL_GetNumAudioDevices(0) : 0;
    default: return 0;
  }
}

void OutputDriverName(int32_t type, int driver, char* name, int length) {
  if (type == kOutputCapture) {
    CaptureOutput().DriverName(driver, name, length);
  } else if (type == kOutputSDL) {
    SDLOutput().DriverName(driver, name, length);
  } else {
    name[0] = '\0';
  }
}

int32_t OutputDriverSpeakerMode(int32_t type, int driver) {
  if (type == kOutputCapture) return GetCaptureSpeakerMode();
  if (type == kOutputSDL) return SDLOutput().DriverSpeakerMode(driver);
  return kSpeakerModeStereo;
}

}  // namespace audiokit
