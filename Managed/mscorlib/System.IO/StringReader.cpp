// System.IO.StringReader: a position in one string. Closing drops the string, which is also how every
// read knows the reader is closed.
#include "mscorlib.h"
#include "vm/Exception.h"
#include "vm/Image.h"
#include "vm/String.h"

namespace {

using Reader = System_IO_StringReader_o;

const char16_t* Source(Reader* reader) {
  if (reader->source == nullptr)
    travik::vm::Exception::Raise(travik::vm::Exception::FromNameMsg(travik::vm::Image::GetCorlib(), "System",
                                                                   "ObjectDisposedException", "Cannot read from a closed TextReader."));
  return TravikStringChars(reader->source);
}

}  // namespace

void System_IO_StringReader_ctor(Reader* self, TravikString* s, const MethodInfo*) {
  if (s == nullptr) travik::vm::Exception::RaiseArgumentNullException("s");
  self->source = s;
  self->pos = 0;
}

int32_t System_IO_StringReader_Peek(Reader* self, const MethodInfo*) {
  const char16_t* chars = Source(self);
  return self->pos < self->source->length ? chars[self->pos] : -1;
}

int32_t System_IO_StringReader_Read(Reader* self, const MethodInfo*) {
  const char16_t* chars = Source(self);
  return self->pos < self->source->length ? chars[self->pos++] : -1;
}

TravikString* System_IO_StringReader_ReadLine(Reader* self, const MethodInfo*) {
  const char16_t* chars = Source(self);
  const int32_t length = self->source->length;
  if (self->pos >= length) return nullptr;
  int32_t end = self->pos;
  while (end < length && chars[end] != u'\r' && chars[end] != u'\n') ++end;
  TravikString* line = travik::vm::String::NewUtf16(chars + self->pos, end - self->pos);
  self->pos = end;
  if (end < length) {
    ++self->pos;
    if (chars[end] == u'\r' && self->pos < length && chars[self->pos] == u'\n') ++self->pos;
  }
  return line;
}

TravikString* System_IO_StringReader_ReadToEnd(Reader* self, const MethodInfo*) {
  const char16_t* chars = Source(self);
  const int32_t length = self->source->length;
  TravikString* rest = travik::vm::String::NewUtf16(chars + self->pos, length - self->pos);
  self->pos = length;
  return rest;
}

void System_IO_StringReader_Close(Reader* self, const MethodInfo*) { self->source = nullptr; }
