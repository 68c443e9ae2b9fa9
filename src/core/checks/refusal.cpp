/*
 * Keeps the latest HTTP status in a thread-local variable, written by the client's answer hook and
 * cleared before a request whose refusal is to be judged.
 */
#include "core/checks/refusal.hpp"

#include "core/checks/pump.hpp"

namespace checks {
using namespace control;
namespace {

thread_local int g_last_status = 0;

}  // namespace

ClientOptions observed_options() {
  ClientOptions options;
  options.agent.on_answer = [](int status) { g_last_status = status; };
  return options;
}

int last_status() {
  return g_last_status;
}
void forget_status() {
  g_last_status = 0;
}

bool is_realtime_reject(std::string_view error) {
  // An empty error text does not count as a reject.
  return error != "同步队列繁忙" && error != "操作尚未确认，请核对同步状态" &&
         error != kOperationAbortedText && !error.empty();
}

}  // namespace checks
