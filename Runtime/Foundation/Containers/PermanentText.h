#pragma once
// Texts kept for the whole run, one copy per content: like a string literal, a pointer to one names the
// same text wherever it is met again, so it may be compared by address. For names that arrive at run
// time (the managed metadata's field and class names) and are then looked up many times. The storage is
// never freed; when it is full the text itself is answered, which callers then compare by content.
#include <cstddef>

const char* PermanentText(const char* text);
// Whether the address lies in the permanent texts' storage.
bool IsPermanentText(const void* address);
