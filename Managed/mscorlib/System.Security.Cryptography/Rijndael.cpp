// System.Security.Cryptography.RijndaelManaged: AES over nettle in the electronic code book mode, with the
// class library's five padding modes. The random filler of ISO 10126 padding and a key made before one is
// set come from the system's random source.
#include <nettle/aes.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "mscorlib.h"
#include "vm/Array.h"
#include "vm/CoreClassTable.h"
#include "vm/Exception.h"
#include "vm/Image.h"
#include "vm/Object.h"

namespace {

using Cipher = System_Security_Cryptography_RijndaelManaged_o;
using Transform = System_Security_Cryptography_RijndaelTransform_o;

constexpr int32_t kBlock = 16;
enum Mode : int32_t { kCbc = 1, kEcb = 2 };
enum Padding : int32_t { kNone = 1, kPkcs7, kZeros, kAnsiX923, kIso10126 };

[[noreturn]] void RaiseCrypto(const char* message) {
  travik::vm::Exception::Raise(
      travik::vm::Exception::FromNameMsg(travik::vm::Image::GetCorlib(), "System.Security.Cryptography", "CryptographicException", message));
}

void FillRandom(uint8_t* out, size_t length) {
  while (length > 0) {
    const ssize_t got = ::getrandom(out, length, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      RaiseCrypto("The system's random source failed.");
    }
    out += got;
    length -= static_cast<size_t>(got);
  }
}

bool ValidKeyLength(uint32_t length) { return length == 16 || length == 24 || length == 32; }

TravikArray* CopyBytes(TravikArray* source) {
  TravikArray* copy = travik::vm::Array::New(travik::vm::g_CoreClasses.byteClass,
                                             static_cast<int32_t>(source->length));
  std::memcpy(TravikArrayElements(copy), TravikArrayElements(source), source->length);
  return copy;
}

// One key schedule for either direction and any of the three key lengths.
class Schedule {
 public:
  Schedule(const uint8_t* key, uint32_t length, bool encrypt) : m_Length(length) {
    switch (length) {
      case 16: encrypt ? aes128_set_encrypt_key(&m_128, key) : aes128_set_decrypt_key(&m_128, key); break;
      case 24: encrypt ? aes192_set_encrypt_key(&m_192, key) : aes192_set_decrypt_key(&m_192, key); break;
      default: encrypt ? aes256_set_encrypt_key(&m_256, key) : aes256_set_decrypt_key(&m_256, key); break;
    }
  }
  void Encrypt(size_t length, uint8_t* out, const uint8_t* in) const {
    switch (m_Length) {
      case 16: aes128_encrypt(&m_128, length, out, in); break;
      case 24: aes192_encrypt(&m_192, length, out, in); break;
      default: aes256_encrypt(&m_256, length, out, in); break;
    }
  }
  void Decrypt(size_t length, uint8_t* out, const uint8_t* in) const {
    switch (m_Length) {
      case 16: aes128_decrypt(&m_128, length, out, in); break;
      case 24: aes192_decrypt(&m_192, length, out, in); break;
      default: aes256_decrypt(&m_256, length, out, in); break;
    }
  }

 private:
  uint32_t m_Length;
  union {
    aes128_ctx m_128;
    aes192_ctx m_192;
    aes256_ctx m_256;
  };
};

TravikObject* NewTransform(Cipher* self, TravikClass* transformClass, bool encrypt) {
  if (self->_blockSize != 128) RaiseCrypto("Only 128-bit blocks are supported.");
  if (self->_mode != kEcb) RaiseCrypto("Only the ECB cipher mode is supported.");
  auto* transform = reinterpret_cast<Transform*>(travik::vm::Object::New(transformClass));
  transform->_key = CopyBytes(System_Security_Cryptography_RijndaelManaged_get_Key(self, nullptr));
  transform->_mode = self->_mode;
  transform->_padding = self->_padding;
  transform->_encrypt = encrypt;
  return reinterpret_cast<TravikObject*>(transform);
}

}  // namespace

void System_Security_Cryptography_RijndaelManaged_ctor(Cipher* self, const MethodInfo*) {
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
  self->_mode = kCbc;
  self->_padding = kPkcs7;
  self->_blockSize = 128;
}

TravikArray* System_Security_Cryptography_RijndaelManaged_get_Key(Cipher* self, const MethodInfo*) {
  if (self->_key == nullptr) {
    TravikArray* key = travik::vm::Array::New(travik::vm::g_CoreClasses.byteClass, 32);
    FillRandom(static_cast<uint8_t*>(TravikArrayElements(key)), 32);
    self->_key = key;
  }
  return CopyBytes(self->_key);
}

void System_Security_Cryptography_RijndaelManaged_set_Key(Cipher* self, TravikArray* value, const MethodInfo*) {
  if (value == nullptr) travik::vm::Exception::RaiseArgumentNullException("value");
  if (!ValidKeyLength(value->length)) RaiseCrypto("Specified key is not a valid size for this algorithm.");
  self->_key = CopyBytes(value);
}

int32_t System_Security_Cryptography_RijndaelManaged_get_Mode(Cipher* self, const MethodInfo*) { return self->_mode; }
void System_Security_Cryptography_RijndaelManaged_set_Mode(Cipher* self, int32_t value, const MethodInfo*) {
  if (value < kCbc || value > 5) RaiseCrypto("Specified cipher mode is not valid for this algorithm.");
  self->_mode = value;
}
int32_t System_Security_Cryptography_RijndaelManaged_get_Padding(Cipher* self, const MethodInfo*) { return self->_padding; }
void System_Security_Cryptography_RijndaelManaged_set_Padding(Cipher* self, int32_t value, const MethodInfo*) {
  if (value < kNone || value > kIso10126) RaiseCrypto("Specified padding mode is not valid for this algorithm.");
  self->_padding = value;
}
int32_t System_Security_Cryptography_RijndaelManaged_get_BlockSize(Cipher* self, const MethodInfo*) { return self->_blockSize; }
void System_Security_Cryptography_RijndaelManaged_set_BlockSize(Cipher* self, int32_t value, const MethodInfo*) {
  if (value != 128 && value != 160 && value != 192 && value != 224 && value != 256)
    RaiseCrypto("Specified block size is not valid for this algorithm.");
  self->_blockSize = value;
}

