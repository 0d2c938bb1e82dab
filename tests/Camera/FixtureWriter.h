#pragma once
// Runs one of the tests' Python fixture writers (this folder's unless another is named; Python's struct
// module alone, apart from the engine's writers) for a byte order ("<" or ">") and returns the objects it
// printed, by class ID; empty when the writer could not be read or run.
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Serialize/SerializeTestSupport.h"

namespace camera_test {

inline std::map<int, std::vector<uint8_t>> RunFixtureWriter(const char* writer, const char* order,
                                                             const char* folder = "Camera") {
  std::map<int, std::vector<uint8_t>> objects;
  std::ifstream file(std::string(build_paths::kTestsSourceDir) + "/" + folder + "/" + writer);
  std::stringstream source;
  source << file.rdbuf();
  const std::string script = std::string("import sys\nsys.argv = ['writer', '") + order + "']\n" + source.str();
  std::vector<std::string> lines;
  if (!file || !python_reference::Run(script, "", &lines)) return objects;
  for (const std::string& line : lines) {
    const size_t space = line.find(' ');
    objects[std::stoi(line.substr(0, space))] = serialize_test::FromHex(line.substr(space + 1));
  }
  return objects;
}

}  // namespace camera_test
