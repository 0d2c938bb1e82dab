// "NetworkManager": starts from the Reset values; m_DebugLevel (an integer) and m_Sendrate (a number).
// "NetworkView": starts from the Reset values; gameObject <file> <local ID> (first), enabled (0 or 1),
// m_StateSynchronization (0 off, 1 reliable delta, 2 unreliable), observed <file> <local ID> (a
// component) and viewID <number> (a scene ID; the level prefix is not stored).
// "MasterServerInterface" stores nothing, so it has no property.
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Tools/databuilder/ClassBuilder.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace network_builders {
namespace {

// Fills the network classes from text properties, with one apply function for each class and a
// registrar that makes each builder known. A property's key picks a branch, the values are parsed
// into a local within a fixed range, and only then does a setter receive them. A wrong count, a
// bad number or an unknown key ends in false, with the object left as it was by that property. The
// two classes that take properties share Prepare.
bool ApplyManager(Object& object, const Property& property, BuildContext& context) {
  auto& manager = static_cast<NetworkManager&>(object);
  if (property.key == "m_DebugLevel") {
    int64_t level = 0;
    // The whole int32_t range is allowed, negative levels included. The parse goes through
    // int64_t, so the narrowing on the next line cannot lose anything.
    if (!SingleValue(property, context) || !ParseInteger(property, context, INT32_MIN, INT32_MAX, &level)) return false;
    manager.SetDebugLevel(static_cast<int32_t>(level));
    return true;
  }
  if (property.key == "m_Sendrate") {
    float rate = 0.0f;
    // The count is checked first, so ParseFloat can rely on value 0 being there.
    if (!SingleValue(property, context) || !ParseFloat(property, context, 0, &rate)) return false;
    manager.SetSendrate(rate);
    return true;
  }
  context.Error(property.line, "NetworkManager has no property '" + property.key + "'");
  return false;
}

bool ApplyView(Object& object, const Property& property, BuildContext& context) {
  auto& view = static_cast<NetworkView&>(object);
  // Handled before the scalar keys, since attaching reads a file and a local ID rather than one
  // value.
  if (property.key == "gameObject") return AttachComponent(view, property, context);
  // Shared by the integer branches below; each one sets its own range, and only one branch runs
  // per call.
  int64_t value = 0;
  if (property.key == "enabled") {
    if (!SingleValue(property, context) || !ParseInteger(property, context, 0, 1, &value)) return false;
    view.SetEnabled(value != 0);
    return true;
  }
  if (property.key == "m_StateSynchronization") {
    // The upper bound is the last of the three modes, so 3 is refused here and never reaches the
    // setter.
    if (!SingleValue(property, context) || !ParseInteger(property, context, 0, 2, &value)) return false;
    view.SetStateSynchronization(static_cast<int32_t>(value));
    return true;
  }
  if (property.key == "observed") {
    Component* observed = ReferencedObject<Component>(property, context, "component");
    // A null result means the reference did not give a usable component. Stopping here keeps the
    // earlier observed component in place.
    if (observed == nullptr) return false;
    view.SetObserved(observed);
    return true;
  }
  if (property.key == "viewID") {
    // The limit 16383 is 2^14 - 1, so a scene ID here fits in 14 bits; 16384 is refused.
    if (!SingleValue(property, context) || !ParseInteger(property, context, 0, 16383, &value)) return false;
    view.SetViewID(NetworkViewID::MakeSceneID(static_cast<uint32_t>(value)));
    return true;
  }
  context.Error(property.line, "NetworkView has no property '" + property.key + "'");
  return false;
}

// Every key is an error, so the object is not needed and its parameter has no name.
bool ApplyMasterServer(Object&, const Property& property, BuildContext& context) {
  context.Error(property.line, "MasterServerInterface has no property '" + property.key + "'");
  return false;
}

void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kManagerBuilder{"NetworkManager", kClassIDNetworkManager, &ApplyManager, &Prepare};
const ClassBuilderRegistrar kManagerRegistrar(kManagerBuilder);
const ClassBuilder kViewBuilder{"NetworkView", kClassIDNetworkView, &ApplyView, &Prepare};
const ClassBuilderRegistrar kViewRegistrar(kViewBuilder);
// No prepare function: this object keeps the state it was constructed with.
const ClassBuilder kMasterServerBuilder{"MasterServerInterface", kClassIDMasterServerInterface, &ApplyMasterServer};
const ClassBuilderRegistrar kMasterServerRegistrar(kMasterServerBuilder);

}  // namespace
}  // namespace network_builders
}  // namespace databuilder
