#pragma once
// A fake of the Swidoc document API on 127.0.0.1: the token probe
// (GET /api/v1/documents/{id}) and the upload (POST /api/v1/documents).
// It accepts one token, refuses a probe that carries any header of the
// client's besides Authorization, checks the upload's headers, the key order
// and the compact form of its body, decodes the file content, answers with
// scripted answers when there are any and keeps a log of every request.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fakes/served.h"

namespace httplib {
class DataSink;
}

namespace quillbay::fakes {

// One scripted answer, used once.
struct SwidocAnswer {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  // Waits this long before answering (cut short by stop()).
  std::chrono::milliseconds delay{0};
  // Announces the whole body but sends only its first bytes, then drops
  // the connection.
  std::optional<std::size_t> cut_after;
  // Sends the body one byte at a time, this long apart; stop() drops the
  // connection where it is.
  std::optional<std::chrono::milliseconds> trickle;

  static SwidocAnswer text(int status, std::string body,
                           std::string content_type = "application/json");
  static SwidocAnswer json(int status, const nlohmann::json& body);
  // {"error": {"errorCode": code, "errorMessage": ...}}
  static SwidocAnswer error(int status, const std::string& error_code);
  // {"result": {"success": true, "documentId": id}}
  static SwidocAnswer uploaded(const std::string& document_id);
};

// What the fake saw of one request.
struct SwidocRequest {
  std::string method;
  std::string path;
  std::optional<std::string> authorization;
  std::optional<std::string> content_type;
  std::vector<std::pair<std::string, std::string>> headers;  // every one, as received
  std::string body;
  // Of an upload whose body could be read.
  std::optional<nlohmann::ordered_json> metadata;
  std::optional<std::string> file_content;  // decoded from Base64
  // What the fake found wrong with a probe or an upload (empty: nothing).
  std::vector<std::string> problems;
};

class FakeSwidoc {
 public:
  FakeSwidoc();
  ~FakeSwidoc();
  FakeSwidoc(const FakeSwidoc&) = delete;
  FakeSwidoc& operator=(const FakeSwidoc&) = delete;

  // Serves on `host` (port 0: any free port) from a thread of its own;
  // returns the port.
  int start(const std::string& host = "127.0.0.1", int port = 0);
  // Ends a waiting answer, stops serving and joins the thread.
  void stop();
  int port() const { return port_; }
  // http://host:port, the API base to give the client.
  std::string base_url() const;

  // The one token the fake accepts ("Bearer " + token). Without a scripted
  // answer, the probe answers 404 DOCUMENT_NOT_FOUND for it and 401
  // FAILED_TO_VALIDATE_API_KEY for any other; an upload with another token
  // gets 200 FAILED_TO_VALIDATE_API_KEY.
  void accept_token(std::string token);
  // Answers for the next probes and uploads, first in, first used.
  void script_probe(SwidocAnswer answer);
  void script_upload(SwidocAnswer answer);
  // Silent: every upload is taken (and logged) but never answered, until stop().
  void set_silent(bool silent);

  std::vector<SwidocRequest> requests() const;
  std::vector<SwidocRequest> uploads() const;

 private:
  struct Exchange;
  void handle(Exchange& exchange);
  void answer_probe(Exchange& exchange);
  void answer_upload(Exchange& exchange);
  void inspect_upload(SwidocRequest& request) const;
  static void inspect_probe(SwidocRequest& request);
  bool trickle_byte(const std::string& body, std::size_t offset, std::chrono::milliseconds gap,
                    httplib::DataSink& sink);
  bool token_accepted(const SwidocRequest& request) const;
  std::optional<SwidocAnswer> next_scripted(std::deque<SwidocAnswer>& queue);
  void send(Exchange& exchange, const SwidocAnswer& answer);

  Served served_{"the fake Swidoc"};
  std::string host_;
  int port_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable stopping_cv_;
  bool stopping_ = false;
  std::string accepted_token_;
  bool silent_ = false;
  std::deque<SwidocAnswer> probe_answers_;
  std::deque<SwidocAnswer> upload_answers_;
  std::vector<SwidocRequest> requests_;
  std::set<std::string> archived_;  // file contents already uploaded
  int next_document_ = 1;
};

// Strict standard Base64 (A-Z a-z 0-9 + /, "=" padding, no line breaks);
// absent for anything else.
std::optional<std::string> decode_base64_strict(const std::string& text);

}  // namespace quillbay::fakes
