#pragma once
// The independent Python writer's streams of runtime constants, written once per test suite into a
// folder of its own, and reading them back in every byte order, back end and block size.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Animation/KinemoTestSupport.h"
#include "BuildPaths.h"
#include "Foundation/Utilities/PythonReference.h"

namespace kinemo_test {

using kinemo::memory::ChainedAllocator;

class PythonStreams : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char folder[] = "/tmp/orvex_kinemo_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    s_Folder = folder;
    ASSERT_TRUE(python_reference::InterpreterAvailable());
    const std::string command = std::string(python_reference::kInterpreter) + " " + build_paths::kTestsSourceDir +
                                "/Animation/kinemo_writer.py '" + s_Folder + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  static void TearDownTestSuite() {
    const std::string command = "rm -rf '" + s_Folder + "'";
    (void)std::system(command.c_str());
  }
  static std::vector<uint8_t> Bytes(const std::string& name) {
    std::ifstream file(s_Folder + "/" + name, std::ios::binary);
    EXPECT_TRUE(file.good()) << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  static inline std::string s_Folder;
};

// Reads the little-endian bytes through the streamed reader and the big-endian ones through the swapped
// one, and both through the matching reader under the record's own generated tree, over a small and an
// ordinary block size; checks each with check and writes each back to the little-endian bytes.
template <class T, class Check>
void ReadBothOrders(const std::vector<uint8_t>& little, const std::vector<uint8_t>& big, Check check) {
  T described;
  const TypeTree tree = serialize_test::GenerateTree(described);
  for (uint64_t blockSize : {uint64_t{12}, uint64_t{4096}}) {
    for (bool swapped : {false, true}) {
      for (bool matching : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "block " << blockSize << (swapped ? " big-endian" : " little-endian")
                                          << (matching ? " matching" : " streamed"));
        ChainedAllocator allocator;
        T record;
        const auto& bytes = swapped ? big : little;
        kinemo_test::ReadResult result;
        if (matching)
          result = kinemo_test::ReadConstantMatching(tree.Root(), bytes, record, allocator, swapped, blockSize);
        else if (swapped)
          result = kinemo_test::ReadConstant<SwappedStreamedReader>(bytes, record, allocator, blockSize);
        else
          result = kinemo_test::ReadConstant<StreamedReader>(bytes, record, allocator, blockSize);
        EXPECT_FALSE(result.failed);
        // The matching reader ends after the last field, before any padding behind it.
        if (!matching) {
          EXPECT_EQ(result.position, bytes.size());
        }
        check(record);
        EXPECT_EQ(kinemo_test::WriteConstant(record, allocator), little);
      }
    }
  }
}

}  // namespace kinemo_test
