#pragma once
// A rotation curve in its compressed stored form: key times as differences of hundredths of a second,
// key rotations as 32-bit packed quaternions, key slopes as 6-bit floats. Clips store their rotation
// curves this way when compressed, and turn them back into ordinary quaternion curves when read.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/PackedBitVector.h"

// A rotation curve with the path of the transform it drives.
struct QuaternionCurve {
  EngineString path;
  AnimationCurveQuat curve;

  static const char* GetTypeString() { return "QuaternionCurve"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(curve, "curve");
    transfer.Transfer(path, "path");
    transfer.Align();
  }
};

struct CompressedAnimationCurve {
  EngineString m_Path;
  PackedIntVector m_Times;
  PackedQuatVector m_Values;
  PackedFloatVector m_Slopes;
  int32_t m_PreInfinity = 0;
  int32_t m_PostInfinity = 0;

  // Times before 0 shift the whole curve so that its earliest key lands on 0. Only the in-slopes are
  // stored when every key's out-slope equals its in-slope, else both sets.
  void CompressQuatCurve(const QuaternionCurve& source);
  // Key count from m_Times; values and slopes that the other vectors lack are the identity and zero.
  void DecompressQuatCurve(QuaternionCurve& destination) const;

  static const char* GetTypeString() { return "CompressedAnimationCurve"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_Path, "m_Path");
    transfer.Align();
    transfer.Transfer(m_Times, "m_Times");
    transfer.Transfer(m_Values, "m_Values");
    transfer.Transfer(m_Slopes, "m_Slopes");
    transfer.Transfer(m_PreInfinity, "m_PreInfinity");
    transfer.Transfer(m_PostInfinity, "m_PostInfinity");
  }
};

// The bits of each slope value.
inline constexpr int kCompressedSlopeBits = 6;
