#pragma once
// Links from an asset to the objects that use it, so that the asset can tell them when it changes or
// goes away (an avatar its animators, a clip the controllers that contain it). Each asset owns a
// UserList; a user that depends on exactly one such asset embeds a UserListNode, a user with many links
// embeds a UserList of its own and is linked list to list. Both sides of a link know each other's
// position, so a link is removed from both in constant time.
//
// Invariants: for every entry (node, -1) of list L, node.list is L and node.index is the entry's
// position; for every entry (M, k) of list L at position p, entry k of M is (L, p).
//
// Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

class Object;
class UserList;
struct MessageIdentifier;

class UserListNode {
 public:
  explicit UserListNode(Object* owner) : m_Owner(owner) {}
  ~UserListNode() { Clear(); }
  UserListNode(const UserListNode&) = delete;
  UserListNode& operator=(const UserListNode&) = delete;

  // Leaves the list it is registered in, if any.
  void Clear();

  Object* GetOwner() const { return m_Owner; }
  UserList* GetList() const { return m_List; }
  int32_t GetIndex() const { return m_Index; }
  bool IsRegistered() const { return m_List != nullptr; }

 private:
  friend class UserList;

  // The owner comes first in both structures, so an entry's other end names its owner the same way.
  Object* m_Owner;
  UserList* m_List = nullptr;
  int32_t m_Index = -1;
};

class UserList {
 public:
  struct Entry {
    void* other;         // a UserListNode, or a UserList when backIndex is not -1
    int32_t backIndex;   // -1 for a node; else the position of the matching entry in the other list
  };

  UserList(Object* owner, MemLabel label) : m_Owner(owner), m_Label(label), m_Entries(label) {}
  ~UserList() { Clear(); }
  UserList(const UserList&) = delete;
  UserList& operator=(const UserList&) = delete;

  // A node registered elsewhere leaves that list first.
  void AddUser(UserListNode& node);
  // A two-way link between the two lists.
  void AddUser(UserList& other);
  // The last entry takes the removed one's place; its other end learns the new position.
  void RemoveEntryAt(int32_t index);
  // Detaches every node and unlinks every list, then releases the storage.
  void Clear();
  void Reserve(size_t count) { m_Entries.reserve(count); }

  // To the owner of every other end, last entry first, when its class handles the message. Receivers may
  // remove links, theirs or others', while the walk runs.
  void SendMessage(const MessageIdentifier& message);

  Object* GetOwner() const { return m_Owner; }
  int32_t GetCount() const { return static_cast<int32_t>(m_Entries.size()); }
  const Entry& GetEntry(int32_t index) const { return m_Entries[static_cast<size_t>(index)]; }
  // The owner of the entry's other end.
  Object* GetOtherOwner(int32_t index) const;

 private:
  friend class UserListNode;

  Object* m_Owner;
  MemLabel m_Label;
  dynamic_array<Entry> m_Entries;
};
