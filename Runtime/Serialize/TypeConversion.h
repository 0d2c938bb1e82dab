#pragma once
// Conversions for fields whose type changed since a file was written: the registry maps (stored type
// name, wanted type name) to a function that reads the stored value and writes the wanted one.
//
// The registry is filled once at start-up and emptied at shutdown; in between it is only read, so
// lookups take no lock.
#include <cstddef>

class TypeTreeMatchingReader;

// Reads the stored value of the field the reader matched last and writes the converted value, with
// the wanted type's width, to destination. Every registered function answers true.
using TypeConverter = bool (*)(void* destination, TypeTreeMatchingReader& reader);

// A converter takes the stored value's width (1, 2, 4 or 8) bytes, unreversed, from the position the
// matching reader recorded for the field it just matched, and the reader's answer whether the data is
// byte-swapped relative to the machine (its TransferFlags bit 0x200); it reverses the bytes itself.

// The names are not copied: pass common names or string literals. Registering a pair again replaces
// its function.
void RegisterTypeConverter(const char* storedType, const char* wantedType, TypeConverter converter);
// Null when the pair is not registered.
TypeConverter FindTypeConverter(const char* storedType, const char* wantedType);
// The 75 conversions: float to double, double to float, int to float, and every integer or bool
// stored type to every integer or bool wanted type.
void RegisterAllTypeConverters();
void ClearTypeConverters();
