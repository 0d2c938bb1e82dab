// Attributes of the engine assembly, the layer mask and the plain records the engine makes and fills.
#include "OrvexEngine.h"
#include "ValueHelpers.h"
#include "mscorlib.h"
#include "mscorlib/System/VirtualCall.h"

// Constructors and accessors for the engine's attributes and for small records such as the host
// data, the human bone and the layer mask. An attribute's constructor runs its base first, either
// the system attribute directly or the property attribute that passes on to it, and then stores
// its own arguments. Accessors read and write the record's fields directly, with no range or null
// checks. The default-value attribute does more: its equality and hash are handed to the value it
// holds. The layer mask is a plain integer in a struct, converted both ways without change.
void OrvexEngine_PropertyAttribute_ctor(OrvexEngine_PropertyAttribute_o* self, const MethodInfo*) {
  System_Attribute_ctor(self, nullptr);
}
void OrvexEngine_HeaderAttribute_ctor(OrvexEngine_HeaderAttribute_o* self, TravikString* header, const MethodInfo*) {
  OrvexEngine_PropertyAttribute_ctor(self, nullptr);
  // The string reference is kept as given, so a null header stays null and is left to whoever
  // reads the attribute.
  self->header = header;
}
void OrvexEngine_TooltipAttribute_ctor(OrvexEngine_TooltipAttribute_o* self, TravikString* tooltip, const MethodInfo*) {
  OrvexEngine_PropertyAttribute_ctor(self, nullptr);
  self->tooltip = tooltip;
}
// The two limits are stored in the order given and are neither compared nor swapped: a call with
// 10 and 0 leaves min at 10 and max at 0. Code that reads them has to cope with that order.
void OrvexEngine_RangeAttribute_ctor(OrvexEngine_RangeAttribute_o* self, float min, float max, const MethodInfo*) {
  OrvexEngine_PropertyAttribute_ctor(self, nullptr);
  self->min = min;
  self->max = max;
}
void OrvexEngine_RuntimeInitializeOnLoadMethodAttribute_ctor(OrvexEngine_RuntimeInitializeOnLoadMethodAttribute_o* self, const MethodInfo*) {
  System_Attribute_ctor(self, nullptr);
  // The load type starts at 0, so an attribute built without naming one reports 0 until the setter
  // below replaces it.
  self->m_LoadType = 0;
}
int32_t OrvexEngine_RuntimeInitializeOnLoadMethodAttribute_get_loadType(OrvexEngine_RuntimeInitializeOnLoadMethodAttribute_o* self,
                                                                         const MethodInfo*) {
  return self->m_LoadType;
}
void OrvexEngine_RuntimeInitializeOnLoadMethodAttribute_set_loadType(OrvexEngine_RuntimeInitializeOnLoadMethodAttribute_o* self,
                                                                      int32_t value, const MethodInfo*) {
  self->m_LoadType = value;
}
// A pure marker: the constructor runs the base and stores nothing, so the attribute's presence is
// its whole content. The other constructors here with a lone base call work the same way.
void OrvexEngine_HideInInspector_ctor(OrvexEngine_HideInInspector_o* self, const MethodInfo*) { System_Attribute_ctor(self, nullptr); }
void OrvexEngine_ImageEffectOpaque_ctor(OrvexEngine_ImageEffectOpaque_o* self, const MethodInfo*) { System_Attribute_ctor(self, nullptr); }
void OrvexEngine_ImageEffectTransformsToLDR_ctor(OrvexEngine_ImageEffectTransformsToLDR_o* self, const MethodInfo*) {
  System_Attribute_ctor(self, nullptr);
}
void OrvexEngine_SerializeField_ctor(OrvexEngine_SerializeField_o* self, const MethodInfo*) { System_Attribute_ctor(self, nullptr); }
void OrvexEngine_SerializePrivateVariables_ctor(OrvexEngine_SerializePrivateVariables_o* self, const MethodInfo*) {
  System_Attribute_ctor(self, nullptr);
}
void OrvexEngine_AssemblyIsEditorAssembly_ctor(OrvexEngine_AssemblyIsEditorAssembly_o* self, const MethodInfo*) {
  System_Attribute_ctor(self, nullptr);
}
void OrvexEngine_RPC_ctor(OrvexEngine_RPC_o* self, const MethodInfo*) { System_Attribute_ctor(self, nullptr); }
void OrvexEngine_StructAlignmentAttribute_ctor(OrvexEngine_StructAlignmentAttribute_o* self, const MethodInfo*) {
  System_Attribute_ctor(self, nullptr);
  // Unlike the markers above, this one has a default to set: an alignment of 1 until something
  // else writes the field.
  self->Align = 1;
}

