// OrvexEngine.Cloud.Service.CloudServiceConfig: a record the dispatcher's native side reads field by field.
#include "OrvexEngine.h"

using Config = OrvexEngine_Cloud_Service_CloudServiceConfig_o;

// Assigns no defaults, so settings come from the setters below.
void OrvexEngine_Cloud_Service_CloudServiceConfig_ctor(Config*, const MethodInfo*) {}
// The number is stored as given, as in the other integer setters. StartEventDispatcher passes this
// record to the internal call, so settings belong before that call.
void OrvexEngine_Cloud_Service_CloudServiceConfig_set_maxEventsPerRequest(Config* self, int32_t value, const MethodInfo*) {
  self->m_MaxEventsPerRequest = value;
}
void OrvexEngine_Cloud_Service_CloudServiceConfig_set_archiveMaxAgeSeconds(Config* self, int32_t value, const MethodInfo*) {
  self->m_ArchiveMaxAgeSeconds = value;
}
void OrvexEngine_Cloud_Service_CloudServiceConfig_set_maxContinuousRequests(Config* self, int32_t value, const MethodInfo*) {
  self->m_MaxContinuousRequests = value;
}
// The value is a whole number of seconds, so a pause shorter than one second cannot be expressed.
void OrvexEngine_Cloud_Service_CloudServiceConfig_set_continuousRequestPauseSeconds(Config* self, int32_t value,
                                                                                   const MethodInfo*) {
  self->m_ContinuousRequestPauseSeconds = value;
}
// The record keeps the reference to the string it is given, as the other two string setters do.
void OrvexEngine_Cloud_Service_CloudServiceConfig_set_headerKey(Config* self, TravikString* value, const MethodInfo*) {
  self->m_HeaderKey = value;
}
void OrvexEngine_Cloud_Service_CloudServiceConfig_set_eventsKey(Config* self, TravikString* value, const MethodInfo*) {
  self->m_EventsKey = value;
}
void OrvexEngine_Cloud_Service_CloudServiceConfig_set_eventUrl(Config* self, TravikString* value, const MethodInfo*) {
  self->m_EventUrl = value;
}
// The array itself is kept and not copied, so a later change to its elements shows through this
// record as well.
void OrvexEngine_Cloud_Service_CloudServiceConfig_set_retryIntervals(Config* self, TravikArray* value, const MethodInfo*) {
  self->m_RetryIntervals = value;
}
