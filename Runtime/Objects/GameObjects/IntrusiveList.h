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
  void push_front(Node& node) { node.InsertBefore(*m_Root.next); }
  // The first member, or null when the list is empty.
  Node* front() { return m_Root.next == &m_Root ? nullptr : m_Root.next; }
  // Unlinks the first member and links it at the end of target; null, and nothing moved, when this
  // list is empty.
  Node* move_front_to_back_of(IntrusiveList& target) {
    Node* node = m_Root.next;
    if (node == &m_Root) return nullptr;
    m_Root.next = node->next;
    node->next->previous = &m_Root;
    node->previous = target.m_Root.previous;
    node->next = &target.m_Root;
    target.m_Root.previous->next = node;
    target.m_Root.previous = node;
    return node;
  }
  // Moves every member of other, in order, to the end of this list in constant time; other is left
  // empty.
  void append(IntrusiveList& other) {
    if (&other == this || other.empty()) return;
    Node* first = other.m_Root.next;
    Node* last = other.m_Root.previous;
    first->previous = m_Root.previous;
    m_Root.previous->next = first;
    last->next = &m_Root;
    m_Root.previous = last;
    other.m_Root.previous = other.m_Root.next = &other.m_Root;
  }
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
