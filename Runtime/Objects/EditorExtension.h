#pragma once
// The common base of game objects, components and named assets. It adds nothing but its class: an
// EditorExtension by itself serializes nothing.
#include "Runtime/Objects/Object.h"

class EditorExtension : public Object {
 public:
  using Super = Object;
  static constexpr int kStaticClassID = kClassIDEditorExtension;

  EditorExtension(MemLabel label, CreationMode mode) : Object(label, mode) {}
  ~EditorExtension() override;

  int GetClassID() const override { return kClassIDEditorExtension; }
};
