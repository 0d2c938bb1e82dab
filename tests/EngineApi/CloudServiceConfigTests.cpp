// The cloud dispatcher's settings record: its fields in the order the native side reads them, each set by
// its own setter and nothing else, all zero and null when made.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EngineApiTestSupport.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/Array.h"
#include "vm/Object.h"
#include "vm/String.h"

using namespace engine_api_test;

namespace {

using Config = OrvexEngine_Cloud_Service_CloudServiceConfig_o;

// The class lookups and allocations below go through the runtime, so it has to be running before
// the test body starts.
class CloudServiceConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureStarted(); }
};

TEST_F(CloudServiceConfigTest, HoldsItsFieldsInTheDispatchersOrder) {
  TravikClass* klass = Class("OrvexEngine.Cloud.Service", "CloudServiceConfig");
  // Pairs of field name and full type name as the runtime spells it. Rows are matched by position
  // with the fields in enumeration order, so moving a row is the same as claiming a different
  // layout.
  const char* expected[][2] = {{"m_MaxEventsPerRequest", "System.Int32"},
                               {"m_ArchiveMaxAgeSeconds", "System.Int32"},
                               {"m_MaxContinuousRequests", "System.Int32"},
                               {"m_ContinuousRequestPauseSeconds", "System.Int32"},
                               {"m_HeaderKey", "System.String"},
                               {"m_EventsKey", "System.String"},
                               {"m_EventUrl", "System.String"},
                               {"m_RetryIntervals", "System.Int32[]"}};
  // The enumeration keeps its place in this pointer: it starts at null, is passed by address on
  // each call, and a null field ends the loop.
  void* iterator = nullptr;
  std::vector<std::pair<std::string, std::string>> fields;
  // The comparison below is strict, so the first field must lie past offset 0 and no two fields
  // may share an offset.
  int32_t lastOffset = 0;
  while (FieldInfo* field = travik_class_get_fields(klass, &iterator)) {
    // The name is handed over to the caller, so it is copied into the vector as a std::string
    // before being freed.
    char* type = travik_type_get_name(travik_field_get_type(field));
    fields.emplace_back(travik_field_get_name(field), type);
    travik_free(type);
    EXPECT_GT(travik_field_get_offset(field), lastOffset) << travik_field_get_name(field);
    lastOffset = travik_field_get_offset(field);
  }
  // Fatal on purpose: the loop below indexes the expected table by the number of fields found, and
  // a ninth field would read past its end.
  ASSERT_EQ(8u, fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(expected[i][0], fields[i].first);
    EXPECT_EQ(expected[i][1], fields[i].second);
  }

  // Allocation and construction are separate steps here, so the constructor is called by hand on
  // the new object.
  auto* config = reinterpret_cast<Config*>(travik::vm::Object::New(klass));
  OrvexEngine_Cloud_Service_CloudServiceConfig_ctor(config, nullptr);
  // Read before any setter has run, on one integer, one string and one array field.
  EXPECT_EQ(0, config->m_MaxEventsPerRequest);
  EXPECT_EQ(nullptr, config->m_EventUrl);
  EXPECT_EQ(nullptr, config->m_RetryIntervals);
  TravikString* header = travik::vm::String::New("header");
  TravikString* events = travik::vm::String::New("events");
  TravikString* url = travik::vm::String::New("https://example.invalid/events");
  TravikArray* retries = travik::vm::Array::New(Class("System", "Int32"), 3);
  // The values all differ and all eight setters run before the first read, so a setter that writes
  // a neighbour's field shows up below.
  OrvexEngine_Cloud_Service_CloudServiceConfig_set_maxEventsPerRequest(config, 11, nullptr);
  OrvexEngine_Cloud_Service_CloudServiceConfig_set_archiveMaxAgeSeconds(config, 22, nullptr);
  OrvexEngine_Cloud_Service_CloudServiceConfig_set_maxContinuousRequests(config, 33, nullptr);
  OrvexEngine_Cloud_Service_CloudServiceConfig_set_continuousRequestPauseSeconds(config, 44, nullptr);
  OrvexEngine_Cloud_Service_CloudServiceConfig_set_headerKey(config, header, nullptr);
  OrvexEngine_Cloud_Service_CloudServiceConfig_set_eventsKey(config, events, nullptr);
  OrvexEngine_Cloud_Service_CloudServiceConfig_set_eventUrl(config, url, nullptr);
  OrvexEngine_Cloud_Service_CloudServiceConfig_set_retryIntervals(config, retries, nullptr);
  // Read the way the native side reads it: by each field's offset.
  auto at = [&](const char* name) {
    // Offsets count from the start of the object, so they are added as bytes to the object pointer
    // itself.
    return reinterpret_cast<uint8_t*>(config) + travik_field_get_offset(travik_class_get_field_from_name(klass, name));
  };
  EXPECT_EQ(11, *reinterpret_cast<int32_t*>(at("m_MaxEventsPerRequest")));
  EXPECT_EQ(22, *reinterpret_cast<int32_t*>(at("m_ArchiveMaxAgeSeconds")));
  EXPECT_EQ(33, *reinterpret_cast<int32_t*>(at("m_MaxContinuousRequests")));
  EXPECT_EQ(44, *reinterpret_cast<int32_t*>(at("m_ContinuousRequestPauseSeconds")));
  // The reference fields are compared by pointer: the setter must store the very object it was
  // given, not an equal one.
  EXPECT_EQ(header, *reinterpret_cast<TravikString**>(at("m_HeaderKey")));
  EXPECT_EQ(events, *reinterpret_cast<TravikString**>(at("m_EventsKey")));
  EXPECT_EQ(url, *reinterpret_cast<TravikString**>(at("m_EventUrl")));
  EXPECT_EQ(retries, *reinterpret_cast<TravikArray**>(at("m_RetryIntervals")));
}

}  // namespace
