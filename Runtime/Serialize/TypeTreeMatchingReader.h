#pragma once
// The matching reader lives in its own folder; this name stays for the code that has always included it.
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"
