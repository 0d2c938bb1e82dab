// The cloud services' global managers. "CloudWebServicesManager" and "OrvexAnalyticsManager" store
// nothing, so they have no property. "OrvexConnectSettings" starts from its Reset values; its analytics
// record's fields by their serialized names: m_Enabled, m_InitializeOnStartup and m_TestMode (0 or 1),
// m_TestEventUrl and m_TestConfigUrl (one text each).
#include <string>

#include "Runtime/CloudServices/CloudWebServicesManager.h"
#include "Runtime/CloudServices/ConnectSettings.h"
#include "Tools/databuilder/ClassBuilder.h"

namespace databuilder {
namespace cloud_services_builders {
namespace {

// Registers builders for three cloud service managers. Two of them accept no property, so their
// Apply functions go straight to this shared error, while the connect settings write into the
// analytics record held inside the object. There a flag table is tried first, then the two text
// fields, and a key that matches neither also ends in this error.
bool NoProperty(const char* className, const Property& property, BuildContext& context) {
  context.Error(property.line, std::string(className) + " has no property '" + property.key + "'");
  return false;
}

bool ApplyWebServices(Object&, const Property& property, BuildContext& context) {
  return NoProperty("CloudWebServicesManager", property, context);
}

bool ApplyAnalyticsManager(Object&, const Property& property, BuildContext& context) {
  return NoProperty("OrvexAnalyticsManager", property, context);
}

// Returns true once a field has been written. A bad value or unknown key is reported and leaves
// the record as it was.
bool ApplyConnectSettings(Object& object, const Property& property, BuildContext& context) {
  // Must be a reference: a copy would take the changes and be lost on return.
  OrvexAnalyticsSettings& record = static_cast<OrvexConnectSettings&>(object).m_AnalyticsSettings;
  struct Flag {
    const char* key;
    // A pointer to member names a field without an object, so one constant table serves any record
    // passed in.
    bool OrvexAnalyticsSettings::*member;
  };
  static constexpr Flag kFlags[] = {{"m_Enabled", &OrvexAnalyticsSettings::m_Enabled},
                                    {"m_InitializeOnStartup", &OrvexAnalyticsSettings::m_InitializeOnStartup},
                                    {"m_TestMode", &OrvexAnalyticsSettings::m_TestMode}};
  for (const Flag& flag : kFlags) {
    if (property.key != flag.key) continue;
    // The text itself is compared, so "01" and "true" are refused although they could be read as a
    // flag.
    if (property.values.size() != 1 || (property.values[0] != "0" && property.values[0] != "1")) {
      context.Error(property.line, "'" + property.key + "' takes 0 or 1");
      return false;
    }
    record.*flag.member = property.values[0] == "1";
    return true;
  }
  // Picks the destination by key; null means that the key is not a text field either, and the
  // flags have been ruled out above.
  EngineString* text = property.key == "m_TestEventUrl"    ? &record.m_TestEventUrl
                       : property.key == "m_TestConfigUrl" ? &record.m_TestConfigUrl
                                                             : nullptr;
  // Tested before the number of values, so an unknown key is reported as unknown even when its
  // values are also wrong.
  if (text == nullptr) return NoProperty("OrvexConnectSettings", property, context);
  if (property.values.size() != 1) {
    context.Error(property.line, "'" + property.key + "' takes one text");
    return false;
  }
  *text = property.values[0].c_str();
  return true;
}

void Prepare(Object& object) { object.Reset(); }

// No Prepare is given here or for the analytics manager, as neither has properties to fill. The
// connect settings pass one, so their omitted fields keep the values from Reset.
const ClassBuilder kWebServicesBuilder{"CloudWebServicesManager", kClassIDCloudWebServicesManager, &ApplyWebServices};
const ClassBuilderRegistrar kWebServicesRegistrar(kWebServicesBuilder);
const ClassBuilder kAnalyticsManagerBuilder{"OrvexAnalyticsManager", kClassIDOrvexAnalyticsManager, &ApplyAnalyticsManager};
const ClassBuilderRegistrar kAnalyticsManagerRegistrar(kAnalyticsManagerBuilder);
const ClassBuilder kConnectSettingsBuilder{"OrvexConnectSettings", kClassIDOrvexConnectSettings, &ApplyConnectSettings, &Prepare};
const ClassBuilderRegistrar kConnectSettingsRegistrar(kConnectSettingsBuilder);

}  // namespace
}  // namespace cloud_services_builders
}  // namespace databuilder
