#include "vp/main/start_host.hpp"

int main() { vp::main::start_host(); }
