/*
 * Holds the passive parts of a web request, which a connection drives. An upload handler is read
 * from its position to its end, and a download buffer takes an announced length, then blocks, then
 * a completion mark. Sizes, status and completion are atomics so that another thread can poll them
 * while the request runs. Header parsing and code mapping are plain functions without shared
 * state.
 */
#include "Runtime/iOS/Web/WebHandlers.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {
// Folds ASCII letters alone, without the locale, so the map's order cannot change while entries
// exist.
unsigned char Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
}  // namespace

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = Fold(static_cast<unsigned char>(a[i])), y = Fold(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// Each line is split at its first colon, so "Status: HTTP/1.1 200 OK" gives the name "Status".
// Blanks before the value are dropped; those after it stay.
void ParseResponseHeaders(ResponseHeaderMap& map, const char* text, size_t length) {
  size_t i = 0;
  while (i < length) {
    size_t end = i;
    while (end < length && text[end] != '\n' && text[end] != '\r') ++end;
    const char* line = text + i;
    const size_t size = end - i;
    // Steps over one line-end character; in "\r\n" the second then reads as an empty line and is
    // skipped.
    i = end + 1;
    const void* colon = std::memchr(line, ':', size);
    if (size == 0 || colon == nullptr) continue;
    const size_t nameLength = static_cast<size_t>(static_cast<const char*>(colon) - line);
    size_t start = nameLength + 1;
    while (start < size && IsSpace(line[start])) ++start;
    std::string name(line, nameLength), value(line + start, size - start);
    auto found = map.find(name);
    if (found != map.end()) found->second = std::move(value);
    else map.emplace(std::move(name), std::move(value));
  }
}

std::string FormatResponseHeaders(const ResponseHeaderMap& map) {
  std::string text;
  for (const auto& entry : map) {
    text += entry.first;
    text += ": ";
    text += entry.second;
    text += "\r\n";
  }
  return text;
}

// Codes without a case, such as an HTTP status of 404, fall to the general 2.
int32_t MapURLErrorToWebError(int32_t code) {
  switch (code) {
    case 300: return 20;
    case 303: return 32;
    case 305: return 5;
    case 306: return 6;
    case 122: return 27;
    case -999: return kWebErrorAborted;
    case -1003: return 7;
    case -1004: return 8;
    case -1007: return 18;
    case -1009: return 38;
    case -1010: return 30;
    case -1015:
    case -1016: return 26;
    case -1102: return 12;
    case -1200: return 16;
    case -1201:
    case -1202:
    case -1203:
    case -1204:
    case -1205:
    case -1206: return 23;
    case -3003: return 11;
    case -72007: return 14;
    default: return 2;
  }
}

bool StatusHelper::IsFinalStatus() const {
  const int64_t code = GetStatusCode();
  // 304 passes as final because IsRedirect leaves it out.
  return !IsRedirect(code) && code != 100 && code != 101;
}

void UploadHandler::Release() {
  // Acquire-release ordering lets the thread that deletes see what the other holders wrote before
  // their releases.
  if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

UploadHandlerRaw::UploadHandlerRaw(const void* bytes, uint64_t size) : m_Size(size) {
  if (bytes != nullptr && size != 0) {
    // The handler owns a copy, so the caller's body may go once the constructor returns.
    m_Data = static_cast<uint8_t*>(AllocateWithLabel(size, 16, kMemWebRequest, 0, __FILE__, __LINE__));
    std::memcpy(m_Data, bytes, size);
  }
}

UploadHandlerRaw::~UploadHandlerRaw() { FreeWithLabel(m_Data, kMemWebRequest); }

// Counts bytes, not elements, and may return fewer than asked: with 10 bytes and the position at
// 8, a request for 1 x 4 yields 2, the next one 0.
uint64_t UploadHandlerRaw::Read(void* destination, uint64_t elementSize, uint64_t count) {
  if (m_Data == nullptr || m_Size == 0) return kReadFailed;
  if (m_Position >= m_Size) return 0;
  uint64_t n = elementSize * count;
  if (n > m_Size - m_Position) n = m_Size - m_Position;
  std::memcpy(destination, m_Data + m_Position, n);
  m_Position += n;
  return n;
}

void DownloadHandler::Release() {
  if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void DownloadHandlerBuffer::Reserve(uint64_t capacity) {
  if (capacity <= m_Data.capacity()) return;
  m_Data.reserve(capacity);
  ++m_Reservations;
  // Mirrors the capacity so that other threads need not touch the array itself.
  m_Capacity.store(m_Data.capacity(), std::memory_order_release);
}

void DownloadHandlerBuffer::ReserveAhead(uint64_t length) {
  // Each body chunk repeats the estimate, 0 when there is none: an announced length stays.
  if (length == 0) return;
  m_Announced.store(length, std::memory_order_release);
  // An announced 64 MiB is reported in full but reserves 16 MiB.
  Reserve(std::min(length, kMaxReserveAhead));
}

void DownloadHandlerBuffer::Append(const void* bytes, uint32_t length) {
  // An empty block may come before any storage exists.
  if (length == 0) return;
  const size_t size = m_Data.size();
  // Grows at least twofold to keep reallocations few: a full 100 bytes plus 10 reserves 200, plus
  // 300 reserves 400.
  if (size + length > m_Data.capacity()) Reserve(size + length > 2 * size ? size + length : 2 * size);
  m_Data.resize_uninitialized(size + length);
  std::memcpy(m_Data.data() + size, bytes, length);
  m_Received += length;
  m_Size.store(m_Data.size(), std::memory_order_release);
}

uint32_t DownloadHandlerBuffer::OnReceiveData(const void* bytes, uint32_t length) {
  Append(bytes, length);
  return length;
}

float DownloadHandlerBuffer::GetProgress() const {
  if (IsComplete()) return 1.0f;
  // The virtual call lets a subclass decide what counts as the length. 25 bytes of 100 give 0.25;
  // an unknown length gives a steady 0.5.
  const uint64_t capacity = GetContentLength();
  if (capacity != 0) return float(GetSize()) / float(capacity);
  return 0.5f;
}
