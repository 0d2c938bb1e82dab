#pragma once
// The default cursor the player settings name, recorded when the settings load. Main thread only.
#include <cstdint>
#include <functional>
#include <set>

#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"

struct CursorImage {
  uint32_t reserved;  // always written as 0
  int32_t texture;    // instance ID of the cursor's Texture2D; 0 = none
  float hotSpotX;
  float hotSpotY;
};

struct CursorState {
  CursorImage defaultCursor = {};
  CursorImage currentCursor = {};
  bool changed = false;
  // Nothing fills this yet; its nodes are freed with the record.
  std::set<int32_t, std::less<int32_t>, LabelledStlAllocator<int32_t, kMemNewDelete>> cursors;
};

// Null until the first SetDefaultCursor.
CursorState* GetCursorState();

// Creates the state when missing. A texture instance ID of 0 (no texture) changes nothing else;
// otherwise the default cursor becomes (0, texture, hot spot), the current cursor a copy of it, and
// the changed flag is set.
void SetDefaultCursor(int32_t textureInstanceID, float hotSpotX, float hotSpotY);

// Frees the state; a later SetDefaultCursor creates a new one.
void DestroyCursorState();
