#pragma once
// What the transform's parts share to speak to the outside: the log report and their messages to the
// game object they belong to. Private to Runtime/Objects/Transform.
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

inline void SendToGameObject(Transform& transform, const MessageIdentifier& message) {
  if (GameObject* gameObject = transform.GetGameObjectPtr()) {
    MessageData empty;
    gameObject->SendMessageAny(message, empty);
  }
}
