/*
 * Maintains links whose two ends store each other's position, and sends messages along them.
 * Removal fills the gap with the last entry, so the moved entry's other end has to be told its new
 * position. RemoveEntryAt drops one side only; the Clear functions that call it deal with the
 * other.
 */
#include "Runtime/Objects/GameObjects/UserList.h"

#include <algorithm>

#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/Object.h"

void UserListNode::Clear() {
  if (m_List != nullptr) m_List->RemoveEntryAt(m_Index);
  m_List = nullptr;
  m_Index = -1;
}

void UserList::AddUser(UserListNode& node) {
  node.Clear();
  node.m_List = this;
  // Read after Clear, which may just have shortened this same list.
  node.m_Index = GetCount();
  m_Entries.push_back(Entry{&node, -1});
}

void UserList::AddUser(UserList& other) {
  const int32_t position = GetCount();
  m_Entries.push_back(Entry{&other, other.GetCount()});
  other.m_Entries.push_back(Entry{this, position});
}

void UserList::RemoveEntryAt(int32_t index) {
  const int32_t last = GetCount() - 1;
  if (index != last) {
    Entry& moved = m_Entries[static_cast<size_t>(index)];
    moved = m_Entries[static_cast<size_t>(last)];
    if (moved.backIndex == -1)
      static_cast<UserListNode*>(moved.other)->m_Index = index;
    else
      static_cast<UserList*>(moved.other)->m_Entries[static_cast<size_t>(moved.backIndex)].backIndex = index;
  }
  m_Entries.pop_back();
}

void UserList::Clear() {
  for (const Entry& entry : m_Entries) {
    if (entry.backIndex == -1) {
      auto* node = static_cast<UserListNode*>(entry.other);
      node->m_List = nullptr;
      node->m_Index = -1;
    } else {
      // May repair a back index of one of ours still to come: that entry is read after the repair.
      static_cast<UserList*>(entry.other)->RemoveEntryAt(entry.backIndex);
    }
  }
  m_Entries = dynamic_array<Entry>(m_Label);
}

Object* UserList::GetOtherOwner(int32_t index) const {
  const Entry& entry = GetEntry(index);
  return entry.backIndex == -1 ? static_cast<UserListNode*>(entry.other)->GetOwner()
                               : static_cast<UserList*>(entry.other)->GetOwner();
}

void UserList::SendMessage(const MessageIdentifier& message) {
  for (int32_t i = GetCount() - 1; i >= 0;) {
    MessageData empty;
    if (Object* owner = GetOtherOwner(i)) SendMessageDirect(*owner, message, empty);
    // Receivers may have removed several entries: at i = 4 of 5, with 2 left, the walk goes on at
    // min(3, 1) = 1. A removal only moves the last entry down, so no remaining entry is skipped,
    // though one may be told twice.
    i = std::min(i - 1, GetCount() - 1);
  }
}
