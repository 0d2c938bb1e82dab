/*
 * Forwards linking, notification and release to one user list, which is emptied before the base
 * class does its own release.
 */
#include "Runtime/Animation/Motion.h"

Motion::Motion(MemLabel label, CreationMode mode) : NamedObject(label, mode), m_Users(this, kMemDynamicArray) {}

Motion::~Motion() = default;

void Motion::ReleaseBeforeDestroy() {
  m_Users.Clear();
  Super::ReleaseBeforeDestroy();
}

void Motion::LinkUser(UserList& user) { m_Users.AddUser(user); }

void Motion::NotifyUsers(const MessageIdentifier& message) { m_Users.SendMessage(message); }
