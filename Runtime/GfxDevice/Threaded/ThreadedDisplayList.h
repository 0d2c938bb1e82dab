#pragma once
// A recorded run of device commands that can be replayed many times: the bytes the client wrote into
// its recording stream, ending with the list's end command. Reference counted: the creator holds one
// reference, and every pending call one more, dropped by the worker when the call's end command runs.
#include <cstdint>

#include "Runtime/Foundation/Concurrency/ThreadSharedObject.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

class GfxDeviceClient;
class ShaderPropertySheet;

class ThreadedDisplayList : public ThreadSharedObject {
 public:
  ThreadedDisplayList(GfxDeviceClient& client, const uint8_t* bytes, uint32_t size);
  // Replays the list on its client's device: through the command stream while the client serialises
  // (threaded), else at once on the calling thread.
  virtual void Call(const ShaderPropertySheet* properties);

  const uint8_t* GetBytes() const { return m_Bytes.data(); }
  uint32_t GetSize() const { return static_cast<uint32_t>(m_Bytes.size()); }

 private:
  GfxDeviceClient& m_Client;
  dynamic_array<uint8_t> m_Bytes{kMemGfxDevice};
};
