#pragma once
// What the test assemblies' stand-in of the engine's stack-trace utility answers and records; shared by
// the method bodies, the tests and the benchmark.
#include <string>

namespace bridge_test {

inline std::string g_ManagedStackTrace;
inline int g_ExtractStackTraceCalls = 0;
inline bool g_PostprocessThrows = false;
inline bool g_ExtractionThrows = false;
inline std::string g_ProjectFolder;
inline int g_CatcherRegistrations = 0;

}  // namespace bridge_test
