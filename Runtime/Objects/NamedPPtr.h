#pragma once
// A reference to an object of a class whose C++ type is not built yet, so PPtr<T> cannot name it. It has
// PPtr's memory form (the target's instance ID) and stream form; only the type name is spelled out by
// hand. When the class is built, the field switches to PPtr<T> and nothing stored changes.
#include <cstddef>
#include <cstdint>

template <size_t N>
struct ReferenceTypeName {
  char text[N];
  constexpr ReferenceTypeName(const char (&name)[N]) {  // NOLINT: implicit, used as a template argument
    for (size_t i = 0; i < N; ++i) text[i] = name[i];
  }
};

template <ReferenceTypeName TypeName>
class NamedPPtr {
 public:
  static constexpr bool kIsObjectReference = true;

  NamedPPtr() = default;
  explicit NamedPPtr(int32_t instanceID) : m_InstanceID(instanceID) {}

  int32_t GetInstanceID() const { return m_InstanceID; }
  void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }
  bool operator==(const NamedPPtr& other) const { return m_InstanceID == other.m_InstanceID; }

  static const char* GetTypeString() { return TypeName.text; }

 private:
  int32_t m_InstanceID = 0;
};
