/*
 * Builds, compares, checks and stores type trees. A tree is a flat array of nodes in pre-order,
 * where depth alone tells parent from child, and type and name are offsets into the tree's own
 * string buffer or the shared common one. Reading picks the blob or the older recursive form by
 * format version, fills a separate tree, validates it and only then moves it into this one.
 * Writing makes the same choice and produces the layouts the readers expect.
 */
#include "Runtime/Serialize/TypeTree.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Runtime/Foundation/Containers/CommonStringTable.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace {

constexpr char kHeaderInvalidMessage[] = "Fatal error while reading file. Header is invalid!";

uint16_t Swap16(uint16_t v) { return __builtin_bswap16(v); }
uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }

// Copies the bytes instead of casting the pointer, because in the old formats the values follow
// strings of arbitrary length and may be unaligned.
uint32_t LoadU32(const uint8_t* p, bool swapped) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return swapped ? Swap32(v) : v;
}

void SwapNode(TypeTreeNode& node) {
  node.m_Version = Swap16(node.m_Version);
  node.m_TypeOffset = static_cast<int32_t>(Swap32(static_cast<uint32_t>(node.m_TypeOffset)));
  node.m_NameOffset = static_cast<int32_t>(Swap32(static_cast<uint32_t>(node.m_NameOffset)));
  node.m_ByteSize = static_cast<int32_t>(Swap32(static_cast<uint32_t>(node.m_ByteSize)));
  node.m_Index = static_cast<int32_t>(Swap32(static_cast<uint32_t>(node.m_Index)));
  node.m_MetaFlags = Swap32(node.m_MetaFlags);
}

// Appends with geometric growth; an exact reserve per write would copy the whole output each time.
void AppendBytes(dynamic_array<uint8_t>& out, const void* bytes, size_t count) {
  const size_t at = out.size();
  const size_t needed = at + count;
  // With a capacity of 100, needing 101 bytes reserves 200, while needing 500 reserves exactly
  // 500.
  if (needed > out.capacity()) out.reserve(needed > 2 * out.capacity() ? needed : 2 * out.capacity());
  out.resize_uninitialized(needed);
  if (count) std::memcpy(out.data() + at, bytes, count);
}

void AppendU32(dynamic_array<uint8_t>& out, uint32_t value, bool swapped) {
  if (swapped) value = Swap32(value);
  AppendBytes(out, &value, 4);
}

// The pointer must lie inside kCommonStringBuffer. The top bit marks the offset as a common one: a
// string 12 bytes into the buffer becomes 0x8000000C, which StringAt turns back into the same
// pointer.
int32_t CommonOffset(const char* common) {
  return static_cast<int32_t>(kTypeTreeCommonStringBit | static_cast<uint32_t>(common - kCommonStringBuffer));
}

// Reads a NUL-terminated string without passing end; null when the terminator is missing.
const char* ReadCString(const uint8_t*& cursor, const uint8_t* end) {
  const void* nul = std::memchr(cursor, 0, static_cast<size_t>(end - cursor));
  if (nul == nullptr) return nullptr;
  const char* text = reinterpret_cast<const char*>(cursor);
  cursor = static_cast<const uint8_t*>(nul) + 1;
  return text;
}

}  // namespace

bool CommonStringEqual(const char* a, const char* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  // Relies on the common buffer holding each string once: two different pointers into it then mean
  // different strings, and no characters need comparing.
  if (IsInCommonStringBuffer(a) && IsInCommonStringBuffer(b)) return false;
  return std::strcmp(a, b) == 0;
}

// ---------------------------------------------------------------------------------------------------
// TypeTreeIterator


const char* TypeTreeIterator::Name() const { return m_Tree->StringAt(Node().m_NameOffset); }
const char* TypeTreeIterator::Type() const { return m_Tree->StringAt(Node().m_TypeOffset); }



