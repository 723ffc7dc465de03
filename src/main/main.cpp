/*
 * Selects the Linux platform, then runs the host, which never returns.
 */
#include "vp/main/start_host.hpp"
#include "vp/shell/linux_platform.hpp"

int main() {
  vp::shell::use_linux_platform();
  vp::main::start_host();
}