// Runs the object base and sets none of the record's fields; they get their values through the
// setters below or by direct writes.
void OrvexEngine_HostData_ctor(OrvexEngine_HostData_o* self, const MethodInfo*) {
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}
// The flag is held as an integer, and any value other than 0 reads as true. The setter writes just
// 1 or 0, so a stored 2 reads as true and becomes 1 once that answer is written back.
bool OrvexEngine_HostData_get_useNat(OrvexEngine_HostData_o* self, const MethodInfo*) { return self->m_Nat != 0; }
void OrvexEngine_HostData_set_useNat(OrvexEngine_HostData_o* self, bool value, const MethodInfo*) { self->m_Nat = value ? 1 : 0; }
TravikString* OrvexEngine_HostData_get_gameType(OrvexEngine_HostData_o* self, const MethodInfo*) { return self->m_GameType; }
void OrvexEngine_HostData_set_gameType(OrvexEngine_HostData_o* self, TravikString* value, const MethodInfo*) { self->m_GameType = value; }
TravikString* OrvexEngine_HostData_get_gameName(OrvexEngine_HostData_o* self, const MethodInfo*) { return self->m_GameName; }
void OrvexEngine_HostData_set_gameName(OrvexEngine_HostData_o* self, TravikString* value, const MethodInfo*) { self->m_GameName = value; }
int32_t OrvexEngine_HostData_get_connectedPlayers(OrvexEngine_HostData_o* self, const MethodInfo*) { return self->m_ConnectedPlayers; }
void OrvexEngine_HostData_set_connectedPlayers(OrvexEngine_HostData_o* self, int32_t value, const MethodInfo*) {
  self->m_ConnectedPlayers = value;
}
int32_t OrvexEngine_HostData_get_playerLimit(OrvexEngine_HostData_o* self, const MethodInfo*) { return self->m_PlayerLimit; }
void OrvexEngine_HostData_set_playerLimit(OrvexEngine_HostData_o* self, int32_t value, const MethodInfo*) { self->m_PlayerLimit = value; }
// Hands out the record's own array, not a copy: a caller that changes an element changes what the
// next reader of this record sees. The setter likewise keeps the caller's array.
TravikArray* OrvexEngine_HostData_get_ip(OrvexEngine_HostData_o* self, const MethodInfo*) { return self->m_IP; }
void OrvexEngine_HostData_set_ip(OrvexEngine_HostData_o* self, TravikArray* value, const MethodInfo*) { self->m_IP = value; }
int32_t OrvexEngine_HostData_get_port(OrvexEngine_HostData_o* self, const MethodInfo*) { return self->m_Port; }
void OrvexEngine_HostData_set_port(OrvexEngine_HostData_o* self, int32_t value, const MethodInfo*) { self->m_Port = value; }
// The same integer flag as the NAT one: nonzero reads as true, and the setter normalises to 1 or
// 0.
bool OrvexEngine_HostData_get_passwordProtected(OrvexEngine_HostData_o* self, const MethodInfo*) { return self->m_PasswordProtected != 0; }
void OrvexEngine_HostData_set_passwordProtected(OrvexEngine_HostData_o* self, bool value, const MethodInfo*) {
  self->m_PasswordProtected = value ? 1 : 0;
}
TravikString* OrvexEngine_HostData_get_comment(OrvexEngine_HostData_o* self, const MethodInfo*) { return self->m_Comment; }
void OrvexEngine_HostData_set_comment(OrvexEngine_HostData_o* self, TravikString* value, const MethodInfo*) { self->m_Comment = value; }
TravikString* OrvexEngine_HostData_get_guid(OrvexEngine_HostData_o* self, const MethodInfo*) { return self->m_GUID; }
void OrvexEngine_HostData_set_guid(OrvexEngine_HostData_o* self, TravikString* value, const MethodInfo*) { self->m_GUID = value; }

