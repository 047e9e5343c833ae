#pragma once
// The envelope between the page and the core: a call by name with one JSON
// object of arguments; the answer is a value, or a rejection that is either
// an object {code} (an application error) or a plain text (a refusal by the
// shell). The page relies on that difference.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillbay::shell {

// What goes to the page keeps its key order (records such as a tenant, and
// event payloads, have a fixed one).
using Outgoing = nlohmann::ordered_json;

// Delivers the outcome of one call; may be called on any thread, once.
using Reply = std::function<void(bool ok, Outgoing value)>;

struct Invocation {
  std::string cmd;
  nlohmann::json args = nlohmann::json::object();
  Reply reply;
};

// A refusal by the shell: reaches the page as a plain text.
class Refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown by a handler whose call never settles (the application restarts).
struct NoReply {};

// How deeply a call's envelope may nest arrays and objects: far beyond what
// any call of the page needs, and shallow enough that nothing that walks a
// value recursively can run out of stack.
inline constexpr int max_call_depth = 32;

// Parses the envelope text {"cmd": ..., "args": {...}}; a malformed envelope,
// one nested deeper than any call needs or one holding a NUL byte is a
// Refusal.
Invocation parse_invocation(std::string_view text, Reply reply);

// The reply text the hosts carry: {"ok": value} or {"err": value}.
std::string reply_text(bool ok, const Outgoing& value);

}  // namespace quillbay::shell
