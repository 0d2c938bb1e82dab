#pragma once
// The kit's client of a table server: one table per name, one row per entry, rows made, updated and
// removed by their owner and listed whole on request. Requests: 75 a query, 76 a row update, 77 a row
// removal; the reply 78 carries the table (ReadTable). Queries and updates start with a three-byte
// protocol version. Texts travel as the kit's strings with the limits given below.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Net/NetPeer.h"

namespace netkit {

enum DatabaseMessageID : uint8_t {
  kIDDatabaseQuery = 75,
  kIDDatabaseUpdateRow = 76,
  kIDDatabaseRemoveRow = 77,
  kIDDatabaseQueryReply = 78,
  kIDDatabaseUnknownTable = 79,
  kIDDatabaseIncorrectPassword = 80,
};

enum DatabaseColumnType : uint8_t {
  kColumnNumeric = 0,
  kColumnString = 1,
  kColumnBinary = 2,
  kColumnPointer = 3,  // a 64-bit value
};

// Bounds a table reply may not pass.
inline constexpr uint32_t kTableNameLimit = 32;
inline constexpr uint32_t kColumnNameLimit = 64;
inline constexpr uint32_t kReplyColumnNameLimit = 32;
inline constexpr uint32_t kCellStringLimit = 65535;
inline constexpr uint32_t kMaxTableColumns = 10000;
inline constexpr uint32_t kMaxTableRows = 100000;
inline constexpr uint32_t kMaxCellBytes = 10000000;

struct DatabaseCell {
  bool empty = true;
  uint8_t type = kColumnNumeric;
  double number = 0.0;
  std::string text;
  std::vector<uint8_t> bytes;
  uint64_t value = 0;
};

// One cell of a row update: its column by name and type, and the value.
struct DatabaseCellUpdate {
  std::string columnName;
  DatabaseCell cell;
};

struct DatabaseColumn {
  std::string name;
  uint8_t type = kColumnNumeric;
};

struct DatabaseRow {
  uint32_t rowID = 0;
  std::vector<DatabaseCell> cells;  // by column index; empty where the row has none
};

struct DatabaseTable {
  std::vector<DatabaseColumn> columns;
  std::vector<DatabaseRow> rows;
};

// Writes a cell's value by its type: a number as a 64-bit IEEE double, a text as a string, bytes as a
// 32-bit length, zero bits to the next byte and the bytes, a 64-bit value as is.
void WriteCellValue(const DatabaseCell& cell, BitStream& stream);
// Reads a serialized table (after the reply's identifier). False on damaged or out-of-bounds data;
// the table is then partly filled.
bool ReadTable(BitStream& stream, DatabaseTable& table);
// The writer of the same form, for table servers.
void WriteTable(const DatabaseTable& table, BitStream& stream);

class LightweightDatabaseClient : public Plugin {
 public:
  void OnAttach(Peer& peer) override { m_Peer = &peer; }
  void OnDetach(Peer&) override { m_Peer = nullptr; }
  bool IsAttached() const { return m_Peer != nullptr; }

  // Each is sent with priority 1, reliable and ordered on channel 0; false when not attached or not sent.
  bool QueryTable(const uint8_t (&version)[3], const std::string& table, const SystemAddress& server);
  bool UpdateRow(const uint8_t (&version)[3], const std::string& table, const int32_t* rowID,
                 const std::vector<DatabaseCellUpdate>& cells, const SystemAddress& server);
  bool RemoveRow(const std::string& table, uint32_t rowID, const SystemAddress& server);

 private:
  Peer* m_Peer = nullptr;
};

}  // namespace netkit