// The bone is a value type, so self points at the struct itself. A setter called on a copy changes
// that copy and leaves the original as it was.
TravikString* OrvexEngine_HumanBone_get_boneName(OrvexEngine_HumanBone_t* self, const MethodInfo*) { return self->m_BoneName; }
void OrvexEngine_HumanBone_set_boneName(OrvexEngine_HumanBone_t* self, TravikString* value, const MethodInfo*) { self->m_BoneName = value; }
TravikString* OrvexEngine_HumanBone_get_humanName(OrvexEngine_HumanBone_t* self, const MethodInfo*) { return self->m_HumanName; }
void OrvexEngine_HumanBone_set_humanName(OrvexEngine_HumanBone_t* self, TravikString* value, const MethodInfo*) {
  self->m_HumanName = value;
}

void OrvexEngine_DefaultValueAttribute_ctor(OrvexEngine_DefaultValueAttribute_o* self, TravikString* value,
                                            const MethodInfo*) {
  System_Attribute_ctor(self, nullptr);
  // The parameter is a string but the field is read back as a plain object, which is why equality
  // and hashing below go through virtual calls and not through string functions.
  self->DefaultValue = value;
}

TravikObject* OrvexEngine_DefaultValueAttribute_get_Value(OrvexEngine_DefaultValueAttribute_o* self, const MethodInfo*) {
  return self->DefaultValue;
}

// Two attributes are equal when the values they hold are equal, whichever attribute objects hold
// them.
bool OrvexEngine_DefaultValueAttribute_Equals(OrvexEngine_DefaultValueAttribute_o* self, TravikObject* obj,
                                              const MethodInfo*) {
  OrvexEngine_DefaultValueAttribute_Equals_ResolveUsages();
  // The type test has to come before the cast on the next line, which checks nothing and would
  // read a foreign object's memory as the attribute's field.
  if (!orvex_engine::IsInstanceOf(obj, OrvexEngine_DefaultValueAttribute_Equals_use_attributeClass)) return false;
  TravikObject* other = reinterpret_cast<OrvexEngine_DefaultValueAttribute_o*>(obj)->DefaultValue;
  // A null value has no object to make the virtual call on, so it is settled here: null equals
  // null and nothing else.
  if (self->DefaultValue == nullptr) return other == nullptr;
  // The held value's own Equals decides, so two separate string objects with the text "1" match.
  // The other value may still be null here and is passed on as it is.
  return classlib::CallVirtual<bool>(self->DefaultValue, OrvexEngine_DefaultValueAttribute_Equals_use_equals, other);
}

int32_t OrvexEngine_DefaultValueAttribute_GetHashCode(OrvexEngine_DefaultValueAttribute_o* self, const MethodInfo*) {
  OrvexEngine_DefaultValueAttribute_GetHashCode_ResolveUsages();
  if (self->DefaultValue == nullptr) return System_Object_GetHashCode(self, nullptr);
  // Asks the same held object that Equals asks, so attributes with equal strings get equal hashes.
  // Keep the two methods on the same value if either is changed.
  return classlib::CallVirtual<int32_t>(self->DefaultValue, OrvexEngine_DefaultValueAttribute_GetHashCode_use_hash);
}

void OrvexEngine_ExcludeFromDocsAttribute_ctor(OrvexEngine_ExcludeFromDocsAttribute_o* self, const MethodInfo*) {
  System_Attribute_ctor(self, nullptr);
}

void OrvexEngine_SharedBetweenAnimatorsAttribute_ctor(OrvexEngine_SharedBetweenAnimatorsAttribute_o* self,
                                                      const MethodInfo*) {
  System_Attribute_ctor(self, nullptr);
}

// Reads the raw bits; nothing is checked or masked here or in the setter, so negative values are
// kept too.
int32_t OrvexEngine_LayerMask_get_value(OrvexEngine_LayerMask_t* self, const MethodInfo*) { return self->m_Mask; }
void OrvexEngine_LayerMask_set_value(OrvexEngine_LayerMask_t* self, int32_t value, const MethodInfo*) {
  self->m_Mask = value;
}
// Takes the mask by value, so the conversion can't alter the caller's mask. The unnamed first
// parameter is the unused object slot of a static method, and callers pass null for it.
int32_t OrvexEngine_LayerMask_op_Implicit(TravikObject*, OrvexEngine_LayerMask_t mask, const MethodInfo*) {
  return mask.m_Mask;
}
// The inverse of the conversion above: 5 becomes a mask holding 5, and converting that back gives
// 5 again.
OrvexEngine_LayerMask_t OrvexEngine_LayerMask_op_Implicit_FromInt(TravikObject*, int32_t intVal, const MethodInfo*) {
  OrvexEngine_LayerMask_t mask{};
  mask.m_Mask = intVal;
  return mask;
}
