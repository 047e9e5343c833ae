#pragma once
// A fake of AbaNinja's web API on 127.0.0.1: accounts and companies, the
// module list, the paged report, supplier-credit-note and journal lists, the
// accounting years, the PDF link requests of every kind and the PDF files
// those links point at. It refuses what the real service would (a missing or
// unknown bearer token, a query in another order, a missing JSON content
// type, a body where none belongs, a token sent along with a file request,
// what only the browser-like sign-in client sends: cookies, an Origin, a
// browser's User-Agent), keeps a log of every request with all its headers
// and can be told to fail in many ways.
//
// Paths are routed segment by segment on the request exactly as sent, each
// segment percent-decoded on its own, so an encoded "/" stays inside its id.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/served.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace quillbay::fakes {

struct FakeAbaninjaEndpoints {
  int port = 0;
  std::string api_base;    // http://host:port, what the client takes as API base
  std::string files_base;  // where the PDF links point (the same server, below /files)
};

// What to do with the requests whose raw path matches a pattern (the whole
// path; "*" stands for any run of characters). Faults are tried in the order
// they were added.
struct ApiFault {
  std::optional<int> status = {};      // answer with this status and a JSON error body
  std::chrono::milliseconds delay{0};  // wait before answering (cut short by stop())
  bool hang = false;                   // never answer; released by stop()
  bool cut_body = false;               // announce the whole body, send half, drop the line
  bool stall_body = false;  // announce the whole body, send half, then nothing until stop()
  // Send the body one byte at a time, this long apart (stop() drops the line).
  std::optional<std::chrono::milliseconds> trickle = {};
  bool malformed_json = false;           // a body that is no JSON
  bool duplicate_keys = false;           // `data` given twice at the top
  std::optional<std::string> body = {};  // this text in place of the answer's body
  int times = -1;                        // how many requests it hits; -1: all
  // Answer 302 with this Location (for the PDF files); redirect_loop points
  // it back at the request itself, for ever.
  std::optional<std::string> redirect_to = {};
  bool redirect_loop = false;
};

// What the fake saw of one request.
struct RecordedRequest {
  std::string method;
  std::string target;  // path and query, exactly as sent
  std::string path;    // still percent-encoded
  std::string query;   // still encoded, without the "?"
  std::optional<std::string> authorization;
  std::optional<std::string> content_type;
  std::vector<std::pair<std::string, std::string>> headers;  // every one, as received
  std::string body;
  int status = 0;  // what the fake answered (0: no answer, e.g. a hang)
};

// Overrides the `meta` of every paged list answer.
struct PagingScript {
  bool omit_meta = false;
  std::optional<nlohmann::json> meta = {};  // sent as it is
};

class FakeAbaninjaApi {
 public:
  // The token accepted unless set_token_validator says otherwise.
  static constexpr std::string_view default_token = "fake-abaninja-access-token";

  FakeAbaninjaApi();
  ~FakeAbaninjaApi();
  FakeAbaninjaApi(const FakeAbaninjaApi&) = delete;
  FakeAbaninjaApi& operator=(const FakeAbaninjaApi&) = delete;

  // Serves from a thread of its own; port 0 takes any free port.
  FakeAbaninjaEndpoints start(const std::string& host = "127.0.0.1", int port = 0);
  // Releases hanging and waiting answers, stops serving, joins the thread.
  void stop();
  const FakeAbaninjaEndpoints& endpoints() const { return endpoints_; }

  // --- scripted data; may change while the fake serves -----------------------
  // Records are JSON objects as the API sends them (any key, any value, so
  // that a test may send what a reader must refuse).
  void add_account(nlohmann::json tenant);
  void add_company(const std::string& account, nlohmann::json tenant);
  // Unset: ["Starter", "Accounting"].
  void set_modules(const std::string& tenant, std::vector<std::string> modules);
  // `kind`: "receipts", "invoices" or "credit_notes".
  void add_report(const std::string& tenant, const std::string& kind, nlohmann::json record);
  void add_supplier_credit_note(const std::string& tenant, nlohmann::json record);
  // The documentUrl list of one supplier credit note; unset: one file.
  void set_supplier_credit_note_documents(const std::string& uuid, std::vector<std::string> urls);
  void add_accounting_year(const std::string& tenant, nlohmann::json year);
  void add_journal_entry(const std::string& tenant, std::uint64_t year_id, nlohmann::json entry);
  // Records per page of the fake's answers (the client always asks 1000).
  void set_page_size(std::size_t records);
  void set_paging(PagingScript script);
  // The bytes served at files_base + path; others below /files are made up.
  void set_file(const std::string& path, std::string bytes);
  // Made-up files padded to this many bytes (0: as short as they come).
  void set_made_up_file_size(std::size_t bytes);

