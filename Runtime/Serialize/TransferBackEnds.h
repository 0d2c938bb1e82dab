#pragma once
// The six transfer back ends, in the order of Object's virtual entries.
#include "Runtime/Serialize/ReferenceRemapper.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "Runtime/Serialize/StreamedWriter.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader.h"
