#pragma once
// The two value types every runtime record is made of: float4 (four floats, 16-byte aligned, one
// four-wide load) and xform (translation, rotation quaternion, scale).
#include <cstdint>

namespace kinemo {

struct alignas(16) float4 {
  float x = 0, y = 0, z = 0, w = 0;

  float4() = default;
  constexpr float4(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}

  static const char* GetTypeString() { return "float4"; }
  static constexpr uint64_t kMinimumStreamedSize = 16;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(w, "w");
  }
  bool operator==(const float4&) const = default;
};
static_assert(sizeof(float4) == 16 && alignof(float4) == 16);

inline float4 QuaternionIdentity() { return {0, 0, 0, 1}; }

struct alignas(16) xform {
  float4 t{0, 0, 0, 0};
  float4 q{0, 0, 0, 1};
  float4 s{1, 1, 1, 1};

  static const char* GetTypeString() { return "xform"; }
  static constexpr uint64_t kMinimumStreamedSize = 48;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(t, "t");
    transfer.Transfer(q, "q");
    transfer.Transfer(s, "s");
  }
  bool operator==(const xform&) const = default;
};
static_assert(sizeof(xform) == 48 && alignof(xform) == 16);


}  // namespace kinemo