TravikObject* System_Security_Cryptography_RijndaelManaged_CreateEncryptor(Cipher* self, const MethodInfo*) {
  System_Security_Cryptography_RijndaelManaged_CreateEncryptor_ResolveUsages();
  return NewTransform(self, System_Security_Cryptography_RijndaelManaged_CreateEncryptor_use_transformClass, true);
}

TravikObject* System_Security_Cryptography_RijndaelManaged_CreateDecryptor(Cipher* self, const MethodInfo*) {
  System_Security_Cryptography_RijndaelManaged_CreateDecryptor_ResolveUsages();
  return NewTransform(self, System_Security_Cryptography_RijndaelManaged_CreateDecryptor_use_transformClass, false);
}

void System_Security_Cryptography_RijndaelManaged_Dispose(Cipher* self, const MethodInfo*) {
  if (self->_key != nullptr) std::memset(TravikArrayElements(self->_key), 0, self->_key->length);
  self->_key = nullptr;
}

TravikArray* System_Security_Cryptography_RijndaelTransform_TransformFinalBlock(Transform* self, TravikArray* inputBuffer,
                                                                               int32_t inputOffset, int32_t inputCount,
                                                                               const MethodInfo*) {
  System_Security_Cryptography_RijndaelTransform_TransformFinalBlock_ResolveUsages();
  TravikClass* byteClass = System_Security_Cryptography_RijndaelTransform_TransformFinalBlock_use_byteClass;
  if (inputBuffer == nullptr) travik::vm::Exception::RaiseArgumentNullException("inputBuffer");
  if (inputOffset < 0) travik::vm::Exception::RaiseArgumentOutOfRangeException("inputOffset");
  if (inputCount < 0 || static_cast<uint64_t>(inputOffset) + static_cast<uint64_t>(inputCount) > inputBuffer->length)
    travik::vm::Exception::RaiseArgumentOutOfRangeException("inputCount");
  if (self->_key == nullptr) travik::vm::Exception::Raise(travik::vm::Exception::FromNameMsg(
      travik::vm::Image::GetCorlib(), "System", "ObjectDisposedException", "The transform has been disposed."));
  const uint8_t* in = static_cast<const uint8_t*>(TravikArrayElements(inputBuffer)) + inputOffset;
  const Schedule schedule(static_cast<const uint8_t*>(TravikArrayElements(self->_key)), self->_key->length, self->_encrypt);
  const size_t count = static_cast<size_t>(inputCount);

  if (self->_encrypt) {
    std::string data(reinterpret_cast<const char*>(in), count);
    const size_t tail = count % kBlock;
    const size_t fill = static_cast<size_t>(kBlock) - tail;
    switch (self->_padding) {
      case kNone:
        if (tail != 0) RaiseCrypto("Length of the data to encrypt is invalid.");
        break;
      case kZeros:
        if (tail != 0) data.append(fill, '\0');
        break;
      case kPkcs7: data.append(fill, static_cast<char>(fill)); break;
      case kAnsiX923:
        data.append(fill - 1, '\0');
        data.push_back(static_cast<char>(fill));
        break;
      default: {
        std::string filler(fill - 1, '\0');
        if (!filler.empty()) FillRandom(reinterpret_cast<uint8_t*>(filler.data()), filler.size());
        data += filler;
        data.push_back(static_cast<char>(fill));
      }
    }
    TravikArray* out = travik::vm::Array::New(byteClass, static_cast<int32_t>(data.size()));
    schedule.Encrypt(data.size(), static_cast<uint8_t*>(TravikArrayElements(out)), reinterpret_cast<const uint8_t*>(data.data()));
    return out;
  }

  if (count % kBlock != 0) RaiseCrypto("Length of the data to decrypt is invalid.");
  std::string plain(count, '\0');
  schedule.Decrypt(count, reinterpret_cast<uint8_t*>(plain.data()), in);
  size_t keep = count;
  if (self->_padding == kPkcs7 || self->_padding == kAnsiX923 || self->_padding == kIso10126) {
    if (count == 0) RaiseCrypto("Padding is invalid and cannot be removed.");
    const size_t fill = static_cast<uint8_t>(plain.back());
    if (fill < 1 || fill > static_cast<size_t>(kBlock)) RaiseCrypto("Padding is invalid and cannot be removed.");
    for (size_t i = count - fill; i + 1 < count; ++i) {
      const uint8_t b = static_cast<uint8_t>(plain[i]);
      if ((self->_padding == kPkcs7 && b != fill) || (self->_padding == kAnsiX923 && b != 0))
        RaiseCrypto("Padding is invalid and cannot be removed.");
    }
    keep = count - fill;
  }
  TravikArray* out = travik::vm::Array::New(byteClass, static_cast<int32_t>(keep));
  if (keep > 0) std::memcpy(TravikArrayElements(out), plain.data(), keep);
  std::memset(plain.data(), 0, plain.size());
  return out;
}

void System_Security_Cryptography_RijndaelTransform_Dispose(Transform* self, const MethodInfo*) {
  if (self->_key != nullptr) std::memset(TravikArrayElements(self->_key), 0, self->_key->length);
  self->_key = nullptr;
}
