#pragma once
// The kit's outputs: where the output unit's blocks go. One is made at init for the selected type and
// destroyed at close. Kit-internal.
#include "Platform/Audio/AudioKit.h"

namespace audiokit {

class Output {
 public:
  virtual ~Output() = default;
  virtual int DriverCount() = 0;
  virtual void DriverName(int driver, char* name, int length) = 0;
  virtual int32_t DriverSpeakerMode(int driver) = 0;
  // Starts delivering blocks; the graph and every block buffer exist already. An output that fails to
  // start holds nothing and is destroyed without Stop.
  virtual Result Start(System& system) = 0;
  // On the system's update.
  virtual void Update(System& system) = 0;
  // Stops: no block is mixed once this returns.
  virtual void Stop(System& system) = 0;
};

// Null when the type cannot be made (the SDL2 device without an audio driver).
Output* CreateOutput(System& system, int32_t type);
void DestroyOutput(System& system, Output* output);
// The type auto-detection picks: capture when a capture path is set, else SDL2 when its audio starts
// with a device, else no sound.
int32_t DetectOutput();
// How many devices the type offers, without making it.
int OutputDriverCount(int32_t type);
void OutputDriverName(int32_t type, int driver, char* name, int length);
int32_t OutputDriverSpeakerMode(int32_t type, int driver);

double OutputClockNow();
bool ConsumeInjectedFailure(const char* operation, Result* result);

}  // namespace audiokit
