#pragma once
// Axis-aligned rectangle by corner and size: x, y, width, height. Sixteen bytes; serialized as "Rectf"
// (version 2) and passed to managed code as its rectangle record.
struct Rectf {
  float x, y, width, height;

  Rectf() = default;
  constexpr Rectf(float inX, float inY, float inWidth, float inHeight)
      : x(inX), y(inY), width(inWidth), height(inHeight) {}

  constexpr float GetXMax() const { return x + width; }
  constexpr float GetYMax() const { return y + height; }
  constexpr bool operator==(const Rectf& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
  constexpr bool operator!=(const Rectf& o) const { return !(*this == o); }

  static const char* GetTypeString() { return "Rectf"; }

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.SetVersion(2);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(width, "width");
    transfer.Transfer(height, "height");
  }
};

static_assert(sizeof(Rectf) == 16, "Rectf is four packed floats in files and managed records");
