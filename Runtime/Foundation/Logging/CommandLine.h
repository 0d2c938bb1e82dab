#pragma once
// The process's arguments and queries for flags of the form "-name" and the values that follow them.
// Names match without regard to ASCII letter case; the engine reads its own flags at start-up.
#include <string_view>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

// Stores the argument list by reference (it must outlive every query, as the process's own does) and
// reads "batchmode", "automated", "runNativeTests" and "stackTraceLogType". Called once at start-up on
// the main thread; the queries read the stored list without a lock.
void SetupCommandLine(int argc, const char* const* argv);

bool HasCommandLineArgument(std::string_view name);
// The arguments after the first "-name" up to the next one beginning with '-'; later occurrences of the
// flag are not looked at.
dynamic_array<EngineString> GetValuesForCommandLineArgument(std::string_view name);
// The first value, or an empty string.
EngineString GetFirstValueForCommandLineArgument(std::string_view name);

// Neither "-batchmode" nor "-automated" was given.
bool IsInteractiveSession();
bool IsRunningNativeTests();