// In pre-order the parent is the nearest earlier node that is one level shallower. With depths 0,
// 1, 2, 2, node 3 looks for depth 1, passes node 2 and stops at node 1. The root looks for depth
// -1, finds nothing and gives a null iterator.
TypeTreeIterator TypeTreeIterator::Parent() const {
  assert(m_Tree != nullptr);
  const int wanted = Node().m_Depth - 1;
  for (size_t i = m_Index; i-- > 0;)
    if (m_Tree->m_Nodes[i].m_Depth == wanted) return TypeTreeIterator(m_Tree, i);
  return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::LastSibling() const {
  TypeTreeIterator last = *this;
  for (TypeTreeIterator next = NextSibling(); !next.IsNull(); next = next.NextSibling()) last = next;
  return last;
}

int32_t TypeTreeIterator::ByteOffset() const {
  assert(m_Tree != nullptr);
  return m_Index < m_Tree->m_ByteOffsets.size() ? m_Tree->m_ByteOffsets[m_Index] : -1;
}

// ---------------------------------------------------------------------------------------------------
// TypeTree

TypeTree::TypeTree(MemLabel label) : m_Label(label), m_Nodes(label), m_Strings(label), m_ByteOffsets(label) {
  // A new tree already has its root at depth 0. AddChildNode needs that node as a first parent,
  // and the old-format reader fills it in place.
  AppendNode({1, 0, 0, 0, 0, -1, -1, 0});
}

TypeTree::TypeTree(const TypeTree& other)
    : m_Label(other.m_Label), m_Nodes(other.m_Label), m_Strings(other.m_Label), m_ByteOffsets(other.m_Label) {
  *this = other;
}

TypeTree::~TypeTree() { DropLookupRecordings(); }

TypeTree& TypeTree::operator=(const TypeTree& other) {
  if (this != &other) {
    DropLookupRecordings();
    m_Nodes = other.m_Nodes;
    m_Strings = other.m_Strings;
    m_ByteOffsets = other.m_ByteOffsets;
  }
  return *this;
}

// A writable node counts as an edit, so the lookup recordings are dropped before the caller
// changes anything. The reference lasts only until the next append, which may move the node array.
TypeTreeNode& TypeTree::GetNode(TypeTreeIterator it) {
  DropLookupRecordings();
  assert(it.Tree() == this && it.Index() < m_Nodes.size());
  return m_Nodes[it.Index()];
}

void TypeTree::AppendNode(const TypeTreeNode& node) {
  DropLookupRecordings();
  // dynamic_array grows by doubling from 1, which is the growth the node array wants.
  m_Nodes.push_back(node);
}

// The node goes at the end of the array, so the parent must be the last node or one of its
// ancestors. With depths 0, 1, 1, a child requested for node 1 would land at depth 2 behind node 2
// and belong to that node instead. Trees therefore have to be built depth first.
TypeTreeIterator TypeTree::AddChildNode(TypeTreeIterator parent) {
  assert(parent.Tree() == this && parent.Node().m_Depth < 255);
  const uint8_t depth = static_cast<uint8_t>(parent.Node().m_Depth + 1);
  AppendNode({1, depth, 0, 0, 0, -1, -1, 0});
  return TypeTreeIterator(this, m_Nodes.size() - 1);
}

void TypeTree::SetType(TypeTreeIterator it, const char* name) { GetNode(it).m_TypeOffset = InternString(name); }
void TypeTree::SetName(TypeTreeIterator it, const char* name) { GetNode(it).m_NameOffset = InternString(name); }

void TypeTree::SetByteOffset(TypeTreeIterator it, int32_t offset) {
  assert(it.Tree() == this);
  // The array grows only as far as the highest node given an offset, and the gaps hold -1, the
  // same answer ByteOffset gives for nodes past its end.
  if (m_ByteOffsets.size() < it.Index() + 1) m_ByteOffsets.resize_initialized(it.Index() + 1, -1);
  m_ByteOffsets[it.Index()] = offset;
}

// Common names take no space in the tree; others are searched for linearly and appended if new.
// With "ab" and "cd" stored in 6 bytes, "cd" returns 3, while "ef" is written at 6 and the buffer
// grows to 9, NUL included.
int32_t TypeTree::InternString(const char* name) {
  assert(name != nullptr);
  if (const char* common = GetCommonStringTable().Find(name)) return CommonOffset(common);

  // The buffer holds each name once; a buffer read from a file may end without a NUL, so the scan
  // never trusts a terminator it has not seen.
  const size_t size = m_Strings.size();
  for (size_t at = 0; at < size;) {
    const char* text = m_Strings.data() + at;
    const void* nul = std::memchr(text, 0, size - at);
    if (nul == nullptr) break;
    if (std::strcmp(text, name) == 0) return static_cast<int32_t>(at);
    at = static_cast<size_t>(static_cast<const char*>(nul) - m_Strings.data()) + 1;
  }

  const size_t length = std::strlen(name) + 1;
  const size_t needed = size + length;
  // A larger offset would have the top bit set and be taken for a common string.
  assert(needed <= 0x7FFFFFFFu);
  if (needed > m_Strings.capacity())
    m_Strings.reserve(needed > 2 * m_Strings.capacity() ? needed : 2 * m_Strings.capacity());
  m_Strings.resize_uninitialized(needed);
  std::memcpy(m_Strings.data() + size, name, length);
  return static_cast<int32_t>(size);
}

// An offset outside its buffer gives the empty string instead of failing. A pointer into the
// tree's own buffer goes stale when InternString has to grow that buffer.
const char* TypeTree::StringAt(int32_t offset) const {
  const uint32_t raw = static_cast<uint32_t>(offset);
  if (raw & kTypeTreeCommonStringBit) {
    const uint32_t at = raw & 0x7FFFFFFFu;
    return at < kCommonStringBufferSize ? kCommonStringBuffer + at : GetCommonEmptyString();
  }
  return raw < m_Strings.size() ? m_Strings.data() + raw : GetCommonEmptyString();
}

int32_t TypeTree::NormaliseOldTypeName(int32_t typeOffset) {
  const uint32_t raw = static_cast<uint32_t>(typeOffset);
  if ((raw & kTypeTreeCommonStringBit) == 0) return typeOffset;
  const uint32_t at = raw & 0x7FFFFFFFu;
  if (at >= kCommonStringBufferSize) return typeOffset;
  const char* text = kCommonStringBuffer + at;
  const CommonStringTable& table = GetCommonStringTable();
  // Comparing pointers is enough, because the table returns the one common copy of a name. The
  // renaming lets an old tree's SInt32 field match a current int field in Equals, which compares
  // type names.
  if (text == table.Find("SInt32")) return CommonOffset(table.Find("int"));
  if (text == table.Find("UInt32")) return CommonOffset(table.Find("unsigned int"));
  return typeOffset;
}

// Compares two subtrees, children in order. Of the meta flags only the alignment bit counts, since
// it changes how many bytes the stream holds; m_Index is ignored.
bool TypeTree::Equals(TypeTreeIterator a, TypeTreeIterator b) {
  const TypeTreeNode& na = a.Node();
  const TypeTreeNode& nb = b.Node();
  if (na.m_ByteSize != nb.m_ByteSize) return false;
  if (na.m_Version != nb.m_Version) return false;
  if (!CommonStringEqual(a.Name(), b.Name())) return false;
  if (!CommonStringEqual(a.Type(), b.Type())) return false;
  if ((na.m_MetaFlags & kTypeTreeAlignAfterField) != (nb.m_MetaFlags & kTypeTreeAlignAfterField)) return false;
  TypeTreeIterator ca = a.FirstChild();
  TypeTreeIterator cb = b.FirstChild();
  for (; !ca.IsNull() && !cb.IsNull(); ca = ca.NextSibling(), cb = cb.NextSibling())
    if (!Equals(ca, cb)) return false;
  return ca.IsNull() && cb.IsNull();
}

// ---------------------------------------------------------------------------------------------------
// Validation of stored trees

bool TypeTree::Validate() const {
  // The first failure is logged and ends the check. The array test has a loop of its own after the
  // depth test, because finding children and siblings depends on the depths being in proper
  // pre-order.
  char message[256];
  const size_t count = m_Nodes.size();
  if (count == 0) {
    ORVEX_LOG_ERROR("Type tree is invalid: it has no root node");
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    const TypeTreeNode& node = m_Nodes[i];
    // Pre-order: only the root sits at depth 0, and a node can open at most one level below the
    // node before it, which is then its parent or an ancestor's sibling.
    const bool depthOk = i == 0 ? node.m_Depth == 0 : node.m_Depth >= 1 && node.m_Depth <= m_Nodes[i - 1].m_Depth + 1;
    // Depths 0, 1, 2, 1 pass, while 0, 1, 3 fail at node 2 because 3 is more than 1 + 1.
    if (!depthOk) {
      std::snprintf(message, sizeof(message), "Type tree is invalid: node %zu has depth %u after depth %u", i,
                    static_cast<unsigned>(node.m_Depth), i == 0 ? 0u : static_cast<unsigned>(m_Nodes[i - 1].m_Depth));
      ORVEX_LOG_ERROR(message);
      return false;
    }
    const int32_t offsets[2] = {node.m_TypeOffset, node.m_NameOffset};
    for (int k = 0; k < 2; ++k) {
      const uint32_t raw = static_cast<uint32_t>(offsets[k]);
      bool ok;
      if (raw & kTypeTreeCommonStringBit) {
        ok = (raw & 0x7FFFFFFFu) < kCommonStringBufferSize;  // the common buffer ends with a NUL
      } else {
        // A NUL must follow within the buffer, because strings from StringAt are handed to strlen
        // and strcmp. An offset into the middle of a name passes as well.
        ok = raw < m_Strings.size() && std::memchr(m_Strings.data() + raw, 0, m_Strings.size() - raw) != nullptr;
      }
      if (!ok) {
        std::snprintf(message, sizeof(message), "Type tree is invalid: node %zu has a bad %s string offset 0x%08x", i,
                      k == 0 ? "type" : "name", raw);
        ORVEX_LOG_ERROR(message);
        return false;
      }
    }
  }
  // Readers take an array's first child as its element count and the next one as its element.
  for (size_t i = 0; i < count; ++i) {
    if (!m_Nodes[i].m_IsArray) continue;
    const TypeTreeIterator sizeNode = TypeTreeIterator(this, i).FirstChild();
    const TypeTreeIterator dataNode = sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.NextSibling();
    // The null test on dataNode comes first: a data child exists only if a size child does, so
    // sizeNode may be read after it.
    const bool ok = !dataNode.IsNull() && dataNode.NextSibling().IsNull() && !sizeNode.Node().m_IsArray &&
                    sizeNode.Node().m_ByteSize == 4;
    if (!ok) {
      std::snprintf(message, sizeof(message),
                    "Type tree is invalid: array node %zu needs exactly a 4-byte size child and a data child", i);
      ORVEX_LOG_ERROR(message);
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Stored forms

bool TypeTree::Read(const uint8_t*& cursor, const uint8_t* end, int formatVersion, bool swapped) {
  // Whichever form is read, a failure leaves both this tree and the caller's cursor unchanged.
  if (UsesBlobForm(formatVersion)) return ReadBlob(cursor, end, swapped);
  return ReadOldFormat(cursor, end, formatVersion, swapped);
}

bool TypeTree::ReadBlob(const uint8_t*& cursor, const uint8_t* end, bool swapped) {
  if (cursor == nullptr || end < cursor || static_cast<size_t>(end - cursor) < 8) return false;
  const size_t available = static_cast<size_t>(end - cursor);
  const uint32_t nodeCount = LoadU32(cursor, swapped);
  const uint32_t stringSize = LoadU32(cursor + 4, swapped);
  // In 64 bits 8 + 24N + S cannot wrap for 32-bit N and S.
  const uint64_t total = 8 + 24 * static_cast<uint64_t>(nodeCount) + stringSize;
  // Two nodes and 10 string bytes need 8 + 48 + 10 = 66 bytes. Testing this before the arrays are
  // sized keeps a false count from allocating more than the data could fill.
  if (total > available) return false;
  if (nodeCount == 0) {
    ORVEX_LOG_ERROR("Type tree is invalid: it has no root node");
    return false;
  }

  // Built aside and checked whole, so a bad blob never leaves a half-read tree behind.
  TypeTree read(m_Label);
  read.m_Nodes.resize_uninitialized(nodeCount);
  std::memcpy(read.m_Nodes.data(), cursor + 8, 24 * static_cast<size_t>(nodeCount));
  read.m_Strings.resize_uninitialized(stringSize);
  if (stringSize) std::memcpy(read.m_Strings.data(), cursor + 8 + 24 * static_cast<size_t>(nodeCount), stringSize);
  // Swapping has to come before Validate, which reads the string offsets and sizes in machine
  // order.
  if (swapped)
    for (TypeTreeNode& node : read.m_Nodes) SwapNode(node);
  if (!read.Validate()) return false;

  DropLookupRecordings();
  m_Nodes = std::move(read.m_Nodes);
  m_Strings = std::move(read.m_Strings);
  cursor += total;
  return true;
}

bool TypeTree::ReadOldFormat(const uint8_t*& cursor, const uint8_t* end, int formatVersion, bool swapped) {
  if (cursor == nullptr || end < cursor) return false;
  TypeTree read(m_Label);
  const uint8_t* at = cursor;
  if (!read.ReadNodeOldFormat(at, end, formatVersion, swapped, 0, 0)) return false;
  if (!read.Validate()) return false;
  DropLookupRecordings();
  m_Nodes = std::move(read.m_Nodes);
  m_Strings = std::move(read.m_Strings);
  cursor = at;
  return true;
}

bool TypeTree::ReadNodeOldFormat(const uint8_t*& cursor, const uint8_t* end, int formatVersion, bool swapped,
                                 size_t node, int nesting) {
  const char* type = ReadCString(cursor, end);
  const char* name = type ? ReadCString(cursor, end) : nullptr;
  // The fixed part after the two strings is 16 bytes in format 3, 28 in format 2 and 24 in the
  // others, the child count always last.
  const size_t fieldCount = formatVersion == 3 ? 4 : formatVersion == 2 ? 7 : 6;
  if (name == nullptr || static_cast<size_t>(end - cursor) < 4 * fieldCount) {
    ORVEX_LOG_ERROR("Type tree is invalid: a node runs past the end of the data");
    return false;
  }
  // Interning may grow the string buffer, so the node is looked up afterwards.
  const int32_t typeOffset = NormaliseOldTypeName(InternString(type));
  const int32_t nameOffset = InternString(name);
  TypeTreeNode& n = m_Nodes[node];
  n.m_TypeOffset = typeOffset;
  n.m_NameOffset = nameOffset;

  uint32_t fields[7];
  for (size_t i = 0; i < fieldCount; ++i) fields[i] = LoadU32(cursor + 4 * i, swapped);
  cursor += 4 * fieldCount;
  n.m_ByteSize = static_cast<int32_t>(fields[0]);
  // Kept in a local because adding children may move the node array and leave n dangling. For the
  // same reason the loop below names nodes by index.
  uint32_t childCount;
  if (formatVersion == 3) {
    n.m_IsArray = static_cast<uint8_t>(fields[1]);
    n.m_Version = static_cast<uint16_t>(fields[2]);
    childCount = fields[3];
  } else {
    const size_t f = formatVersion == 2 ? 2 : 1;  // format 2 stores one more value first, unused
    n.m_Index = static_cast<int32_t>(fields[f]);
    n.m_IsArray = static_cast<uint8_t>(fields[f + 1]);
    n.m_Version = static_cast<uint16_t>(fields[f + 2]);
    n.m_MetaFlags = fields[f + 3];
    childCount = fields[f + 4];
  }

  // Checked before any child is added. The root has nesting 0, so the deepest node accepted is at
  // kMaxOldFormatNesting - 1, and this bounds the recursion; a node at the limit is refused even
  // without children.
  if (childCount > kMaxOldFormatChildren || nesting >= kMaxOldFormatNesting) {
    ORVEX_LOG_ERROR(kHeaderInvalidMessage);
    return false;
  }
  for (uint32_t i = 0; i < childCount; ++i) {
    const TypeTreeIterator child = AddChildNode(TypeTreeIterator(this, node));
    if (!ReadNodeOldFormat(cursor, end, formatVersion, swapped, child.Index(), nesting + 1)) return false;
  }
  return true;
}

void TypeTree::Write(dynamic_array<uint8_t>& out, int formatVersion, bool swapped) const {
  if (UsesBlobForm(formatVersion))
    WriteBlob(out, swapped);
  else
    WriteOldFormat(out, formatVersion, swapped);
}

void TypeTree::WriteBlob(dynamic_array<uint8_t>& out, bool swapped) const {
  AppendU32(out, static_cast<uint32_t>(m_Nodes.size()), swapped);
  AppendU32(out, static_cast<uint32_t>(m_Strings.size()), swapped);
  // Each node is copied, so swapping for the output leaves the tree itself in machine order.
  for (TypeTreeNode node : m_Nodes) {
    if (swapped) SwapNode(node);
    AppendBytes(out, &node, sizeof(node));
  }
  // The buffer goes out unchanged, which keeps the nodes' offsets valid. Common strings are stored
  // as offsets only, so a reader must have the same common buffer.
  AppendBytes(out, m_Strings.data(), m_Strings.size());
}

void TypeTree::WriteOldFormat(dynamic_array<uint8_t>& out, int formatVersion, bool swapped) const {
  WriteNodeOldFormat(out, 0, formatVersion, swapped);
}

// Must match ReadNodeOldFormat field for field. Both strings are written as text, common ones
// included, so a type read as SInt32 goes back out as int.
void TypeTree::WriteNodeOldFormat(dynamic_array<uint8_t>& out, size_t index, int formatVersion, bool swapped) const {
  const TypeTreeIterator it(this, index);
  const TypeTreeNode& node = it.Node();
  AppendBytes(out, it.Type(), std::strlen(it.Type()) + 1);
  AppendBytes(out, it.Name(), std::strlen(it.Name()) + 1);
  AppendU32(out, static_cast<uint32_t>(node.m_ByteSize), swapped);
  if (formatVersion == 3) {
    AppendU32(out, node.m_IsArray, swapped);
    AppendU32(out, node.m_Version, swapped);
  } else {
    // Fills the slot that the reader skips in format 2.
    if (formatVersion == 2) AppendU32(out, 0, swapped);
    AppendU32(out, static_cast<uint32_t>(node.m_Index), swapped);
    AppendU32(out, node.m_IsArray, swapped);
    AppendU32(out, node.m_Version, swapped);
    AppendU32(out, node.m_MetaFlags, swapped);
  }
  uint32_t childCount = 0;
  for (TypeTreeIterator c = it.FirstChild(); !c.IsNull(); c = c.NextSibling()) ++childCount;
  AppendU32(out, childCount, swapped);
  for (TypeTreeIterator c = it.FirstChild(); !c.IsNull(); c = c.NextSibling())
    WriteNodeOldFormat(out, c.Index(), formatVersion, swapped);
}
