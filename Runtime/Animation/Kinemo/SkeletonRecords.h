#pragma once
// A skeleton is a transform hierarchy flattened into parent-before-child nodes, each with its parent's
// index, a 32-bit identifier by which nodes of different skeletons are matched, and optionally the joint
// axes that limit and orient its rotation. A skeleton pose holds one xform per node. Both live inside an
// owner's relocatable constant, as every runtime record does.
#include <cstdint>
#include <type_traits>

#include "Runtime/Animation/Kinemo/ConstantTransfer.h"
#include "Runtime/Animation/Kinemo/Values.h"

namespace kinemo {

struct Node {
  int32_t m_ParentId = -1;
  int32_t m_AxesId = -1;

  static const char* GetTypeString() { return "Node"; }
  static constexpr uint64_t kMinimumStreamedSize = 8;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_ParentId, "m_ParentId");
    transfer.Transfer(m_AxesId, "m_AxesId");
  }
};
static_assert(sizeof(Node) == 8 && alignof(Node) == 4);

struct Limit {
  float4 m_Min{1, 1, 1, 1};
  float4 m_Max{-1, -1, -1, -1};

  static const char* GetTypeString() { return "Limit"; }
  static constexpr uint64_t kMinimumStreamedSize = 32;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_Min, "m_Min");
    transfer.Transfer(m_Max, "m_Max");
  }
};

// The default limit is empty (its minimum above its maximum), not the range -1..1.
struct Axes {
  float4 m_PreQ{0, 0, 0, 1};
  float4 m_PostQ{0, 0, 0, 1};
  float4 m_Sgn{1, 1, 1, 1};
  Limit m_Limit;
  float m_Length = 1;
  uint32_t m_Type = 3;

  static const char* GetTypeString() { return "Axes"; }
  // Five float4 and two scalars; the padding behind them is not streamed.
  static constexpr uint64_t kMinimumStreamedSize = 88;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_PreQ, "m_PreQ");
    transfer.Transfer(m_PostQ, "m_PostQ");
    transfer.Transfer(m_Sgn, "m_Sgn");
    transfer.Transfer(m_Limit, "m_Limit");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_Type, "m_Type");
  }
};
static_assert(sizeof(Axes) == 96 && alignof(Axes) == 16);

// m_Node and m_ID share one count. Stored data holds a count for each: a reader that meets two
// different ones keeps the nodes' and drops the identifiers, so that SkeletonIsValid refuses the
// skeleton instead of the runtime reading identifiers that are not there.
struct Skeleton {
  uint32_t m_Count = 0;
  OffsetPtr<Node> m_Node;
  OffsetPtr<uint32_t> m_ID;
  uint32_t m_AxesCount = 0;
  OffsetPtr<Axes> m_AxesArray;

  static const char* GetTypeString() { return "Skeleton"; }
  static constexpr uint64_t kMinimumStreamedSize = 12;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferCountedArray(transfer, m_Count, m_Node, "m_Node");
    if constexpr (TransferFunction::IsReading()) {
      // A matching reader that finds no stored identifiers leaves them as they were.
      uint32_t idCount = m_ID.IsNull() ? 0 : m_Count;
      TransferCountedArray(transfer, idCount, m_ID, "m_ID");
      if (idCount != m_Count) m_ID.Set(nullptr);
    } else {
      TransferCountedArray(transfer, m_Count, m_ID, "m_ID");
    }
    TransferCountedArray(transfer, m_AxesCount, m_AxesArray, "m_AxesArray");
  }
};
static_assert(sizeof(Skeleton) == 40 && alignof(Skeleton) == 8);

struct SkeletonPose {
  uint32_t m_Count = 0;
  OffsetPtr<xform> m_X;

  static const char* GetTypeString() { return "SkeletonPose"; }
  static constexpr uint64_t kMinimumStreamedSize = 4;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferCountedArray(transfer, m_Count, m_X, "m_X");
  }
};
static_assert(sizeof(SkeletonPose) == 16 && alignof(SkeletonPose) == 8);

// An affine transform as four columns: the rotated and scaled x, y and z axes (w 0), then the
// translation (its w carried along unchanged).
struct alignas(16) AffineX {
  float4 c0{1, 0, 0, 0};
  float4 c1{0, 1, 0, 0};
  float4 c2{0, 0, 1, 0};
  float4 c3{0, 0, 0, 0};
};
static_assert(sizeof(AffineX) == 64 && alignof(AffineX) == 16);

// The skinning form of a pose: one affine matrix per node.
struct SkeletonMatrixPose {
  uint32_t m_Count = 0;
  OffsetPtr<AffineX> m_X;
};
static_assert(sizeof(SkeletonMatrixPose) == 16);

}  // namespace kinemo
