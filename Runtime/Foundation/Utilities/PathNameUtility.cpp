#include "Runtime/Foundation/Utilities/PathNameUtility.h"

#include <cassert>
#include <cstring>

void JoinPathInto(std::string_view a, std::string_view b, EngineString& out) {
  // Built aside and moved in at the end, because a or b may be views into out.
  EngineString joined;
  joined.reserve(a.size() + b.size() + 1);
  if (a.empty()) {
    joined.assign(b);
  } else if (b.empty()) {
    joined.assign(a);
  } else {
    joined.assign(a);
    const bool aHasSlash = a.back() == '/';
    const bool bHasSlash = b.front() == '/';
    if (aHasSlash && bHasSlash) {
      // Only one separator is dropped: "a/" + "//b" keeps "a//b", as the caller wrote it.
      joined.append(b.substr(1));
    } else {
      if (!aHasSlash && !bHasSlash) joined.push_back('/');
      joined.append(b);
    }
  }
  out = static_cast<EngineString&&>(joined);
}

EngineString JoinPath(std::string_view a, std::string_view b) {
  EngineString result;
  JoinPathInto(a, b, result);
  return result;
}

EngineString AppendPathExtension(std::string_view path, std::string_view extension) {
  EngineString result;
  if (extension.empty()) {
    result.assign(path);
    return result;
  }
  result.reserve(path.size() + 1 + extension.size());
  result.append(path);
  result.push_back('.');
  result.append(extension);
  return result;
}

EngineString GetPathExtension(std::string_view path) {
  for (size_t i = path.size(); i-- > 0;) {
    if (path[i] == '/') break;
    if (path[i] == '.') return EngineString(path.substr(i + 1));
  }
  return EngineString();
}

EngineString RemovePathExtension(std::string_view path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  if (dot == std::string_view::npos) return EngineString(path);
  if (slash != std::string_view::npos && slash > dot) return EngineString(path);
  return EngineString(path.substr(0, dot));
}

EngineString ParentDirectory(std::string_view path) { return ParentDirectoryWithSeparators(path, "/"); }

EngineString ParentDirectoryWithSeparators(std::string_view path, std::string_view separators) {
  const size_t lastKept = path.find_last_not_of(separators);
  if (lastKept == std::string_view::npos) return EngineString();
  const size_t separator = path.find_last_of(separators, lastKept);
  if (separator == std::string_view::npos) return EngineString();
  const size_t parentEnd = path.find_last_not_of(separators, separator);
  if (parentEnd == std::string_view::npos) return EngineString("/");  // the run reaches the root
  return EngineString(path.substr(0, parentEnd + 1));
}

EngineString LastPathComponent(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return EngineString(path);
  return EngineString(path.substr(slash + 1));
}

EngineString StripFirstPathComponent(std::string_view path) {
  const size_t slash = path.find('/');
  if (slash == std::string_view::npos) return EngineString();
  return EngineString(path.substr(slash + 1));
}

EngineString RemoveLeadingSlash(std::string_view path) {
  if (!path.empty() && path[0] == '/' && !(path.size() > 1 && path[1] == '/'))
    return EngineString(path.substr(1));
  return EngineString(path);
}

bool NormalizePathBelowRoot(std::string_view path, EngineString* normalized) {
  if (path.empty() || path.front() == '/') return false;
  for (char c : path)
    if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  EngineString out;
  out.reserve(path.size());
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view component = path.substr(start, end - start);
    start = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (out.empty()) return false;
      const size_t slash = out.view().rfind('/');
      out.resize(slash == std::string_view::npos ? 0 : slash);
      continue;
    }
    if (!out.empty()) out.push_back('/');
    out.append(component);
  }
  if (out.empty()) return false;
  *normalized = static_cast<EngineString&&>(out);
  return true;
}

void ConvertToForwardSlashes(char* path) {
  assert(path != nullptr);
  for (char* c = path; *c != '\0'; ++c)
    if (*c == '\\') *c = '/';
}

const char* SkipPathPrefix(const char* text, const char* prefix, size_t prefixLength, bool atStart) {
  assert(text != nullptr && (prefix != nullptr || prefixLength == 0));
  const std::string_view haystack(text);
  const std::string_view needle(prefix, prefixLength);
  const char* cursor;
  if (atStart) {
    if (!haystack.starts_with(needle)) return text;
    cursor = text + prefixLength;
  } else {
    const size_t at = haystack.find(needle);
    if (at == std::string_view::npos) return text;
    cursor = text + at + prefixLength;
  }
  while (*cursor == '/') ++cursor;
  return cursor;
}
