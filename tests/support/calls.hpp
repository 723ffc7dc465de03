// Calling a facility command or a program command body as the shell calls it, and waiting for its answer.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "vp/shell/app.hpp"

namespace vp::test {

// Calls a facility command ("update|check") on the application's main thread, as the shell does, and
// waits for its answer.
shell::Reply call_facility(shell::Facility& facility, const shell::AppHandle& app, const std::string& full_name,
                           shell::Json args, std::chrono::seconds timeout = std::chrono::seconds(60));

// Calls a program command body on the calling thread, with the request's payload (named arguments or a raw
// body) and headers, and waits for its answer.
using Body = std::function<void(const shell::AppHandle&, shell::InvokeRequest&)>;
shell::Reply call_body(const Body& body, const shell::AppHandle& app, const std::string& name, shell::Payload payload,
                       shell::Headers headers = {}, std::chrono::seconds timeout = std::chrono::seconds(60));

// The error text of a reply, or "" when it is not an error.
std::string error_of(const shell::Reply& reply);
// The JSON value of a reply, or a discarded value when it is not JSON.
shell::Json json_of(const shell::Reply& reply);

}  // namespace vp::test
