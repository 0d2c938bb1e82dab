// Light: the colour property copies through the by-reference calls.
#include "OrvexEngine.h"
#include "TravikApi.h"

OrvexEngine_Color_t OrvexEngine_Light_get_color(OrvexEngine_Light_o* self, const MethodInfo*) {
  OrvexEngine_Color_t value;
  OrvexEngine_Light_INTERNAL_get_color(self, &value, nullptr);
  return value;
}

void OrvexEngine_Light_set_color(OrvexEngine_Light_o* self, OrvexEngine_Color_t value, const MethodInfo*) {
  OrvexEngine_Light_INTERNAL_set_color(self, &value, nullptr);
}
