#pragma once
// Errors and warnings collected while a shader's source is parsed. The parser does not log as it goes:
// it gathers them in a set that the loading shader owns for one parse, ordered errors first, and any
// error left at the end fails the parse.
#include <cstdint>
#include <set>
#include <string_view>

#include "Runtime/Foundation/Containers/EngineString.h"

struct ShaderParseMessage {
  EngineString message;
  EngineString secondText;  // takes no part in the order
  EngineString thirdText;
  int32_t furtherNumber = -1;
  int32_t line = -1;  // the parser's current line from 1; -1 or 0 without one
  bool warning = false;
  bool kept = false;  // clear: dropped when a new parse begins

  ShaderParseMessage() = default;
  // The form every message of the parser takes: no further texts, further number -1, not kept.
  ShaderParseMessage(std::string_view text, int32_t sourceLine, bool isWarning)
      : message(text), line(sourceLine), warning(isWarning) {}

  friend bool operator<(const ShaderParseMessage& a, const ShaderParseMessage& b);
};

// One message per key: inserting one equal to a present message keeps the present one. Nodes come from
// the engine's global operator new.
using ShaderParseMessageSet = std::set<ShaderParseMessage>;
