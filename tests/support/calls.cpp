/*
 * Builds shell requests whose responder fulfils a shared promise. It runs them either through a
 * facility on the application's main thread or directly through a command body, then waits on the
 * promise's future up to a timeout. error_of and json_of take the reply apart for assertions.
 */
#include "support/calls.hpp"

#include <future>
#include <memory>
#include <utility>

namespace vp::test {
namespace {

// A reply that never comes becomes an error reply after the timeout, instead of blocking the test.
shell::Reply wait_reply(std::future<shell::Reply>& answer, std::chrono::seconds timeout) {
  if (answer.wait_for(timeout) != std::future_status::ready) return shell::reply_error("test: no answer in time");
  return answer.get();
}

using Promise = std::shared_ptr<std::promise<shell::Reply>>;

shell::InvokeRequest make_request(const std::string& name, shell::Payload payload, shell::Headers headers,
                                  const Promise& promise) {
  shell::InvokeRequest request;
  request.name = name;
  request.payload = std::move(payload);
  request.headers = std::move(headers);
  request.caller = shell::Caller{"main", true, true};
  // The responder owns a share of the promise, so an answer that comes after the waiter has timed
  // out and returned still has a live promise to fill.
  request.responder = shell::Responder([promise](shell::Reply reply) { promise->set_value(std::move(reply)); });
  return request;
}

}  // namespace

shell::Reply call_facility(shell::Facility& facility, const shell::AppHandle& app, const std::string& full_name,
                           shell::Json args, std::chrono::seconds timeout) {
  auto promise = std::make_shared<std::promise<shell::Reply>>();
  auto answer = promise->get_future();
  // "update|check" gives "check"; a name with no '|' finds npos, and npos + 1 wraps to 0, keeping
  // the whole name.
  const std::string command = full_name.substr(full_name.find('|') + 1);
  auto request = std::make_shared<shell::InvokeRequest>(make_request(full_name, std::move(args), {}, promise));
  std::promise<void> handled;
  // The work captures locals by reference; waiting on handled below keeps them alive until it has
  // run.
  const bool handed_over = app->run_on_main([&] {
    facility.handle(app, command, std::move(*request));
    handled.set_value();
  });
  // Refused work never runs, so waiting on handled would never end.
  if (!handed_over) return shell::reply_error("test: the main thread is gone");
  handled.get_future().wait();
  return wait_reply(answer, timeout);
}

shell::Reply call_body(const Body& body, const shell::AppHandle& app, const std::string& name, shell::Payload payload,
                       shell::Headers headers, std::chrono::seconds timeout) {
  auto promise = std::make_shared<std::promise<shell::Reply>>();
  auto answer = promise->get_future();
  auto request = make_request(name, std::move(payload), std::move(headers), promise);
  body(app, request);
  return wait_reply(answer, timeout);
}

std::string error_of(const shell::Reply& reply) {
  const auto* error = std::get_if<shell::ErrorText>(&reply);
  return error != nullptr ? error->text : std::string();
}

shell::Json json_of(const shell::Reply& reply) {
  const auto* json = std::get_if<shell::Json>(&reply);
  return json != nullptr ? *json : shell::Json(shell::Json::value_t::discarded);
}

}  // namespace vp::test
