/*
 * Keeps one heap-allocated cursor record behind a global pointer: SetDefaultCursor creates and
 * fills it, DestroyCursorState frees it.
 */
#include "Runtime/Settings/CursorState.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {
constinit CursorState* gCursorState = nullptr;
}

CursorState* GetCursorState() { return gCursorState; }

void SetDefaultCursor(int32_t textureInstanceID, float hotSpotX, float hotSpotY) {
  if (gCursorState == nullptr) {
    gCursorState = NewObjectWithLabel<CursorState>(kMemNewDelete, __FILE__, __LINE__);
    if (gCursorState == nullptr) return;  // out of memory, already reported
  }
  // Tested after the creation, so a call without a texture still leaves GetCursorState non-null
  // once the allocation succeeds.
  if (textureInstanceID == 0) return;
  gCursorState->defaultCursor = CursorImage{0, textureInstanceID, hotSpotX, hotSpotY};
  gCursorState->currentCursor = gCursorState->defaultCursor;
  gCursorState->changed = true;
}

void DestroyCursorState() {
  DeleteObjectWithLabel(gCursorState, kMemNewDelete);
  gCursorState = nullptr;
}
