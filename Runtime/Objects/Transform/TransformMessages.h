#pragma once
// What the transform's parts share to speak to the outside: its error report and its messages to the
// game object it belongs to. Private to Runtime/Objects/Transform.
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

inline void ReportTransformError(const char* message, int instanceID) {
  ReportLogMessage(message, 0, "", __LINE__, kLogModeError, instanceID, 0, nullptr);
}

inline void SendToGameObject(Transform& transform, const MessageIdentifier& message) {
  if (GameObject* gameObject = transform.GetGameObjectPtr()) {
    MessageData empty;
    gameObject->SendMessageAny(message, empty);
  }
}
