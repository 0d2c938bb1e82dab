#pragma once
// Where a device keeps one skinned renderer's bone matrices for GPU skinning. Each back end (and the
// threaded client's proxy) derives its own; the engine only holds the pointer and hands it back.
#include <cstdint>

struct GPUSkinPoseBuffer {
  virtual ~GPUSkinPoseBuffer() = default;
  // The bones the buffer's storage was last sized for (0 before the first update).
  virtual int32_t GetBoneCapacity() const { return m_BoneCapacity; }

 protected:
  int32_t m_BoneCapacity = 0;
};
