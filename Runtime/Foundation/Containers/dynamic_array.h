#pragma once
// The engine's growable array. It allocates under a memory label and can wrap memory it does not own
// (a stack buffer, a range of a larger block) without copying; the first growth moves the elements
// into storage of its own.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/Foundation/Memory/MemoryManager.h"

template <class T>
class dynamic_array {
 public:
  using value_type = T;
  using size_type = size_t;
  using iterator = T*;
  using const_iterator = const T*;

  explicit dynamic_array(MemLabel label = kMemDynamicArray) : m_Label(label) {}
  dynamic_array(size_t count, const T& value, MemLabel label = kMemDynamicArray) : m_Label(label) {
    resize_initialized(count, value);
  }
  dynamic_array(const dynamic_array& other) : m_Label(other.m_Label) { assign(other.begin(), other.end()); }
  dynamic_array(dynamic_array&& other) noexcept
      : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity) {
    other.m_Data = nullptr;
    other.m_Size = 0;
    other.m_Capacity = 0;
  }
  ~dynamic_array() {
    clear();
    if (owns_data() && m_Data != nullptr) FreeWithLabel(m_Data, m_Label);
  }

  dynamic_array& operator=(const dynamic_array& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  dynamic_array& operator=(dynamic_array&& other) noexcept {
    if (this != &other) {
      this->~dynamic_array();
      new (this) dynamic_array(std::move(other));
    }
    return *this;
  }

  // Wraps count elements at data that the array will never free. The capacity is count.
  void assign_external(T* data, size_t count) {
    clear();
    if (owns_data() && m_Data != nullptr) FreeWithLabel(m_Data, m_Label);
    m_Data = data;
    m_Size = count;
    m_Capacity = count | kBorrowedFlag;
  }

  size_t size() const { return m_Size; }
  bool empty() const { return m_Size == 0; }
  size_t capacity() const { return m_Capacity & ~kBorrowedFlag; }
  bool owns_data() const { return (m_Capacity & kBorrowedFlag) == 0; }
  MemLabel label() const { return m_Label; }
  T* data() { return m_Data; }
  const T* data() const { return m_Data; }
  T& operator[](size_t i) {
    assert(i < m_Size);
    return m_Data[i];
  }
  const T& operator[](size_t i) const {
    assert(i < m_Size);
    return m_Data[i];
  }
  T& front() { return (*this)[0]; }
  T& back() { return (*this)[m_Size - 1]; }
  const T& front() const { return (*this)[0]; }
  const T& back() const { return (*this)[m_Size - 1]; }
  iterator begin() { return m_Data; }
  iterator end() { return m_Data + m_Size; }
  const_iterator begin() const { return m_Data; }
  const_iterator end() const { return m_Data + m_Size; }

  // Growth failure leaves the array as it was and throws std::bad_alloc (after the manager's report).
  void reserve(size_t n) {
    if (n <= capacity()) return;
    if (n > kBorrowedFlag / sizeof(T)) throw std::bad_alloc();
    if (owns_data() && std::is_trivially_copyable_v<T>) {
      void* p = ReallocateWithLabel(m_Data, n * sizeof(T), alignof(T), m_Label, 0, __FILE__, __LINE__);
      if (p == nullptr) throw std::bad_alloc();
      m_Data = static_cast<T*>(p);
    } else {
      T* fresh = static_cast<T*>(AllocateWithLabel(n * sizeof(T), alignof(T), m_Label, 0, __FILE__, __LINE__));
      if (fresh == nullptr) throw std::bad_alloc();
      if constexpr (std::is_trivially_copyable_v<T>) {
        if (m_Size) std::memcpy(static_cast<void*>(fresh), m_Data, m_Size * sizeof(T));
      } else {
        std::uninitialized_move(m_Data, m_Data + m_Size, fresh);
        if (owns_data()) std::destroy(m_Data, m_Data + m_Size);
      }
      if (owns_data()) FreeWithLabel(m_Data, m_Label);
      m_Data = fresh;
    }
    m_Capacity = n;
  }

  // For trivially copyable elements the new element is left uninitialised until the caller writes it.
  T& emplace_back() {
    GrowForOneMore();
    T* slot = m_Data + m_Size++;
    if constexpr (!std::is_trivially_default_constructible_v<T>) new (slot) T();
    return *slot;
  }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    GrowForOneMore();
    T* slot = new (m_Data + m_Size) T(std::forward<Args>(args)...);
    ++m_Size;
    return *slot;
  }
  void push_back(const T& value) {
    if (&value >= m_Data && &value < m_Data + m_Size && m_Size == capacity()) {
      T copy(value);  // value lives in the storage that growth is about to move
      emplace_back(std::move(copy));
    } else {
      emplace_back(value);
    }
  }
  void push_back(T&& value) { emplace_back(std::move(value)); }
  void pop_back() {
    assert(m_Size > 0);
    --m_Size;
    std::destroy_at(m_Data + m_Size);
  }

  void assign(const T* first, const T* last) {
    const size_t count = static_cast<size_t>(last - first);
    clear();
    reserve(count);
    std::uninitialized_copy(first, last, m_Data);
    m_Size = count;
  }

  void resize_uninitialized(size_t n) {
    static_assert(std::is_trivially_copyable_v<T>, "only plain data may stay uninitialised");
    if (n > capacity()) reserve(n);
    m_Size = n;
  }
  void resize_initialized(size_t n, const T& value = T()) {
    if (n < m_Size) {
      std::destroy(m_Data + n, m_Data + m_Size);
    } else if (n > m_Size) {
      reserve(n);
      std::uninitialized_fill(m_Data + m_Size, m_Data + n, value);
    }
    m_Size = n;
  }
  void erase(iterator first, iterator last) {
    iterator tail = std::move(last, end(), first);
    std::destroy(tail, end());
    m_Size -= static_cast<size_t>(last - first);
  }
  void erase(iterator position) { erase(position, position + 1); }
  void clear() {
    std::destroy(m_Data, m_Data + m_Size);
    m_Size = 0;
  }

 private:
  static constexpr size_t kBorrowedFlag = size_t{1} << 63;

  void GrowForOneMore() {
    if (m_Size == capacity()) reserve(capacity() == 0 ? 1 : capacity() * 2);
  }

  T* m_Data = nullptr;
  MemLabel m_Label;
  size_t m_Size = 0;
  size_t m_Capacity = 0;  // top bit set: the storage is borrowed
};
