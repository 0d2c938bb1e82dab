/*
 * Turns table requests, tables and cell values into bits and back. The client's methods each build
 * one request and hand it to the attached peer; they do not wait for an answer, which the peer's
 * owner has to pass to ReadTable once the identifier is read. WriteTable and ReadTable mirror each
 * other field by field, as do WriteCellValue and ReadCellValue, so a change to one side of a pair
 * needs the same change in the other.
 */
#include "Platform/Net/NetDatabasePlugins.h"

#include <cstring>

namespace netkit {
namespace {

void WriteText(const std::string& text, uint32_t limit, BitStream& stream) {
  string_coder::Encode(text.data(), text.size(), limit, stream);
}

// Decodes into a scratch buffer of the full limit, since Decode adds a terminator, and then cuts
// it to the real length. The text is replaced only on success.
bool ReadText(std::string& text, uint32_t limit, BitStream& stream) {
  std::string buffer(limit, '\0');
  uint32_t length = 0;
  if (!string_coder::Decode(buffer.data(), limit, stream, &length)) return false;
  buffer.resize(length);
  text = std::move(buffer);
  return true;
}

// Skips the zero bits that PadWithZeroToByteBoundary wrote: position 13 becomes 16, and 16 stays.
// Boundaries count from the start of the stream, so the data must be read at the same offset
// within a byte at which it was written.
void AlignRead(BitStream& stream) { stream.SetReadOffset((stream.GetReadOffset() + 7u) & ~7u); }

bool ReadCellValue(uint8_t type, DatabaseCell& cell, BitStream& stream) {
  cell.type = type;
  switch (type) {
    case kColumnNumeric: {
      uint64_t bits = 0;
      if (!stream.Read(bits)) return false;
      std::memcpy(&cell.number, &bits, sizeof(bits));
      return true;
    }
    case kColumnString:
      return ReadText(cell.text, kCellStringLimit, stream);
    case kColumnBinary: {
      uint32_t length = 0;
      if (!stream.Read(length) || length > kMaxCellBytes) return false;
      AlignRead(stream);
      // Compared with what is left before the resize, so a false length cannot cause a large
      // allocation.
      if (static_cast<uint64_t>(length) * 8u > stream.GetNumberOfUnreadBits()) return false;
      cell.bytes.resize(length);
      return length == 0 || stream.ReadBytes(cell.bytes.data(), length);
    }
    case kColumnPointer:
      return stream.Read(cell.value);
    default:
      return false;
  }
}

}  // namespace

void WriteCellValue(const DatabaseCell& cell, BitStream& stream) {
  switch (cell.type) {
    case kColumnNumeric: {
      uint64_t bits = 0;
      std::memcpy(&bits, &cell.number, sizeof(bits));
      stream.Write(bits);
      return;
    }
    case kColumnString:
      WriteText(cell.text, kCellStringLimit, stream);
      return;
    case kColumnBinary:
      stream.Write(static_cast<uint32_t>(cell.bytes.size()));
      stream.PadWithZeroToByteBoundary();
      stream.WriteBytes(cell.bytes.data(), cell.bytes.size());
      return;
    // Pointer cells come through here. Any other type number is written the same way, but
    // ReadCellValue accepts only the four known types.
    default:
      stream.Write(cell.value);
      return;
  }
}

bool ReadTable(BitStream& stream, DatabaseTable& table) {
  table = DatabaseTable{};
  uint32_t columnCount = 0;
  if (!stream.Read(columnCount) || columnCount > kMaxTableColumns) return false;
  table.columns.resize(columnCount);
  for (DatabaseColumn& column : table.columns)
    if (!ReadText(column.name, kReplyColumnNameLimit, stream) || !stream.Read(column.type)) return false;
  uint32_t rowCount = 0;
  if (!stream.Read(rowCount) || rowCount > kMaxTableRows) return false;
  // Every row takes at least 64 bits: a count beyond what is left is damage, not a reason to allocate.
  if (static_cast<uint64_t>(rowCount) * 64u > stream.GetNumberOfUnreadBits()) return false;
  table.rows.reserve(rowCount);
  for (uint32_t r = 0; r < rowCount; ++r) {
    DatabaseRow& row = table.rows.emplace_back();
    uint32_t cellCount = 0;
    if (!stream.Read(row.rowID) || !stream.Read(cellCount)) return false;
    // A cell takes at least 33 bits, a 32-bit column index and the empty flag. The count may
    // differ from the number of columns, because cells are placed by index.
    if (static_cast<uint64_t>(cellCount) * 33u > stream.GetNumberOfUnreadBits()) return false;
    // Columns the row does not mention keep a default cell, which is empty.
    row.cells.resize(columnCount);
    for (uint32_t c = 0; c < cellCount; ++c) {
      uint32_t index = 0;
      if (!stream.Read(index) || index >= columnCount) return false;
      bool empty = true;
      if (!stream.ReadBit(empty)) return false;
      DatabaseCell cell;
      // The type comes from the column and is not sent with the cell. If an index occurs twice,
      // the later cell replaces the earlier one.
      cell.type = table.columns[index].type;
      cell.empty = empty;
      if (!empty && !ReadCellValue(cell.type, cell, stream)) return false;
      row.cells[index] = std::move(cell);
    }
  }
  return true;
}

// Each filled cell must have the type of its column, because the value is written by the cell's
// own type and read back by the column's. ReadTable also refuses tables beyond the column and row
// bounds.
void WriteTable(const DatabaseTable& table, BitStream& stream) {
  stream.Write(static_cast<uint32_t>(table.columns.size()));
  for (const DatabaseColumn& column : table.columns) {
    WriteText(column.name, kReplyColumnNameLimit, stream);
    stream.Write(column.type);
  }
  stream.Write(static_cast<uint32_t>(table.rows.size()));
  for (const DatabaseRow& row : table.rows) {
    stream.Write(row.rowID);
    uint32_t filled = 0;
    // The count goes ahead of the cells, so the filled ones are counted first. A row of three with
    // an empty middle cell sends 2, then indexes 0 and 2.
    for (const DatabaseCell& cell : row.cells) filled += cell.empty ? 0u : 1u;
    stream.Write(filled);
    for (uint32_t i = 0; i < row.cells.size(); ++i) {
      if (row.cells[i].empty) continue;
      stream.Write(i);
      // The empty flag that ReadTable expects after each index; it is 0 because empty cells were
      // skipped above.
      stream.Write0();
      WriteCellValue(row.cells[i], stream);
    }
  }
}

// The field order is the protocol, and nothing is aligned after the single password bit. True
// means that the peer took the request, not that the table exists.
bool LightweightDatabaseClient::QueryTable(const uint8_t (&version)[3], const std::string& table,
                                           const SystemAddress& server) {
  if (m_Peer == nullptr) return false;
  BitStream request;
  request.Write(static_cast<uint8_t>(kIDDatabaseQuery));
  request.WriteBytes(version, 3);
  WriteText(table, kTableNameLimit, request);
  request.Write0();                           // no query password
  request.Write(static_cast<uint8_t>(0));     // every column
  request.Write(static_cast<uint8_t>(0));     // no filter
  request.Write(static_cast<uint8_t>(0));     // every row
  return m_Peer->Send(request, kHighPriority, kReliableOrdered, 0, server, false);
}

bool LightweightDatabaseClient::UpdateRow(const uint8_t (&version)[3], const std::string& table, const int32_t* rowID,
                                          const std::vector<DatabaseCellUpdate>& cells, const SystemAddress& server) {
  if (m_Peer == nullptr) return false;
  BitStream request;
  request.Write(static_cast<uint8_t>(kIDDatabaseUpdateRow));
  request.WriteBytes(version, 3);
  WriteText(table, kTableNameLimit, request);
  request.Write0();                        // no update password
  request.Write(static_cast<uint8_t>(1));  // update mode: the owner's row
  // A null rowID sends a 0 bit and no number, so the field after it moves up by 32 bits.
  request.WriteBit(rowID != nullptr);
  if (rowID != nullptr) request.Write(*rowID);
  // The count travels in one byte, so an update can hold at most 255 cells.
  request.Write(static_cast<uint8_t>(cells.size()));
  for (const DatabaseCellUpdate& update : cells) {
    WriteText(update.columnName, kColumnNameLimit, request);
    // An update carries no column list, so each cell brings its own name and type, unlike the
    // cells of a table reply.
    request.Write(update.cell.type);
    request.WriteBit(update.cell.empty);
    if (!update.cell.empty) WriteCellValue(update.cell, request);
  }
  return m_Peer->Send(request, kHighPriority, kReliableOrdered, 0, server, false);
}

// This request carries no protocol version, and its row number is always present, with no flag bit
// before it.
bool LightweightDatabaseClient::RemoveRow(const std::string& table, uint32_t rowID, const SystemAddress& server) {
  if (m_Peer == nullptr) return false;
  BitStream request;
  request.Write(static_cast<uint8_t>(kIDDatabaseRemoveRow));
  WriteText(table, kTableNameLimit, request);
  request.Write0();  // no remove password
  request.Write(rowID);
  return m_Peer->Send(request, kHighPriority, kReliableOrdered, 0, server, false);
}

}  // namespace netkit
