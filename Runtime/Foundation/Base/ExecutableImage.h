#pragma once
// Whether an address lies in one of the executable's own read-only segments: its code and constants,
// string literals among them. Such memory keeps the same bytes for the whole run, so a pointer into it
// names the same text wherever it is met again; memory anywhere else (heap, stack, writable data,
// shared libraries) may be freed and its address reused. False everywhere on a platform whose segments
// are not known, which only makes callers compare by content.
bool IsInExecutableReadOnlyImage(const void* address);
