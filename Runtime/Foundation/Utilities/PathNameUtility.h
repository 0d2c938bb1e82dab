#pragma once
// Path text helpers. Engine paths always use '/' as separator; nothing here touches the file system.
#include <cstddef>
#include <string_view>

#include "Runtime/Foundation/Containers/EngineString.h"

EngineString JoinPath(std::string_view a, std::string_view b);
// out may be one of the inputs.
void JoinPathInto(std::string_view a, std::string_view b, EngineString& out);

// The path unchanged for an empty extension, else path + "." + extension.
EngineString AppendPathExtension(std::string_view path, std::string_view extension);
// The text after the last '.' of the last component, or "" when that component has none.
EngineString GetPathExtension(std::string_view path);
// The path without the extension of its last component; a '.' in a directory name is left alone.
EngineString RemovePathExtension(std::string_view path);

EngineString ParentDirectory(std::string_view path);
// Any character of separators counts as a separator: "a/b/" gives "a", "/a" gives "/", "a" gives "".
EngineString ParentDirectoryWithSeparators(std::string_view path, std::string_view separators);

// The text after the last '/', or the whole path when there is none ("a/b/" gives "").
EngineString LastPathComponent(std::string_view path);
// The text after the first '/', or "" when there is none.
EngineString StripFirstPathComponent(std::string_view path);
// Drops a single leading '/'; a path starting with "//" is kept as it is.
EngineString RemoveLeadingSlash(std::string_view path);

// A path stored in data (an archive's entry name, a file a serialized file refers to) taken below a root
// folder: "." and empty components dropped, ".." taking back the component before it. False, with
// *normalized unspecified, when the path cannot stay strictly below the root: empty, absolute ('/' first),
// climbing above the root or resolving to the root itself, or holding a backslash (the file layer reads it
// as a separator), a colon (a file-system scheme such as "archive:") or a control character (a NUL would
// cut the path the file system sees).
bool NormalizePathBelowRoot(std::string_view path, EngineString* normalized);

// Rewrites every '\\' of the NUL-terminated text as '/' in place.
void ConvertToForwardSlashes(char* path);

// With atStart, skips the prefix when text begins with it; otherwise skips up to the end of its first
// occurrence anywhere. When the prefix is found, any '/' characters after it are skipped too; when it is
// not found, text itself is returned.
const char* SkipPathPrefix(const char* text, const char* prefix, size_t prefixLength, bool atStart);
