#pragma once
// A recorded run of device commands that can be replayed many times: the bytes the client wrote into
// its recording stream, ending with the list's end command, and the places in them of the shader values
// every call brings up to date (from the call's property sheet and the built-in values of its moment).
// Reference counted: the creator holds one reference, and every pending call one more, dropped by the
// worker when the call's end command runs.
#include <cstdint>

#include "Runtime/Foundation/Concurrency/ThreadSharedObject.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxPatchInfo.h"

class GfxDeviceClient;
class ShaderPropertySheet;
struct GfxCommandLevel;

class ThreadedDisplayList : public ThreadSharedObject {
 public:
  // A copy of what the level recorded: its bytes, its patch lists and the shader state it ended with.
  ThreadedDisplayList(GfxDeviceClient& client, const GfxCommandLevel& level);
  // Replays the list on its client's device with the sheet's values: through the command stream while
  // the client serialises (threaded), else at once on the calling thread.
  virtual void Call(const ShaderPropertySheet* properties);

  const uint8_t* GetBytes() const { return m_Bytes.data(); }
  uint32_t GetSize() const { return static_cast<uint32_t>(m_Bytes.size()); }
  const GfxPatchInfo& GetPatches() const { return m_Patches; }
  // Writes one patch's value over the recorded bytes; an entry outside them is ignored. Only the thread
  // that replays the list calls it, right before the replay.
  void WritePatchValue(const GfxPatch& patch, const uint8_t* value, uint32_t size);
  bool SetsShaders() const { return m_ShadersSet; }
  const bool* GetStageFlags() const { return m_StageFlags; }
  int32_t GetStencilRefBits() const { return m_StencilRefBits; }

 private:
  GfxDeviceClient& m_Client;
  dynamic_array<uint8_t> m_Bytes{kMemGfxDevice};
  GfxPatchInfo m_Patches;
  bool m_ShadersSet = false;
  bool m_StageFlags[kShaderTypeCount] = {};
  int32_t m_StencilRefBits = 0;
};
