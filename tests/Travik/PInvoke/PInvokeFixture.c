/* A native library that platform invoke loads by name in the runtime's tests. */
#include <string.h>

__attribute__((visibility("default"))) int travik_fixture_add(int a, int b) { return a + b; }

__attribute__((visibility("default"))) int travik_fixture_length(const char* text) {
  return text != 0 ? (int)strlen(text) : -1;
}

__attribute__((visibility("default"))) int travik_fixture_apply(int (*function)(int), int value) {
  return function(value);
}

__attribute__((visibility("default"))) int travik_fixture_negate(int value) { return -value; }
