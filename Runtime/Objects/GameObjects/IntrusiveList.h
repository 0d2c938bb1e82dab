#pragma once
// A circular doubly linked list threaded through its members, with a sentinel head. A node knows its
// owner, so walking the list yields the objects; an unlinked node has null links.
#include <cassert>

template <class T>
struct IntrusiveListNode {
  IntrusiveListNode* previous = nullptr;
  IntrusiveListNode* next = nullptr;
  T* owner = nullptr;

  explicit IntrusiveListNode(T* inOwner = nullptr) : owner(inOwner) {}
  IntrusiveListNode(const IntrusiveListNode&) = delete;
  IntrusiveListNode& operator=(const IntrusiveListNode&) = delete;
  ~IntrusiveListNode() { RemoveFromList(); }

  bool IsInList() const { return previous != nullptr; }
  void RemoveFromList() {
    if (!IsInList()) return;
    previous->next = next;
    next->previous = previous;
    previous = next = nullptr;
  }
  // Links this node just before position.
  void InsertBefore(IntrusiveListNode& position) {
    assert(!IsInList());
    previous = position.previous;
    next = &position;
    position.previous->next = this;
    position.previous = this;
  }
};

template <class T>
class IntrusiveList {
 public:
  using Node = IntrusiveListNode<T>;

  IntrusiveList() { m_Root.previous = m_Root.next = &m_Root; }
  IntrusiveList(const IntrusiveList&) = delete;
  IntrusiveList& operator=(const IntrusiveList&) = delete;
  ~IntrusiveList() { clear(); }

  bool empty() const { return m_Root.next == &m_Root; }
  void push_back(Node& node) { node.InsertBefore(m_Root); }
  // Unlinks every member.
  void clear() {
    while (!empty()) m_Root.next->RemoveFromList();
  }

  class iterator {
   public:
    explicit iterator(Node* node) : m_Node(node) {}
    T* operator*() const { return m_Node->owner; }
    iterator& operator++() {
      m_Node = m_Node->next;
      return *this;
    }
    bool operator!=(const iterator& other) const { return m_Node != other.m_Node; }
    bool operator==(const iterator& other) const { return m_Node == other.m_Node; }

   private:
    Node* m_Node;
  };
  iterator begin() { return iterator(m_Root.next); }
  iterator end() { return iterator(&m_Root); }

 private:
  // The sentinel: previous is the last member, next the first.
  Node m_Root;
};
