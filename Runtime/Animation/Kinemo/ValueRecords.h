#pragma once
// The records that hold a character's values: ValueArrayConstant says which value sits where (one
// ValueConstant per value: its name ID, its type and its index in the array of its storage class), and a
// ValueArray holds one typed array per storage class. Controller parameters, their defaults and every
// value array an evaluation produces use them.
#include <cstdint>

#include "Runtime/Animation/Kinemo/ConstantTransfer.h"
#include "Runtime/Animation/Kinemo/Values.h"

namespace kinemo {

enum ValueType : uint32_t {
  kFloatType = 1,
  kIntType = 3,
  kBoolType = 4,
  kPositionType = 6,
  kQuaternionType = 7,
  kScaleType = 8,
  kTriggerType = 9,
  // None of the types above: operations on value arrays skip it. Fresh entries have it.
  kLastType = 10,
};

struct ValueConstant {
  uint32_t m_ID = 0;
  uint32_t m_TypeID = 0;
  uint32_t m_Type = kLastType;
  uint32_t m_Index = 0;

  static const char* GetTypeString() { return "ValueConstant"; }
  static constexpr uint64_t kMinimumStreamedSize = 16;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_ID, "m_ID");
    transfer.Transfer(m_TypeID, "m_TypeID");
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Index, "m_Index");
  }
};
static_assert(sizeof(ValueConstant) == 16 && alignof(ValueConstant) == 4);

struct ValueArrayConstant {
  uint32_t m_Count = 0;
  OffsetPtr<ValueConstant> m_ValueArray;

  static const char* GetTypeString() { return "ValueArrayConstant"; }
  static constexpr uint64_t kMinimumStreamedSize = 4;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferCountedArray(transfer, m_Count, m_ValueArray, "m_ValueArray");
  }
};
static_assert(sizeof(ValueArrayConstant) == 16 && alignof(ValueArrayConstant) == 8);

struct ValueArray {
  uint32_t m_BoolCount = 0;
  OffsetPtr<bool> m_BoolValues;
  uint32_t m_IntCount = 0;
  OffsetPtr<int32_t> m_IntValues;
  uint32_t m_FloatCount = 0;
  OffsetPtr<float> m_FloatValues;
  uint32_t m_PositionCount = 0;
  OffsetPtr<float4> m_PositionValues;
  uint32_t m_QuaternionCount = 0;
  OffsetPtr<float4> m_QuaternionValues;
  uint32_t m_ScaleCount = 0;
  OffsetPtr<float4> m_ScaleValues;

  static const char* GetTypeString() { return "ValueArray"; }
  static constexpr uint64_t kMinimumStreamedSize = 24;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferCountedArray(transfer, m_BoolCount, m_BoolValues, "m_BoolValues");
    transfer.Align();
    TransferCountedArray(transfer, m_IntCount, m_IntValues, "m_IntValues");
    TransferCountedArray(transfer, m_FloatCount, m_FloatValues, "m_FloatValues");
    TransferCountedArray(transfer, m_PositionCount, m_PositionValues, "m_PositionValues");
    TransferCountedArray(transfer, m_QuaternionCount, m_QuaternionValues, "m_QuaternionValues");
    TransferCountedArray(transfer, m_ScaleCount, m_ScaleValues, "m_ScaleValues");
  }
};
static_assert(sizeof(ValueArray) == 96 && alignof(ValueArray) == 8);

}  // namespace kinemo