  // --- checks ------------------------------------------------------------------
  void set_token_validator(std::function<bool(const std::string& token)> validator);
  void add_fault(const std::string& path_pattern, ApiFault fault);
  void clear_faults();

  std::vector<RecordedRequest> requests() const;
  // The requests whose raw path begins with `prefix`.
  std::vector<RecordedRequest> requests_to(std::string_view prefix) const;
  // Why the fake refused a request as the real service would (empty: never).
  std::vector<std::string> violations() const;
  void clear_log();

  // --- record makers -------------------------------------------------------------
  static nlohmann::json tenant(const std::string& uuid, const std::string& name,
                               std::optional<std::string> locale = std::nullopt);
  static nlohmann::json report(std::uint64_t invoice_id, const std::string& invoice_uuid,
                               const std::string& number, const std::string& date);
  static nlohmann::json supplier_credit_note(const std::string& uuid, const std::string& number,
                                             const std::string& date);
  static nlohmann::json accounting_year(std::uint64_t id, const std::string& start,
                                        const std::string& end);
  static nlohmann::json journal_entry(std::uint32_t booking_number, std::uint64_t document_id,
                                      const std::string& valuta_date);
  // The made-up PDF of a file path below /files, at least `size` bytes long.
  static std::string pdf_bytes(std::string_view path, std::size_t size = 0);

 private:
  struct Answer;
  struct Exchange;

  void handle(const httplib::Request& request, httplib::Response& response);
  Answer route(Exchange& exchange);
  Answer route_api(Exchange& exchange);
  Answer serve_file(const Exchange& exchange);
  Answer paged(const std::vector<nlohmann::json>& records,
               const std::map<std::string, std::string>& query);
  Answer receipt_link(const Exchange& exchange);
  Answer invoice_link(const Exchange& exchange);
  Answer credit_note_link(const Exchange& exchange);
  Answer supplier_credit_note_link(const Exchange& exchange);
  Answer journal_link(const Exchange& exchange);
  Answer refuse(int status, std::string why);
  std::string file_link(std::string_view kind, std::string_view tenant, std::string_view id) const;
  std::optional<ApiFault> take_fault(const std::string& path);
  void send(httplib::Response& response, Answer answer, const std::optional<ApiFault>& fault,
            std::size_t log_index);
  void send_redirect(httplib::Response& response, const ApiFault& fault, const std::string& target,
                     std::size_t log_index);
  bool wait_unless_stopping(std::chrono::milliseconds delay);

  Served served_{"the fake AbaNinja API"};
  FakeAbaninjaEndpoints endpoints_;

  mutable std::mutex mutex_;
  std::condition_variable stopping_cv_;
  bool stopping_ = false;

  std::vector<nlohmann::json> accounts_;
  std::map<std::string, std::vector<nlohmann::json>> companies_;
  std::map<std::string, std::vector<std::string>> modules_;
  std::map<std::pair<std::string, std::string>, std::vector<nlohmann::json>> reports_;
  std::map<std::string, std::vector<nlohmann::json>> supplier_credit_notes_;
  std::map<std::string, std::vector<std::string>> supplier_credit_note_documents_;
  std::map<std::string, std::vector<nlohmann::json>> accounting_years_;
  std::map<std::pair<std::string, std::uint64_t>, std::vector<nlohmann::json>> journal_;
  std::map<std::string, std::string> files_;
  std::size_t made_up_file_size_ = 0;
  std::size_t page_size_ = 1000;
  PagingScript paging_;
  std::function<bool(const std::string&)> token_validator_;
  std::vector<std::pair<std::string, ApiFault>> faults_;

  std::vector<RecordedRequest> requests_;
  std::vector<std::string> violations_;
};

}  // namespace quillbay::fakes
