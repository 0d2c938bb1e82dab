/*
 * Deletes copying for derived classes; the protected destructor prevents deletion through a base
 * pointer.
 */
#pragma once

namespace travik {
namespace utils {

class NonCopyable {
 public:
  NonCopyable() = default;
  NonCopyable(const NonCopyable&) = delete;
  NonCopyable& operator=(const NonCopyable&) = delete;

 protected:
  ~NonCopyable() = default;
};

}  // namespace utils
}  // namespace travik
