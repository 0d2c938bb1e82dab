/*
 * Runs the archive writer, then parses the lists it leaves: cases.txt has one tab-separated line
 * per case, and each case's .nodes file has one per node, whose last field names a file with the
 * expected bytes. Everything is loaded in the constructor and only read afterwards. Tests use the
 * macro at the end before they look up a case, because a failed set-up leaves nothing to find.
 */
#pragma once
// The archives the independent Python writer makes, written once per test executable into a temporary
// folder, with the cases it lists and the bytes every node must read as.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/Utilities/PythonReference.h"
#include "BuildPaths.h"

struct ArchiveCaseNode {
  std::string path;
  uint32_t flags = 0;
  uint64_t size = 0;
  std::string bytes;
};

struct ArchiveCase {
  std::string name;
  std::string file;  // absolute path
  // Offset in the file at which a reader is told to open the archive.
  uint64_t base = 0;
  std::string expect;  // ok, nodirectory, invalid, early, readfail
  std::vector<ArchiveCaseNode> nodes;
};

class WrittenArchives {
 public:
  // Runs the writer on first use; a writer that cannot run fails the calling test.
  static WrittenArchives& Get() {
    static WrittenArchives archives;
    return archives;
  }

  bool IsValid() const { return m_Valid; }
  const std::vector<ArchiveCase>& Cases() const { return m_Cases; }
  // The pointer leads into m_Cases, which does not change after construction, so it stays good for
  // the rest of the run. An unknown name gives null.
  const ArchiveCase* Find(const std::string& name) const {
    for (const ArchiveCase& c : m_Cases)
      if (c.name == name) return &c;
    return nullptr;
  }
  const TemporaryFolder& Folder() const { return m_Folder; }

 private:
  WrittenArchives() {
    // Each early return leaves m_Valid false, which the macro below turns into a test failure.
    if (!m_Folder.IsValid() || !python_reference::InterpreterAvailable()) return;
    const std::string command =
        std::string(python_reference::kInterpreter) + " " + build_paths::kArchiveWriter + " " + m_Folder.Path();
    if (std::system(command.c_str()) != 0) return;
    std::ifstream cases(m_Folder / "cases.txt");
    std::string line;
    while (std::getline(cases, line)) {
      std::istringstream fields(line);
      ArchiveCase c;
      std::getline(fields, c.name, '\t');
      std::getline(fields, c.file, '\t');
      c.file = m_Folder / c.file;
      std::string base;
      std::getline(fields, base, '\t');
      c.base = std::stoull(base);
      std::getline(fields, c.expect, '\t');
      // A case without this file simply gets no nodes, as getline fails at once.
      std::ifstream nodes(m_Folder / (c.name + ".nodes"));
      std::string nodeLine;
      while (std::getline(nodes, nodeLine)) {
        std::istringstream nodeFields(nodeLine);
        ArchiveCaseNode node;
        std::string flags, size, expected;
        std::getline(nodeFields, node.path, '\t');
        std::getline(nodeFields, flags, '\t');
        std::getline(nodeFields, size, '\t');
        std::getline(nodeFields, expected, '\t');
        node.flags = uint32_t(std::stoul(flags));
        node.size = std::stoull(size);
        node.bytes = ReadWholeFile(m_Folder / expected);
        c.nodes.push_back(std::move(node));
      }
      m_Cases.push_back(std::move(c));
    }
    m_Valid = !m_Cases.empty();
  }

  TemporaryFolder m_Folder;
  std::vector<ArchiveCase> m_Cases;
  bool m_Valid = false;
};

// ASSERT_TRUE returns from the calling function, so this belongs directly in a test body or
// another function returning void.
#define ORVEX_REQUIRE_WRITTEN_ARCHIVES()                                          \
  ORVEX_REQUIRE_PYTHON_REFERENCE();                                              \
  ASSERT_TRUE(WrittenArchives::Get().IsValid())                                  \
      << "the archive writer did not run: scripts/setup.sh installs python3-lz4"
