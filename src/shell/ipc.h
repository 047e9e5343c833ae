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
#include <variant>

namespace quillbay::shell {

// What goes to the page keeps its key order (records such as a tenant, and
// event payloads, have a fixed one).
using Outgoing = nlohmann::ordered_json;

// A value already written as its JSON text, carried to the page as it is: a
// large result is written once, straight from where it is read.
struct JsonText {
  std::string text;
};

// What a call answers: a value, or the JSON text of one.
using Answer = std::variant<Outgoing, JsonText>;

// Delivers the outcome of one call; may be called on any thread, once.
using Reply = std::function<void(bool ok, Answer answer)>;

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

// The answer's JSON text as the page receives it.
std::string json_text(Answer answer);

// The reply text the hosts carry: {"ok": value} or {"err": value}.
std::string reply_text(bool ok, Answer answer);

}  // namespace quillbay::shell
