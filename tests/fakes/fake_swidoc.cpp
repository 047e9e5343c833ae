/*
 * Serves the document API's two routes through one handler, which copies the request into a log
 * record, inspects it and notes each departure from the expected form in problems. The reply then
 * comes from a queue of scripted answers or from the fake's own rules, and a non-silent request
 * reaches the log in send(). Handlers run on server threads while a test calls the public methods,
 * so the token, queues, log and archive are shared under mutex_. Delayed, silent and trickled
 * answers wait on stopping_cv_, which stop() signals before it shuts the server down.
 */
#include "fakes/fake_swidoc.h"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace quillbay::fakes {
namespace {

constexpr const char* documents_path = "/api/v1/documents";

// The order in these lists matters: check_keys compares them with the keys in the order the client
// wrote them.
const std::vector<std::string> body_keys{"fileContent", "metadata"};
const std::vector<std::string> metadata_keys{"fileName", "filePath",        "description",
                                             "tags",     "archiveDuration", "searchAttributes"};
const std::vector<std::string> attribute_keys{"name", "value"};

// An ordered_json keeps the keys in the order of the parsed text; a plain json would sort them and
// hide a wrong order.
std::vector<std::string> keys_of(const nlohmann::ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

std::string joined(const std::vector<std::string>& keys) {
  std::string text;
  for (const auto& key : keys) text += (text.empty() ? "" : ",") + key;
  return text;
}

// A missing, extra or misplaced key makes the two lists differ, and each object adds at most one
// problem. A body written with metadata first reports "body keys are metadata,fileContent, not
// fileContent,metadata".
void check_keys(const nlohmann::ordered_json& object, const std::vector<std::string>& expected,
                const std::string& what, std::vector<std::string>& problems) {
  if (!object.is_object()) {
    problems.push_back(what + " is not an object");
  } else if (keys_of(object) != expected) {
    problems.push_back(what + " keys are " + joined(keys_of(object)) + ", not " + joined(expected));
  }
}

// An empty array passes, so an upload without tags may send [].
bool all_strings(const nlohmann::ordered_json& array) {
  if (!array.is_array()) return false;
  for (const auto& item : array) {
    if (!item.is_string()) return false;
  }
  return true;
}

void check_metadata(const nlohmann::ordered_json& metadata, std::vector<std::string>& problems) {
  check_keys(metadata, metadata_keys, "metadata", problems);
  // check_keys has already reported a non-object, and value() below would throw on one.
  if (!metadata.is_object()) return;
  for (const char* key : {"fileName", "filePath", "description"}) {
    if (!metadata.contains(key) || !metadata[key].is_string()) {
      problems.push_back(std::string(key) + " is not a string");
    }
  }
  if (!metadata.contains("tags") || !all_strings(metadata["tags"])) {
    problems.push_back("tags is not an array of strings");
  }
  // A missing key turns into null here and passes, since check_keys has reported it already. The
  // parser stores 30 as unsigned, but -1 as signed and 1.5 as a float, so those two are refused.
  const auto duration = metadata.value("archiveDuration", nlohmann::ordered_json());
  if (!duration.is_null() && !duration.is_number_unsigned()) {
    problems.push_back("archiveDuration is neither a positive integer nor null");
  }
  const auto attributes = metadata.value("searchAttributes", nlohmann::ordered_json());
  if (!attributes.is_array()) {
    problems.push_back("searchAttributes is not an array");
    return;
  }
  for (const auto& attribute : attributes) {
    check_keys(attribute, attribute_keys, "search attribute", problems);
    // Both values are put in one array so that all_strings tests them together; a missing one
    // becomes null and fails as a non-string.
    if (attribute.is_object() && !all_strings(nlohmann::ordered_json::array(
                                     {attribute.value("name", nlohmann::ordered_json()),
                                      attribute.value("value", nlohmann::ordered_json())}))) {
      problems.push_back("search attribute name or value is not a string");
    }
  }
}

// Returns -1 for every character outside the alphabet, "=" included, so the decoder has to deal
// with padding before it calls this.
int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Keeps an absent header apart from one that was sent empty.
std::optional<std::string> header_of(const httplib::Request& request, const char* name) {
  if (!request.has_header(name)) return std::nullopt;
  return request.get_header_value(name);
}

// Header names are compared without regard to case. The casts are needed because tolower is
// undefined for negative char values.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// What libcurl sends on its own with every request, and what httplib adds
// about the connection.
bool is_transport_header(const std::pair<std::string, std::string>& header) {
  const std::string& name = header.first;
  return same_name(name, "Host") || (same_name(name, "Accept") && header.second == "*/*") ||
         name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
         name == "LOCAL_PORT";
}

}  // namespace

// Turns each group of four characters into 24 bits and drops one byte for each "=". "TWE=" gives
// 19, 22, 4 and 0, which make 0x4D6100; with one padding character the bytes 0x4D and 0x61 remain,
// "Ma". Empty text decodes to an empty string, not to an absent value.
std::optional<std::string> decode_base64_strict(const std::string& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    std::array<int, 4> v{};
    int padding = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const char c = text[i + j];
      // Padding counts only as the third or fourth character of the last group. Elsewhere "="
      // falls through to base64_value, gets -1 and the whole text is refused.
      if (c == '=' && last && j >= 2) {
        ++padding;
        v[j] = 0;
        continue;
      }
      if (padding > 0) return std::nullopt;  // data after "="
      v[j] = base64_value(c);
      if (v[j] < 0) return std::nullopt;
    }
    // Four values of 0 to 63: 24 bits, never negative.
    const auto bits = static_cast<unsigned>((v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3]);
    out += static_cast<char>((bits >> 16) & 0xFF);
    if (padding < 2) out += static_cast<char>((bits >> 8) & 0xFF);
    if (padding < 1) out += static_cast<char>(bits & 0xFF);
  }
  return out;
}

