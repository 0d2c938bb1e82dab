#pragma once
// The two JSON texts the dispatcher posts: a block's batch (the session header and the block's first
// events, both inserted as the caller made them) and the report of a block folder that could not be
// deleted. Every inserted text is taken up to its first NUL.
#include <cstddef>
#include <string>

#include "Runtime/CloudServices/DataBlock.h"

namespace OrvexEngine::CloudWebService {

// "[e1,e2,...]" of the first count events, leaving out empty texts; written is set to how many were put in.
std::string WriteEventArray(const std::vector<CloudEvent*>& events, size_t count, size_t* written);
// Empty for count 0.
std::string WriteBatchBody(const DataBlock& block, size_t count, const std::string& headerKey,
                           const std::string& eventsKey, size_t* written);
// The "delete_failed" error event with the block's archive path, folder name and per-file results.
std::string WriteDeleteFailedReport(const DataBlock& block, const std::string& headerKey, const std::string& eventsKey);
// The text between the quotes of a JSON string of these bytes.
void AppendJsonEscaped(const char* text, std::string& out);

}  // namespace OrvexEngine::CloudWebService
