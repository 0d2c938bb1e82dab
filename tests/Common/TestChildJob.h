#pragma once
// Work a test hands to a fresh copy of its own test program, for what must not share a process with the
// test: the test starts the program again (StartTestChildJob) with the job's name in the environment,
// and the program's main runs that job in place of the tests and leaves with its status.
#include <string>

using TestChildJob = int (*)(const char* argument);

// For a namespace-scope initialiser of the test's file; names are unique within a program.
bool RegisterTestChildJob(const char* name, TestChildJob job);

// Runs the named job in a new process of this program with the argument and waits for it: its exit
// status, or -1 (with what failed in error) when it could not be started or did not exit.
int RunTestChildJob(const char* name, const std::string& argument, std::string* error);
