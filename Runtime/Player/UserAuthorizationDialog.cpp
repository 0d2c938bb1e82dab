/*
 * Works by polling: nothing happens at the moment requestPending changes, and the object is
 * created or destroyed at the next GetUserAuthorizationDialog call on the shared state.
 */
#include "Runtime/Player/UserAuthorizationDialog.h"

#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"

UserAuthorizationDialogState& GetUserAuthorizationDialogState() {
  static UserAuthorizationDialogState state;
  return state;
}

Component* GetUserAuthorizationDialog(UserAuthorizationDialogState& state) {
  GameObject* dialog = state.dialog.Get();
  if (state.requestPending == 0) {
    // The reference in state is left in place, so the next request relies on Get() giving null for
    // the destroyed object.
    if (dialog != nullptr) DestroyObjectImmediate(dialog, false);
    return nullptr;
  }
  if (dialog == nullptr) {
    dialog = CreateGameObjectWithComponents("", "Transform", "UserAuthorizationDialog", nullptr);
    if (dialog == nullptr) return nullptr;
    state.dialog = PPtr<GameObject>(dialog);
    dialog->SetHideFlags(1);
  }
  return dialog->QueryComponentByExactClassID(kClassIDMonoBehaviour);
}
