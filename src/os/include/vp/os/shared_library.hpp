// A shared library loaded while the program runs, for a library that only a rarely used feature needs.
#pragma once

#include <expected>
#include <string>

namespace vp::os {

// Loaded for the rest of the process's life: nothing is ever unloaded, so what is taken from it stays valid.
class SharedLibrary {
 public:
  // Loads the library by its file name (searched like the program's own libraries) with every symbol
  // resolved at once; fails with the loader's text.
  [[nodiscard]] static std::expected<SharedLibrary, std::string> open(const std::string& name);

  // The address of a function of the library, or nullptr when it has none of that name.
  template <class Function>
  [[nodiscard]] Function* function(const char* name) const {
    return reinterpret_cast<Function*>(address(name));
  }

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  [[nodiscard]] void* address(const char* name) const;

  void* handle_;
};

}  // namespace vp::os