SwidocAnswer SwidocAnswer::text(int status, std::string body, std::string content_type) {
  SwidocAnswer answer;
  answer.status = status;
  answer.body = std::move(body);
  answer.content_type = std::move(content_type);
  return answer;
}

SwidocAnswer SwidocAnswer::json(int status, const nlohmann::json& body) {
  return text(status, body.dump());
}

// The HTTP status is separate from the error code: an upload can be refused with status 200 and an
// error in the body.
SwidocAnswer SwidocAnswer::error(int status, const std::string& error_code) {
  return json(status,
              {{"error", {{"errorCode", error_code}, {"errorMessage", "fake: " + error_code}}}});
}

SwidocAnswer SwidocAnswer::uploaded(const std::string& document_id) {
  return json(200, {{"result", {{"success", true}, {"documentId", document_id}}}});
}

// Lives on the handler's stack for one request and only refers to httplib's objects, so nothing
// that runs after the handler may keep it.
struct FakeSwidoc::Exchange {
  const httplib::Request& request;
  httplib::Response& response;
  SwidocRequest seen;
};

// The handler captures this, so the object must stay at its address while it serves; the deleted
// copy operations see to that.
FakeSwidoc::FakeSwidoc() {
  auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    Exchange exchange{request, response, {}};
    handle(exchange);
  };
  httplib::Server& server = served_.server();
  // One request a connection: a kept-alive connection would hold stop()
  // until its idle time-out.
  server.set_keep_alive_max_count(1);
  server.Get(R"(/api/v1/documents/([^/]+))", handler);
  server.Post(documents_path, handler);
}

// Handlers may still be waiting on the mutex and the condition variable, so serving has to end
// before the members are destroyed.
FakeSwidoc::~FakeSwidoc() { stop(); }

int FakeSwidoc::start(const std::string& host, int port) {
  {
    // Without this reset a fake started again after stop() would cut every delay short. The token,
    // scripts, log and archive carry over.
    std::lock_guard lock(mutex_);
    stopping_ = false;
  }
  host_ = host;
  port_ = served_.start(host, port);
  return port_;
}

