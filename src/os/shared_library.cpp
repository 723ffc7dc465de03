/*
 * Wraps dlopen and dlsym; the handle is never closed.
 */
#include "vp/os/shared_library.hpp"

#include <dlfcn.h>

namespace vp::os {

std::expected<SharedLibrary, std::string> SharedLibrary::open(const std::string& name) {
  // RTLD_LOCAL keeps this library's symbols from resolving those of libraries loaded later.
  void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* text = ::dlerror();
    return std::unexpected(text != nullptr ? std::string(text) : "cannot load " + name);
  }
  return SharedLibrary(handle);
}

void* SharedLibrary::address(const char* name) const { return ::dlsym(handle_, name); }

}  // namespace vp::os
