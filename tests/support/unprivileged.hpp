// Runs a piece of a test as the unprivileged user "nobody", so that file permissions apply even when
// the tests run as root.
#pragma once

#include <grp.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "support/child_process.hpp"

namespace vp::test {

// The function's answer, computed in a child process without privileges; "child failed" when the
// child could not drop them.
inline std::string as_nobody(const std::function<std::string()>& work) {
  return in_child([&] {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(1);
    }
    return work();
  });
}

}  // namespace vp::test
