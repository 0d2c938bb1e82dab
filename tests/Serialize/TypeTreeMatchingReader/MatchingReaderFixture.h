#pragma once
// What the matching reader's test files share: the suite's fixture (one class for every file, so it
// lives outside any anonymous namespace) and the records whose elements or objects take different
// paths through their transfer.
#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "SerializeTestSupport.h"

class MatchingReader : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterRenamedField("TestRoster", "m_Number", "m_Count");
    RegisterRenamedField("TestEntry", "label", "tag");
  }
  void SetUp() override { RegisterAllTypeConverters(); }
  void TearDown() override { ClearTypeConverters(); }
};

struct StoredBranchRecord {
  int32_t kind = 0;
  int32_t a = 0;  // read as a float by the current class
  float b = 0;
  int32_t c = 0;
  static const char* GetTypeString() { return "BranchRecord"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(kind, "kind");
    transfer.Transfer(a, "a");
    transfer.Transfer(b, "b");
    transfer.Transfer(c, "c");
  }
};
struct BranchRecord {
  int32_t kind = 0;
  float a = -1;
  float b = -1;
  int32_t c = -1;
  static const char* GetTypeString() { return "BranchRecord"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(kind, "kind");
    if (kind % 3 == 0) {
      transfer.Transfer(a, "a");
      transfer.Transfer(b, "b");
    } else if (kind % 3 == 1) {
      transfer.Transfer(b, "b");
      transfer.Transfer(a, "a");  // before b in the stored layout
    }
    transfer.Transfer(c, "c");
  }
};
template <class Record>
struct BranchRecords {
  dynamic_array<Record> records;
  int32_t tail = 0;
  static const char* GetTypeString() { return "BranchRecords"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(records, "records");
    transfer.Transfer(tail, "tail");
  }
};
