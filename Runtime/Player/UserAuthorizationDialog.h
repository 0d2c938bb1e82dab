#pragma once
// Owns the hidden game object that shows the user-authorization dialog: while a request is pending the
// object exists and its dialog script is handed out; once none is pending the object is destroyed. The
// immediate-mode GUI pass asks for it each time it draws. Main thread only.
#include <cstdint>

#include "Runtime/Objects/PPtr.h"

class Component;
class GameObject;

struct UserAuthorizationDialogState {
  int32_t requestPending = 0;
  PPtr<GameObject> dialog;
};

UserAuthorizationDialogState& GetUserAuthorizationDialogState();
// The dialog's script component while a request is pending (the object is made when missing); null
// otherwise, after destroying the object.
Component* GetUserAuthorizationDialog(UserAuthorizationDialogState& state);
