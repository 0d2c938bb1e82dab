// System.Collections.DictionaryEntry: a key and its value, as a dictionary's enumerator hands them out.
#include "mscorlib.h"

// Both fields are stored unchecked, so a null key is accepted here.
void System_Collections_DictionaryEntry_ctor(System_Collections_DictionaryEntry_t* self, TravikObject* key,
                                             TravikObject* value, const MethodInfo*) {
  self->_key = key;
  self->_value = value;
}
TravikObject* System_Collections_DictionaryEntry_get_Key(System_Collections_DictionaryEntry_t* self,
                                                         const MethodInfo*) {
  return self->_key;
}
// Changes this entry alone. The pairs Hashtable hands out are built from copies of the key and
// value references, so setting one does not reach the table.
void System_Collections_DictionaryEntry_set_Key(System_Collections_DictionaryEntry_t* self, TravikObject* value,
                                                const MethodInfo*) {
  self->_key = value;
}
TravikObject* System_Collections_DictionaryEntry_get_Value(System_Collections_DictionaryEntry_t* self,
                                                           const MethodInfo*) {
  return self->_value;
}
// As with the key, a table that produced this entry keeps its own value.
void System_Collections_DictionaryEntry_set_Value(System_Collections_DictionaryEntry_t* self, TravikObject* value,
                                                  const MethodInfo*) {
  self->_value = value;
}
