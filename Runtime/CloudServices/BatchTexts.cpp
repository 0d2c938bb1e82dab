/*
 * Builds JSON by appending to strings, without a JSON library. WriteBatchBody wraps the array from
 * WriteEventArray together with the optional session header, while WriteDeleteFailedReport writes
 * a single fixed event. Keys, header and event texts go in unescaped, so they must already be
 * valid there; only the folder's path and name pass through AppendJsonEscaped.
 */
#include "Runtime/CloudServices/BatchTexts.h"

#include <cstdio>

namespace OrvexEngine::CloudWebService {

namespace {

void AppendHeaderMember(const DataBlock& block, const std::string& headerKey, std::string& out) {
  out += '"';
  out.append(headerKey.c_str());
  out += "\":";
  out.append(block.header.c_str());
}

}  // namespace

void AppendJsonEscaped(const char* text, std::string& out) {
  for (const char* p = text; *p != '\0'; ++p) {
    // Without the unsigned cast, bytes from 0x80 up could be negative and pass the control
    // character test below; this way UTF-8 text is copied unchanged.
    const unsigned char c = static_cast<unsigned char>(*p);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
          out += escaped;
        } else {
          out += char(c);
        }
    }
  }
}

std::string WriteEventArray(const std::vector<CloudEvent*>& events, size_t count, size_t* written) {
  std::string out = "[";
  size_t put = 0;
  const size_t n = std::min(count, events.size());
  for (size_t i = 0; i < n; ++i) {
    const char* text = events[i]->text.c_str();
    // Skipped texts still use up count: for a, an empty text and b with count 3, the result is
    // [a,b] and written is 2.
    if (*text == '\0') continue;
    // Tests put rather than i, so empty texts at the front leave no stray comma.
    if (put != 0) out += ',';
    out += text;
    ++put;
  }
  out += ']';
  if (written != nullptr) *written = put;
  return out;
}

std::string WriteBatchBody(const DataBlock& block, size_t count, const std::string& headerKey,
                           const std::string& eventsKey, size_t* written) {
  // Set before the early return, so the caller reads 0 for an empty batch too.
  if (written != nullptr) *written = 0;
  if (count == 0) return std::string();
  std::string out = "{";
  // An empty header would leave its key without a value, so the whole member is left out.
  if (!block.header.empty() && block.header[0] != '\0') {
    AppendHeaderMember(block, headerKey, out);
    out += ',';
  }
  out += '"';
  out.append(eventsKey.c_str());
  out += "\":";
  // If all the texts are empty, the body still holds an empty array; only written tells the caller
  // that nothing was put in.
  out += WriteEventArray(block.events, count, written);
  out += '}';
  return out;
}

std::string WriteDeleteFailedReport(const DataBlock& block, const std::string& headerKey, const std::string& eventsKey) {
  std::string out = "{";
  if (!block.header.empty() && block.header[0] != '\0') {
    AppendHeaderMember(block, headerKey, out);
    out += ',';
  }
  out += '"';
  out.append(eventsKey.c_str());
  // Opens the array and its only event; the last append closes the array and the outer object.
  out += "\":[{";
  out += "\"type\":\"error\",";
  out += "\"name\":\"delete_failed\",";
  out += "\"custom_params\":{";
  // The folder's path and name are the platform's and may hold any character: as JSON strings, so
  // that a quote in them cannot make the report one the service rejects.
  out += "\"path\":\"";
  AppendJsonEscaped(block.baseFolder.c_str(), out);
  out += "\",\"folder\":\"";
  AppendJsonEscaped(block.folderName.c_str(), out);
  out += "\",\"files\":[{";
  const DeleteDiagnostics& d = block.deleteDiagnostics;
  out += "\"name\":\"e\",\"result\":";
  out += d.eventsDeleted ? '1' : '0';
  out += ",\"locked\":";
  out += d.eventsLocked ? '1' : '0';
  out += "},{";
  out += "\"name\":\"s\",\"result\":";
  out += d.sessionDeleted ? '1' : '0';
  out += ",\"locked\":";
  out += d.sessionLocked ? '1' : '0';
  out += "}]}}";
  out += "]}";
  return out;
}

}  // namespace OrvexEngine::CloudWebService
