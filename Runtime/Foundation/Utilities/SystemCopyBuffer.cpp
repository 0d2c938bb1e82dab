#include "Runtime/Foundation/Utilities/SystemCopyBuffer.h"

namespace {

EngineString& CopyBuffer() {
  static EngineString buffer;
  return buffer;
}

}  // namespace

EngineString GetSystemCopyBuffer() { return CopyBuffer(); }
void SetSystemCopyBuffer(std::string_view text) { CopyBuffer() = text; }