void FakeSwidoc::stop() {
  if (!served_.serving()) return;
  {
    // Set under the mutex, so a handler that has just tested the flag and is about to sleep can't
    // miss the wake-up. This comes before served_.stop(), because a silent upload waits without a
    // time limit.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopping_cv_.notify_all();
  served_.stop();
}

std::string FakeSwidoc::base_url() const { return "http://" + host_ + ":" + std::to_string(port_); }

// Replaces the token accepted before; an empty one means that no token is accepted.
void FakeSwidoc::accept_token(std::string token) {
  std::lock_guard lock(mutex_);
  accepted_token_ = std::move(token);
}

void FakeSwidoc::script_probe(SwidocAnswer answer) {
  std::lock_guard lock(mutex_);
  probe_answers_.push_back(std::move(answer));
}

void FakeSwidoc::script_upload(SwidocAnswer answer) {
  std::lock_guard lock(mutex_);
  upload_answers_.push_back(std::move(answer));
}

std::vector<SwidocRequest> FakeSwidoc::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<SwidocRequest> FakeSwidoc::uploads() const {
  std::vector<SwidocRequest> found;
  // requests() returns a copy taken under the lock, so moving entries out of it leaves the log
  // whole.
  for (auto& request : requests()) {
    if (request.method == "POST") found.push_back(std::move(request));
  }
  return found;
}

// Whatever isn't a POST is treated as a probe. Inspection comes before the answer, since the
// answer depends on the problems found.
void FakeSwidoc::handle(Exchange& exchange) {
  SwidocRequest& seen = exchange.seen;
  seen.method = exchange.request.method;
  seen.path = exchange.request.path;
  seen.authorization = header_of(exchange.request, "Authorization");
  seen.content_type = header_of(exchange.request, "Content-Type");
  for (const auto& [name, value] : exchange.request.headers) seen.headers.emplace_back(name, value);
  seen.body = exchange.request.body;
  if (seen.method == "POST") {
    inspect_upload(seen);
    answer_upload(exchange);
  } else {
    inspect_probe(seen);
    answer_probe(exchange);
  }
}

// The probe carries the token and nothing else of the client's.
void FakeSwidoc::inspect_probe(SwidocRequest& request) {
  for (const auto& header : request.headers) {
    if (!is_transport_header(header) && !same_name(header.first, "Authorization")) {
      request.problems.push_back("the probe carries the header " + header.first);
    }
  }
  if (!request.body.empty()) request.problems.push_back("the probe carries a body");
}

// Takes the mutex itself, so it must not be called with the lock held; answer_upload, which holds
// it, compares the token in place.
bool FakeSwidoc::token_accepted(const SwidocRequest& request) const {
  std::lock_guard lock(mutex_);
  return !accepted_token_.empty() && request.authorization == "Bearer " + accepted_token_;
}

std::optional<SwidocAnswer> FakeSwidoc::next_scripted(std::deque<SwidocAnswer>& queue) {
  std::lock_guard lock(mutex_);
  if (queue.empty()) return std::nullopt;
  SwidocAnswer answer = std::move(queue.front());
  queue.pop_front();
  return answer;
}

void FakeSwidoc::answer_probe(Exchange& exchange) {
  // A faulty probe gets 400 even when an answer is scripted, and that answer stays queued for the
  // next probe. Uploads do it the other way round: there the script wins.
  if (!exchange.seen.problems.empty()) {
    return send(exchange, SwidocAnswer::error(400, "INVALID_REQUEST"));
  }
  auto answer = next_scripted(probe_answers_);
  if (!answer) {
    answer = token_accepted(exchange.seen) ? SwidocAnswer::error(404, "DOCUMENT_NOT_FOUND")
                                           : SwidocAnswer::error(401, "FAILED_TO_VALIDATE_API_KEY");
  }
  send(exchange, *answer);
}

void FakeSwidoc::set_silent(bool silent) {
  std::lock_guard lock(mutex_);
  silent_ = silent;
}

void FakeSwidoc::answer_upload(Exchange& exchange) {
  {
    std::unique_lock lock(mutex_);
    // The request is logged here because send() is never reached. The wait releases the mutex, so
    // other requests go on meanwhile, and scripted answers stay in their queue.
    if (silent_) {
      requests_.push_back(exchange.seen);
      stopping_cv_.wait(lock, [this] { return stopping_; });
      return;
    }
  }
  auto answer = next_scripted(upload_answers_);
  if (!answer) {
    const SwidocRequest& seen = exchange.seen;
    // Held from the token test to the new document number, so that of two simultaneous uploads
    // with the same content only one is archived.
    std::lock_guard lock(mutex_);
    const bool token_ok =
        !accepted_token_.empty() && seen.authorization == "Bearer " + accepted_token_;
    // Has to come first: inspect_upload notes a problem whenever file_content stays unset, so the
    // dereference below always finds a value. A refused upload never enters archived_, and the
    // same file can be sent again.
    if (!seen.problems.empty()) {
      answer = SwidocAnswer::error(400, "INVALID_REQUEST");
    } else if (!token_ok) {
      answer = SwidocAnswer::error(200, "FAILED_TO_VALIDATE_API_KEY");
    } else if (!archived_.insert(*seen.file_content).second) {
      answer = SwidocAnswer::error(200, "FILE_WAS_ALREADY_UPLOADED");
    } else {
      answer = SwidocAnswer::uploaded("fake-doc-" + std::to_string(next_document_++));
    }
  }
  send(exchange, *answer);
}

void FakeSwidoc::inspect_upload(SwidocRequest& request) const {
  auto& problems = request.problems;
  if (!request.authorization || request.authorization->rfind("Bearer ", 0) != 0) {
    problems.push_back("no bearer Authorization header");
  }
  if (request.content_type != "application/json")
    problems.push_back("Content-Type is not application/json");
  nlohmann::ordered_json body;
  try {
    body = nlohmann::ordered_json::parse(request.body);
  } catch (const nlohmann::json::exception&) {
    problems.push_back("the body is not JSON");
    return;
  }
  // dump() without an indent writes no spaces, so {"a": 1} comes back as {"a":1} and is reported.
  if (body.dump() != request.body) problems.push_back("the body is not written compactly");
  check_keys(body, body_keys, "body", problems);
  if (!body.is_object()) return;
  if (body.contains("fileContent") && body["fileContent"].is_string()) {
    request.file_content = decode_base64_strict(body["fileContent"].get<std::string>());
  }
  if (!request.file_content) problems.push_back("fileContent is not standard padded Base64");
  if (body.contains("metadata")) {
    request.metadata = body["metadata"];
    check_metadata(body["metadata"], problems);
  }
}

void FakeSwidoc::send(Exchange& exchange, const SwidocAnswer& answer) {
  {
    std::unique_lock lock(mutex_);
    // Logged before the delay, so a test can see the request while the client is still waiting for
    // its answer.
    requests_.push_back(exchange.seen);
    if (answer.delay.count() > 0) {
      stopping_cv_.wait_for(lock, answer.delay, [this] { return stopping_; });
      if (stopping_) return;
    }
  }
  exchange.response.status = answer.status;
  // Trickling takes precedence: cut_after is ignored when both are set.
  if (answer.trickle) {
    // The provider runs after send() has returned, so it owns a copy of the body and doesn't refer
    // to the answer.
    exchange.response.set_content_provider(
        answer.body.size(), answer.content_type,
        [this, body = answer.body, gap = *answer.trickle](std::size_t offset, std::size_t,
                                                          httplib::DataSink& sink) {
          return trickle_byte(body, offset, gap, sink);
        });
    return;
  }
  if (!answer.cut_after) {
    exchange.response.set_content(answer.body, answer.content_type.c_str());
    return;
  }
  const std::string sent = answer.body.substr(0, *answer.cut_after);
  // With a body of 100 bytes and cut_after 10, the length announced is 100, ten bytes go out and
  // the false ends the connection.
  exchange.response.set_content_provider(
      answer.body.size(), answer.content_type,
      [sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        if (offset < sent.size()) sink.write(sent.data() + offset, sent.size() - offset);
        return false;  // then drop the connection
      });
}

// One byte, then a pause; false (the connection dropped) once stop() began.
bool FakeSwidoc::trickle_byte(const std::string& body, std::size_t offset,
                              std::chrono::milliseconds gap, httplib::DataSink& sink) {
  if (offset < body.size() && !sink.write(body.data() + offset, 1)) return false;
  std::unique_lock lock(mutex_);
  // wait_for returns the predicate's value: false when the gap has simply passed, so the result is
  // negated to go on with the next byte. The lock is released during the wait.
  return !stopping_cv_.wait_for(lock, gap, [this] { return stopping_; });
}

}  // namespace quillbay::fakes
