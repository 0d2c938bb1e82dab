#pragma once
// The director bench's peers, behind vtables whose overriders live in another unit
// (DirectorBenchPeers.cpp): the loops that call them then make real indirect calls, as the director's
// walk does on nodes of classes it cannot know. Were the overriders in the loops' own unit, in an
// anonymous namespace, the compiler would know every class there is and call them directly.
#include <cstdint>

struct FrameData;

namespace director_bench {

// A virtual call with the same body as the stage's nodes' ProcessFrame (a memory clobber).
struct Callee {
  virtual ~Callee() = default;
  virtual void Call() = 0;
};
Callee* NewWorkingCallee();

// The four node operations a stage calls, with the fields the base node answers from and the byte that
// says which of the four are the class's own.
struct FourCallee {
  // As the stage's nodes know them: the base answer that is known to be true (the base node's without a
  // script), the base play state, and the frame steps with nothing to do.
  static constexpr uint8_t kThreadSafeKnown = 1, kBaseGetPlayState = 2, kNoPrepareFrame = 4, kNoProcessFrame = 8;
  virtual ~FourCallee() = default;
  virtual bool IsThreadSafe() const = 0;
  virtual uint32_t GetPlayState() const = 0;
  virtual void PrepareFrame(const FrameData& frame) = 0;
  virtual void ProcessFrame(const FrameData& frame) = 0;
  uint64_t version = 1;
  uint32_t playState = 1;  // playing
  int16_t scriptIndex = -1;
  uint8_t facts = 0;
};
// Its own ProcessFrame; the other three are the base node's.
FourCallee* NewWorkingFourCallee();

}  // namespace director_bench
