/*
 * Keeps one sink in an atomic, so any thread may log while set_sink replaces it; until a sink is
 * set, every message is dropped.
 */
#include "vp/os/log.hpp"

#include <atomic>
#include <string>

namespace vp::os::log {
namespace {

std::atomic<Sink> installed{nullptr};

}  // namespace

void set_sink(Sink sink) { installed.store(sink); }

void debug(std::string_view message) {
  if (Sink sink = installed.load()) sink(message);
}

void ignored(std::string_view what, std::string_view why) {
  // For what "save" and why "no space", the message is "ignored: save: no space".
  std::string text = "ignored: ";
  text += what;
  text += ": ";
  text += why;
  debug(text);
}

void ignored(std::string_view what, const Error& error) { ignored(what, error.text); }

}  // namespace vp::os::log
