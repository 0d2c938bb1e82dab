/*
 * Wraps vsnprintf so that callers get the stored length, not the length the full text would have
 * had.
 */
#include "Runtime/Foundation/Base/FormatString.h"

#include <cstdio>

int VFormatInto(char* buffer, size_t capacity, const char* format, va_list args) {
  if (capacity == 0) return -1;
  const int written = std::vsnprintf(buffer, capacity, format, args);
  if (written < 0) {
    buffer[0] = '\0';
    return -1;
  }
  // Twelve characters into a capacity of 8 return 7.
  return static_cast<size_t>(written) >= capacity ? static_cast<int>(capacity - 1) : written;
}
