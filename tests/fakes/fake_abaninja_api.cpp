/*
 * Runs an in-process HTTP server that plays the bookkeeping API from records a test scripted
 * beforehand. A request goes through handle(), which logs it, applies a matching scripted fault
 * and otherwise lets route() and route_api() build an Answer; send() then writes it, deformed if
 * the fault says so. Listing routes check the query pair by pair and return pages, link routes
 * look a record up and return a URL under /files/, and serve_file() answers that URL. Requests
 * that break the expected protocol are refused and noted as violations, which a test can read
 * afterwards. Server handlers and the test share the scripted data and logs, guarded by mutex_;
 * the routing helpers expect it to be held already, while waiting and sending need it free.
 */
#include "fakes/fake_abaninja_api.h"

#include <httplib.h>

#include <algorithm>

namespace quillbay::fakes {
namespace {

using nlohmann::json;

// The value 0 to 15 of a hex digit in either case, or -1, which percent_decode() takes as the sign
// that a "%" does not begin an escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// %XX escapes decoded; with `plus_is_space` also "+" (query values).
std::string percent_decode(std::string_view text, bool plus_is_space) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must exist and be valid before anything is consumed, so a stray "%" stays as
    // text: "100%" comes out unchanged, while "%2F" gives 2 * 16 + 15 = 47, the slash. The extra
    // step of 2 plus the loop's own passes the whole escape.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else if (plus_is_space && text[i] == '+') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

// Every byte but the unreserved ones escaped: how the fake writes ids into links.
std::string percent_encode(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // char may be signed, and a byte above 0x7F would then give a negative index into the hex
    // table. As unsigned, 0xE9 splits into 14 and 9 and is written "%E9".
    const auto byte = static_cast<unsigned char>(c);
    const bool alphanumeric =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (alphanumeric || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 0x0F];
    }
  }
  return out;
}

// "/a/b%2Fc" gives {"a", "b/c"}.
std::vector<std::string> decoded_segments(std::string_view raw_path) {
  // The path is split before it is decoded, so an escaped slash inside an id cannot start a new
  // segment. A trailing slash yields a last empty segment, and a path that does not begin with "/"
  // yields none, which matches no route.
  std::vector<std::string> segments;
  if (raw_path.empty() || raw_path.front() != '/') return segments;
  std::size_t start = 1;
  while (true) {
    const std::size_t slash = raw_path.find('/', start);
    segments.push_back(percent_decode(raw_path.substr(start, slash - start), false));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return segments;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Needs digits at pos and pos + 1; is_iso_date() has checked the length and the digits before it
// calls this.
int two_digits(std::string_view text, std::size_t pos) {
  return (text[pos] - '0') * 10 + (text[pos + 1] - '0');
}

// YYYY-MM-DD with a month of 1 to 12 and a day of 1 to 31.
bool is_iso_date(std::string_view text) {
  // The length test comes first because the fixed positions below are read without further bounds
  // checks.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (const std::size_t pos : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    if (!is_digit(text[pos])) return false;
  }
  const int month = two_digits(text, 5);
  const int day = two_digits(text, 8);
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// 1 and up, no leading zero, at most 19 digits.
bool is_page_number(std::string_view text) {
  // With 19 digits the largest value is 9999999999999999999, which still fits in 64 unsigned bits,
  // so the std::stoull in paged() cannot overflow. Refusing a leading zero also refuses page 0,
  // which keeps page - 1 there from wrapping around.
  if (text.empty() || text.size() > 19 || text.front() == '0') return false;
  return std::all_of(text.begin(), text.end(), is_digit);
}

// Whole-text match where "*" stands for any run of characters.
bool glob_match(std::string_view pattern, std::string_view text) {
  const std::size_t star = pattern.find('*');
  if (star == std::string_view::npos) return pattern == text;
  if (!text.starts_with(pattern.substr(0, star))) return false;
  const std::string_view rest = pattern.substr(star + 1);
  for (std::size_t from = star; from <= text.size(); ++from) {
    if (glob_match(rest, text.substr(from))) return true;
  }
  return false;
}

// One pair of a query the API expects: its key as sent (brackets escaped
// exactly so), and what its value must be.
enum class Slot { Fixed, Date, Page };
// The value only counts for Slot::Fixed; for a date or a page check_query() tests the form alone,
// so it stays empty.
struct ExpectedPair {
  std::string_view raw_key;
  Slot slot;
  std::string_view value = {};
};

// The order of the rows matters as much as their content, because check_query() compares by
// position. A client that sends the same pairs in another order is refused.
const std::vector<ExpectedPair> report_query = {{"date_range_from", Slot::Date},
                                                {"date_range_to", Slot::Date},
                                                {"status", Slot::Fixed, "all"},
                                                {"direction", Slot::Fixed, "ASC"},
                                                {"per_page", Slot::Fixed, "1000"},
                                                {"sort", Slot::Fixed, "invoice_date"},
                                                {"page", Slot::Page}};

// The bracketed keys stay in their escaped spelling, since keys are compared before decoding; a
// client that sends bare "[" and "]" fails the check. route_api() reads the two dates back under
// these same escaped keys, so a change here must be made there too.
const std::vector<ExpectedPair> supplier_credit_note_query = {
    {"sort", Slot::Fixed, "raw_invoice_date"},
    {"direction", Slot::Fixed, "DESC"},
    {"page", Slot::Page},
    {"per_page", Slot::Fixed, "1000"},
    {"extend_search%5Braw_invoice_date_DATE_FROM%5D", Slot::Date},
    {"extend_search%5Braw_invoice_date_DATE_TO%5D", Slot::Date},
    {"active_search", Slot::Fixed, "extend"}};

// The date limits are read back in route_api() under the escaped keys written here; keep both
// spellings the same.
const std::vector<ExpectedPair> journal_query = {
    {"page", Slot::Page},
    {"per_page", Slot::Fixed, "1000"},
    {"extend_search%5Bvaluta_date_DATE_FROM%5D", Slot::Date},
    {"extend_search%5Bvaluta_date_DATE_TO%5D", Slot::Date},
    {"show_year", Slot::Fixed, "1"},
    {"canceled_bookings", Slot::Fixed, "1"},
    {"show_twisted", Slot::Fixed, "1"}};

// The decoded values by raw key when the query holds exactly the expected
// pairs in their order; otherwise why not.
struct QueryCheck {
  // Complete only while `problem` is empty. After a failed check it may hold just the pairs before
  // the bad one, so callers look at `problem` first and then use at() without further tests.
  std::map<std::string, std::string> values;
  std::string problem;
};

// Splits the raw query at "&" and at the first "=" of each piece, then compares count, keys and
// values in that order. It stops at the first mismatch, so `problem` names one deviation and not
// all of them.
QueryCheck check_query(const std::string& raw_query, const std::vector<ExpectedPair>& expected) {
  QueryCheck check;
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t start = 0;
  // An empty query gives no pairs at all. A trailing "&" does count: after "a=1&" start equals the
  // size, one more round adds an empty pair, and the count below no longer fits.
  while (start <= raw_query.size() && !raw_query.empty()) {
    const std::size_t amp = std::min(raw_query.find('&', start), raw_query.size());
    const std::string piece = raw_query.substr(start, amp - start);
    const std::size_t eq = piece.find('=');
    pairs.emplace_back(piece.substr(0, eq),
                       eq == std::string::npos ? "" : percent_decode(piece.substr(eq + 1), true));
    start = amp + 1;
  }
  // Equal sizes are also what makes indexing `pairs` by the position in `expected` valid in the
  // loop below.
  if (pairs.size() != expected.size()) {
    check.problem = "the query has " + std::to_string(pairs.size()) + " pairs, expected " +
                    std::to_string(expected.size());
    return check;
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& [key, value] = pairs[i];
    const ExpectedPair& want = expected[i];
    if (key != want.raw_key) {
      check.problem = "query pair " + std::to_string(i + 1) + " is `" + key + "`, expected `" +
                      std::string(want.raw_key) + "`";
      return check;
    }
    // Values are compared decoded, unlike the keys, so a client is free in how it escapes them.
    const bool fits = want.slot == Slot::Fixed  ? value == want.value
                      : want.slot == Slot::Date ? is_iso_date(value)
                                                : is_page_number(value);
    if (!fits) {
      check.problem = "query value of `" + key + "` is not what the API takes";
      return check;
    }
    check.values[key] = value;
  }
  return check;
}

// A record's date when it is written year-month-day; records in other forms
// are never filtered out.
bool within(const json& record, const char* key, const std::string& from, const std::string& to) {
  // Both limits are inclusive. Plain string comparison orders the dates correctly because year,
  // month and day have fixed widths and leading zeros: "2024-02-10" lies between "2024-01-01" and
  // "2024-12-31". A missing or non-string date passes, so a test can feed odd records through to
  // the client.
  const auto it = record.find(key);
  if (it == record.end() || !it->is_string()) return true;
  const std::string date = it->get<std::string>();
  return !is_iso_date(date) || (date >= from && date <= to);
}

// Path segments are text while records may hold numeric ids. A number is compared through its JSON
// form, so 101 matches the segment "101" but not "0101"; a record without the key matches nothing.
bool same_id(const json& record, const char* key, const std::string& id) {
  const auto it = record.find(key);
  if (it == record.end()) return false;
  return it->is_string() ? it->get<std::string>() == id : it->dump() == id;
}

json envelope(json data) { return json{{"data", std::move(data)}}; }

std::optional<std::string> header(const httplib::Request& request, const char* name) {
  if (!request.has_header(name)) return std::nullopt;
  return request.get_header_value(name);
}

// What only the sign-in's browser-like client sends; the API client and the
// file fetch have plain clients of their own. Empty: nothing of it.
std::string browser_trait(const httplib::Request& request) {
  // The order decides which trait is named when a request has several. A missing User-Agent reads
  // as an empty string and passes.
  if (request.has_header("Cookie")) return "cookies";
  if (request.has_header("Origin")) return "an Origin header";
  if (request.get_header_value("User-Agent").starts_with("Mozilla/")) {
    return "a browser's User-Agent";
  }
  return {};
}

}  // namespace

// What routing produces, before send() applies faults that act on the body. The content type
// defaults to JSON, so only the file answers name another one.
struct FakeAbaninjaApi::Answer {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";

  static Answer data(json payload) { return {200, envelope(std::move(payload)).dump()}; }
};

struct FakeAbaninjaApi::Exchange {
  // Only a reference: an Exchange must not outlive the handle() call that builds it.
  const httplib::Request& request;
  RecordedRequest seen;
  std::vector<std::string> segments;  // decoded, one by one

  // True when the method fits and the path has exactly as many segments as the pattern. "*" takes
  // one segment whatever it contains, never several, unlike the star in glob_match(). As segments
  // are already decoded, an id with an escaped slash still counts as one.
  bool is(std::string_view method, std::initializer_list<std::string_view> pattern) const {
    if (seen.method != method || segments.size() != pattern.size()) return false;
    std::size_t i = 0;
    for (const std::string_view part : pattern) {
      if (part != "*" && segments[i] != part) return false;
      ++i;
    }
    return true;
  }
};

// Until a test sets another validator, default_token is the one accepted token. One handler takes
// every path of the five methods, so unknown routes also reach handle() and are logged instead of
// being answered by the library.
FakeAbaninjaApi::FakeAbaninjaApi()
    : token_validator_([](const std::string& token) { return token == default_token; }) {
  const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    handle(request, response);
  };
  httplib::Server& server = served_.server();
  server.Get(".*", handler);
  server.Patch(".*", handler);
  server.Post(".*", handler);
  server.Put(".*", handler);
  server.Delete(".*", handler);
}

FakeAbaninjaApi::~FakeAbaninjaApi() { stop(); }

// Clears stopping_ first, since after an earlier stop() each scripted wait would end at once. The
// links' base address is built from the port the server really got, which may differ from the
// requested one, so it is set after the bind. The returned endpoints are a copy.
FakeAbaninjaEndpoints FakeAbaninjaApi::start(const std::string& host, int port) {
  {
    std::lock_guard lock(mutex_);
    stopping_ = false;
  }
  const int bound = served_.start(host, port);
  std::lock_guard lock(mutex_);
  endpoints_.port = bound;
  endpoints_.api_base = "http://" + host + ":" + std::to_string(bound);
  endpoints_.files_base = endpoints_.api_base;
  return endpoints_;
}

void FakeAbaninjaApi::stop() {
  // Makes a second call harmless, such as the destructor's after a test has stopped the server
  // itself.
  if (!served_.serving()) return;
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that a handler just about to wait either sees the flag or gets the
    // notification. Waking the waiters has to come before the server is stopped: a handler in a
    // scripted hang would otherwise sleep on for up to 24 hours.
    stopping_ = true;
  }
  stopping_cv_.notify_all();
  served_.stop();
}

// --- scripted data -------------------------------------------------------------

void FakeAbaninjaApi::add_account(json tenant) {
  std::lock_guard lock(mutex_);
  accounts_.push_back(std::move(tenant));
}

void FakeAbaninjaApi::add_company(const std::string& account, json tenant) {
  std::lock_guard lock(mutex_);
  companies_[account].push_back(std::move(tenant));
}

void FakeAbaninjaApi::set_modules(const std::string& tenant, std::vector<std::string> modules) {
  std::lock_guard lock(mutex_);
  modules_[tenant] = std::move(modules);
}

void FakeAbaninjaApi::add_report(const std::string& tenant, const std::string& kind, json record) {
  std::lock_guard lock(mutex_);
  reports_[{tenant, kind}].push_back(std::move(record));
}

void FakeAbaninjaApi::add_supplier_credit_note(const std::string& tenant, json record) {
  std::lock_guard lock(mutex_);
  supplier_credit_notes_[tenant].push_back(std::move(record));
}

// Replaces the one made-up link this credit note would get. The uuid alone is the key, with no
// tenant, and an empty list is a script too: the note is then answered with no documents.
void FakeAbaninjaApi::set_supplier_credit_note_documents(const std::string& uuid,
                                                         std::vector<std::string> urls) {
  std::lock_guard lock(mutex_);
  supplier_credit_note_documents_[uuid] = std::move(urls);
}

void FakeAbaninjaApi::add_accounting_year(const std::string& tenant, json year) {
  std::lock_guard lock(mutex_);
  accounting_years_[tenant].push_back(std::move(year));
}

void FakeAbaninjaApi::add_journal_entry(const std::string& tenant, std::uint64_t year_id,
                                        json entry) {
  std::lock_guard lock(mutex_);
  journal_[{tenant, year_id}].push_back(std::move(entry));
}

void FakeAbaninjaApi::set_page_size(std::size_t records) {
  std::lock_guard lock(mutex_);
  // At least 1, because paged() divides by the page size.
  page_size_ = std::max<std::size_t>(records, 1);
}

void FakeAbaninjaApi::set_paging(PagingScript script) {
  std::lock_guard lock(mutex_);
  paging_ = std::move(script);
}

// The path is matched against the raw request path without its query, so it must be given
// percent-encoded the way file_link() writes it.
void FakeAbaninjaApi::set_file(const std::string& path, std::string bytes) {
  std::lock_guard lock(mutex_);
  files_[path] = std::move(bytes);
}

void FakeAbaninjaApi::set_made_up_file_size(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  made_up_file_size_ = bytes;
}

// --- checks --------------------------------------------------------------------

void FakeAbaninjaApi::set_token_validator(std::function<bool(const std::string&)> validator) {
  std::lock_guard lock(mutex_);
  token_validator_ = std::move(validator);
}

// Faults are tried in the order they were added, and the first one that matches and still has uses
// left wins. A broad pattern added early therefore hides a narrower one added later until it is
// used up.
void FakeAbaninjaApi::add_fault(const std::string& path_pattern, ApiFault fault) {
  std::lock_guard lock(mutex_);
  faults_.emplace_back(path_pattern, std::move(fault));
}

void FakeAbaninjaApi::clear_faults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

// Returns a copy, since handlers may append while the test reads. A request is logged on arrival
// and gets its status only when the answer is about to be sent.
std::vector<RecordedRequest> FakeAbaninjaApi::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<RecordedRequest> FakeAbaninjaApi::requests_to(std::string_view prefix) const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedRequest> found;
  for (const RecordedRequest& request : requests_) {
    if (request.path.starts_with(prefix)) found.push_back(request);
  }
  return found;
}

std::vector<std::string> FakeAbaninjaApi::violations() const {
  std::lock_guard lock(mutex_);
  return violations_;
}

// A request still being served keeps its old index into the log, which is why the places that
// store a status check the index against the current size.
void FakeAbaninjaApi::clear_log() {
  std::lock_guard lock(mutex_);
  requests_.clear();
  violations_.clear();
}

// --- record makers ---------------------------------------------------------------

json FakeAbaninjaApi::tenant(const std::string& uuid, const std::string& name,
                             std::optional<std::string> locale) {
  json record{{"uuid", uuid}, {"name", name}};
  if (locale) record["locale"] = *locale;
  return record;
}

json FakeAbaninjaApi::report(std::uint64_t invoice_id, const std::string& invoice_uuid,
                             const std::string& number, const std::string& date) {
  return json{{"invoice_id", invoice_id},
              {"invoice_uuid", invoice_uuid},
              {"invoice_number", number},
              {"invoice_date", date}};
}

json FakeAbaninjaApi::supplier_credit_note(const std::string& uuid, const std::string& number,
                                           const std::string& date) {
  return json{{"uuid", uuid}, {"invoice_number", number}, {"invoice_date", date}};
}

json FakeAbaninjaApi::accounting_year(std::uint64_t id, const std::string& start,
                                      const std::string& end) {
  return json{{"id", id}, {"financial_year_start", start}, {"financial_year_end", end}};
}

json FakeAbaninjaApi::journal_entry(std::uint32_t booking_number, std::uint64_t document_id,
                                    const std::string& valuta_date) {
  return json{{"booking_number", booking_number},
              {"document_id", document_id},
              {"valuta_date", valuta_date}};
}

// The path is written into the head, so documents from different paths differ while the same path
// and size give the same bytes again. For "/files/a.pdf" head and tail take 38 + 6 = 44 bytes, so
// a size of 100 adds 56 spaces. A size below head and tail is exceeded, not cut.
std::string FakeAbaninjaApi::pdf_bytes(std::string_view path, std::size_t size) {
  const std::string head = "%PDF-1.4\n% fake document " + std::string(path) + "\n";
  const std::string tail = "%%EOF\n";
  const std::size_t padding =
      size > head.size() + tail.size() ? size - head.size() - tail.size() : 0;
  return head + std::string(padding, ' ') + tail;
}

// --- serving ---------------------------------------------------------------------

void FakeAbaninjaApi::handle(const httplib::Request& request, httplib::Response& response) {
  // The aggregate keeps a reference to the request, and `seen` below is an alias into it, so
  // filling `seen` also fills what route() will look at.
  Exchange exchange{request, {}, {}};
  RecordedRequest& seen = exchange.seen;
  seen.method = request.method;
  seen.target = request.target;
  const std::size_t question = request.target.find('?');
  seen.path = request.target.substr(0, question);
  seen.query = question == std::string::npos ? "" : request.target.substr(question + 1);
  seen.authorization = header(request, "Authorization");
  seen.content_type = header(request, "Content-Type");
  for (const auto& [name, value] : request.headers) seen.headers.emplace_back(name, value);
  seen.body = request.body;
  exchange.segments = decoded_segments(seen.path);

  std::size_t log_index = 0;
  std::optional<ApiFault> fault;
  {
    // Logging the request and picking its fault happen under one lock, so parallel requests each
    // get their own index and a fault with one use left goes to only one of them. The lock ends
    // here because the waits below take the mutex themselves.
    std::lock_guard lock(mutex_);
    log_index = requests_.size();
    requests_.push_back(seen);
    fault = take_fault(seen.path);
  }
  // A delay combines with the other effects: once it has passed, the same fault may still hang,
  // redirect or fail. If stop() ends the wait, the handler returns without preparing an answer.
  if (fault && fault->delay.count() > 0 && !wait_unless_stopping(fault->delay)) return;
  if (fault && fault->hang) {
    wait_unless_stopping(std::chrono::hours(24));
    return;
  }
  if (fault && (fault->redirect_to || fault->redirect_loop)) {
    send_redirect(response, *fault, seen.target, log_index);
    return;
  }
  Answer answer;
  // A scripted status bypasses route(), so such a request is not checked and adds no violation.
  // Faults that only change the body or its delivery do go through route() and can still be
  // refused there, for example for a wrong token.
  if (fault && fault->status) {
    answer = {*fault->status, json{{"error", "scripted failure"}}.dump()};
  } else {
    std::lock_guard lock(mutex_);
    answer = route(exchange);
  }
  send(response, std::move(answer), fault, log_index);
}

// With mutex_ held.
std::optional<ApiFault> FakeAbaninjaApi::take_fault(const std::string& path) {
  for (auto& [pattern, fault] : faults_) {
    // A count of 0 means used up, and the search goes on to later faults. A negative count is
    // never lowered, so that fault stays in force until clear_faults().
    if (fault.times == 0 || !glob_match(pattern, path)) continue;
    if (fault.times > 0) --fault.times;
    // Handed out by value, as the caller uses it after releasing the mutex, when clear_faults()
    // may already have emptied the list.
    return fault;
  }
  return std::nullopt;
}

// False when stop() cut the wait short.
bool FakeAbaninjaApi::wait_unless_stopping(std::chrono::milliseconds delay) {
  // Takes mutex_ itself, so callers must not hold it; the condition variable releases it while
  // waiting, and other requests are served meanwhile. The predicate is tested before the first
  // sleep, so a wait that begins after stop() ends at once.
  std::unique_lock lock(mutex_);
  return !stopping_cv_.wait_for(lock, delay, [this] { return stopping_; });
}

void FakeAbaninjaApi::send(httplib::Response& response, Answer answer,
                           const std::optional<ApiFault>& fault, std::size_t log_index) {
  // Later changes build on earlier ones: the malformed text replaces a scripted body, and the
  // duplicate key is put into whatever is there by then. {"data":[]} becomes
  // {"data":null,"data":[]}. PDF bytes do not begin with "{" and stay as they are.
  if (fault && fault->body) answer.body = *fault->body;
  if (fault && fault->malformed_json) answer.body = R"({"data": [{"uuid": "a")";
  if (fault && fault->duplicate_keys && answer.body.starts_with("{")) {
    answer.body.insert(1, R"("data":null,)");
  }
  {
    std::lock_guard lock(mutex_);
    if (log_index < requests_.size()) requests_[log_index].status = answer.status;
  }
  response.status = answer.status;
  if (fault && fault->trickle) {
    // Announces the full length but hands over one byte per call, with the gap after each, so a
    // body of 50 bytes takes at least 50 gaps. The body is captured by value because the provider
    // runs after this method has returned. When stop() interrupts a gap, false ends the transfer
    // early.
    response.set_content_provider(
        answer.body.size(), answer.content_type,
        [this, body = answer.body, gap = *fault->trickle](std::size_t offset, std::size_t,
                                                          httplib::DataSink& sink) {
          if (offset < body.size() && !sink.write(body.data() + offset, 1)) return false;
          return wait_unless_stopping(gap);
        });
    return;
  }
  if (!(fault && (fault->cut_body || fault->stall_body))) {
    response.set_content(answer.body, answer.content_type.c_str());
    return;
  }
  // The header still promises the whole length while only the first half is sent: of 10 bytes the
  // client gets 5. The provider is then called again at offset 5, where it either drops the
  // connection at once or first stays silent until stop().
  const std::string sent = answer.body.substr(0, answer.body.size() / 2);
  const bool stall = fault->stall_body;
  response.set_content_provider(
      answer.body.size(), answer.content_type,
      [this, sent, stall](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        if (offset < sent.size()) {
          sink.write(sent.data() + offset, sent.size() - offset);
          return true;
        }
        if (stall) wait_unless_stopping(std::chrono::hours(24));
        return false;  // then drop the connection
      });
}

void FakeAbaninjaApi::send_redirect(httplib::Response& response, const ApiFault& fault,
                                    const std::string& target, std::size_t log_index) {
  {
    std::lock_guard lock(mutex_);
    if (log_index < requests_.size()) requests_[log_index].status = 302;
  }
  response.status = 302;
  // A loop points back to the same target, query included, and takes precedence over redirect_to.
  // handle() calls this only when one of the two is set, so value() has something to return.
  response.set_header("Location", fault.redirect_loop ? target : fault.redirect_to.value());
}

// With mutex_ held.
FakeAbaninjaApi::Answer FakeAbaninjaApi::refuse(int status, std::string why) {
  // Every refusal leaves a trace for violations(), even if the client swallows the error. A plain
  // 404 is built without this method, because asking for something that does not exist breaks no
  // protocol rule.
  violations_.push_back(why);
  return {status, json{{"error", why}}.dump()};
}

// With mutex_ held.
FakeAbaninjaApi::Answer FakeAbaninjaApi::route(Exchange& exchange) {
  const RecordedRequest& seen = exchange.seen;
  if (const std::string trait = browser_trait(exchange.request); !trait.empty()) {
    return refuse(400, seen.path + " carries " + trait + " of the sign-in client");
  }
  // Must come before the bearer check: file links are fetched without a token, and sending one
  // along is itself a violation.
  if (!exchange.segments.empty() && exchange.segments.front() == "files") {
    if (seen.authorization) return refuse(400, "a file request carries an Authorization header");
    if (seen.method != "GET") return refuse(405, "files are fetched with GET");
    return serve_file(exchange);
  }
  const std::string bearer = "Bearer ";
  // The short-circuit order matters: the prefix is known to be there before the token behind it is
  // cut out, and the validator is not called for a request without one.
  if (!seen.authorization || !seen.authorization->starts_with(bearer) ||
      !token_validator_(seen.authorization->substr(bearer.size()))) {
    return refuse(401, "missing or unknown bearer token on " + seen.path);
  }
  // Required on GET too. Only the start is compared, so a charset parameter after the type is
  // accepted.
  if (!seen.content_type || !seen.content_type->starts_with("application/json")) {
    return refuse(400, "no JSON content type on " + seen.path);
  }
  if (seen.method == "GET" && !seen.body.empty()) return refuse(400, "a GET with a body");
  return route_api(exchange);
}

// With mutex_ held.
FakeAbaninjaApi::Answer FakeAbaninjaApi::route_api(Exchange& exchange) {
  const auto& s = exchange.segments;
  const auto& seen = exchange.seen;
  const auto no_query = [&] { return seen.query.empty(); };
  // A tenant counts as known when it is listed as an account or as a company under some account,
  // so the routes below work for companies as well.
  const auto known_tenant = [&](const std::string& uuid) {
    const auto listed = [&](const std::vector<json>& tenants) {
      return std::any_of(tenants.begin(), tenants.end(),
                         [&](const json& tenant) { return same_id(tenant, "uuid", uuid); });
    };
    if (listed(accounts_)) return true;
    return std::any_of(companies_.begin(), companies_.end(),
                       [&](const auto& entry) { return listed(entry.second); });
  };
  const Answer not_found{404, json{{"error", "not found"}}.dump()};

  if (exchange.is("GET", {"webapi", "accounts"})) {
    if (!no_query()) return refuse(400, "the account list takes no query");
    json answer = envelope(accounts_);
    answer["meta"] = {{"max_page", 1}, {"total_entries", accounts_.size()}};
    return {200, answer.dump()};
  }
  if (exchange.is("GET", {"webapi", "accounts", "*", "companies"})) {
    if (!no_query()) return refuse(400, "the company list takes no query");
    const auto it = companies_.find(s[2]);
    // An account with scripted companies is answered even if it was not itself added; one that is
    // known but has none gets an empty list, and anything else a 404. That is why this route
    // stands before the general tenant check.
    if (it == companies_.end() && !known_tenant(s[2])) return not_found;
    return Answer::data(it == companies_.end() ? json::array() : json(it->second));
  }
  // From here on the tenant in the path is known, whether it follows "webapi/accounts" or plain
  // "accounts", so the routes below do not test it again.
  if (s.size() >= 3 && s[0] == "webapi" && s[1] == "accounts" && !known_tenant(s[2])) {
    return not_found;
  }
  if (s.size() >= 2 && s[0] == "accounts" && !known_tenant(s[1])) return not_found;

  if (exchange.is("GET", {"webapi", "accounts", "*", "definitions", "modules"})) {
    const auto it = modules_.find(s[2]);
    return Answer::data(it == modules_.end() ? json{"Starter", "Accounting"} : json(it->second));
  }
  if (exchange.is("GET", {"webapi", "accounts", "*", "pagination", "reports", "*"})) {
    const QueryCheck check = check_query(seen.query, report_query);
    if (!check.problem.empty()) return refuse(400, check.problem);
    const std::string& from = check.values.at("date_range_from");
    const std::string& to = check.values.at("date_range_to");
    std::vector<json> records;
    // A kind nobody scripted gives an empty listing, not a 404: operator[] adds an empty entry for
    // it. That changes the map, so it relies on the mutex even though the route only reads.
    for (const json& record : reports_[{s[2], s[5]}]) {
      if (within(record, "invoice_date", from, to)) records.push_back(record);
    }
    return paged(records, check.values);
  }
  if (exchange.is(
          "GET", {"webapi", "accounts", "*", "pagination", "suppliers", "supplier-credit-notes"})) {
    const QueryCheck check = check_query(seen.query, supplier_credit_note_query);
    if (!check.problem.empty()) return refuse(400, check.problem);
    const std::string& from = check.values.at("extend_search%5Braw_invoice_date_DATE_FROM%5D");
    const std::string& to = check.values.at("extend_search%5Braw_invoice_date_DATE_TO%5D");
    std::vector<json> records;
    for (const json& record : supplier_credit_notes_[s[2]]) {
      if (within(record, "invoice_date", from, to)) records.push_back(record);
    }
    return paged(records, check.values);
  }
  if (exchange.is("GET", {"webapi", "accounts", "*", "accounting_years"})) {
    if (!no_query()) return refuse(400, "the accounting years take no query");
    return Answer::data(json(accounting_years_[s[2]]));
  }
  if (exchange.is("GET", {"webapi", "accounts", "*", "pagination", "accounting", "journal", "*"})) {
    const QueryCheck check = check_query(seen.query, journal_query);
    if (!check.problem.empty()) return refuse(400, check.problem);
    const std::string& from = check.values.at("extend_search%5Bvaluta_date_DATE_FROM%5D");
    const std::string& to = check.values.at("extend_search%5Bvaluta_date_DATE_TO%5D");
    std::vector<json> entries;
    for (const auto& [key, year_entries] : journal_) {
      // The stored year is turned into text rather than the path segment into a number, so a
      // segment that is no number matches nothing and cannot make a conversion throw.
      if (key.first != s[2] || std::to_string(key.second) != s[6]) continue;
      for (const json& entry : year_entries) {
        if (within(entry, "valuta_date", from, to)) entries.push_back(entry);
      }
    }
    return paged(entries, check.values);
  }
  if (exchange.is("GET", {"webapi", "accounts", "*", "receipts", "*"}))
    return receipt_link(exchange);
  if (exchange.is("PATCH", {"accounts", "*", "documents", "v2", "invoices", "*", "actions",
                            "downloadPdf"})) {
    return invoice_link(exchange);
  }
  if (exchange.is("PATCH", {"webapi", "accounts", "*", "invoices", "*"})) {
    return credit_note_link(exchange);
  }
  if (exchange.is("GET", {"accounts", "*", "documents", "v2", "supplier-credit-notes", "*"})) {
    return supplier_credit_note_link(exchange);
  }
  if (exchange.is("GET",
                  {"webapi", "accounts", "*", "pagination", "accounting", "document", "*"})) {
    return journal_link(exchange);
  }
  return not_found;
}

// With mutex_ held.
FakeAbaninjaApi::Answer FakeAbaninjaApi::paged(const std::vector<json>& records,
                                               const std::map<std::string, std::string>& query) {
  const std::uint64_t page = std::stoull(query.at("page"));
  // Rounded up: 5 records with a page size of 2 give (5 + 1) / 2 = 3 pages, and page 3 holds just
  // index 4. No records give 0 pages, so page 1 comes back with empty data. The size used is the
  // scripted one, not the per_page of the query.
  const std::uint64_t pages = (records.size() + page_size_ - 1) / page_size_;
  json data = json::array();
  if (page <= pages) {
    const std::size_t first = static_cast<std::size_t>(page - 1) * page_size_;
    const std::size_t last = std::min(first + page_size_, records.size());
    for (std::size_t i = first; i < last; ++i) data.push_back(records[i]);
  }
  json answer = envelope(std::move(data));
  // Scripted meta wins over omit_meta and is sent as given, so a test can announce page counts
  // that do not agree with the data.
  if (paging_.meta) {
    answer["meta"] = *paging_.meta;
  } else if (!paging_.omit_meta) {
    answer["meta"] = {{"max_page", pages}, {"total_entries", records.size()}};
  }
  return {200, answer.dump()};
}

// Tenant and id are escaped so that an id such as "a/b" stays one path segment, "a%2Fb". Reads
// endpoints_, so the link routes call it with mutex_ held, and links are only usable once start()
// has filled the base address.
std::string FakeAbaninjaApi::file_link(std::string_view kind, std::string_view tenant,
                                       std::string_view id) const {
  // Signed like the real service's storage links: the query must be kept.
  return endpoints_.files_base + "/files/" + std::string(kind) + "/" + percent_encode(tenant) +
         "/" + percent_encode(id) + ".pdf?expires=3600&signature=fake";
}

// With mutex_ held.
FakeAbaninjaApi::Answer FakeAbaninjaApi::serve_file(const Exchange& exchange) {
  const std::string& path = exchange.seen.path;
  // A scripted file comes first and may have any name. Without one, every path ending in ".pdf"
  // gets a made-up document, whether or not a record belongs to it, so tests need to script only
  // the files whose bytes matter.
  if (const auto it = files_.find(path); it != files_.end())
    return {200, it->second, "application/pdf"};
  if (!path.ends_with(".pdf")) return {404, json{{"error", "not found"}}.dump()};
  return {200, pdf_bytes(path, made_up_file_size_), "application/pdf"};
}

// With mutex_ held.
FakeAbaninjaApi::Answer FakeAbaninjaApi::receipt_link(const Exchange& exchange) {
  const std::string& tenant = exchange.segments[2];
  const std::string& id = exchange.segments[4];
  for (const json& record : reports_[{tenant, "receipts"}]) {
    // Receipts are looked up by invoice_id, whereas invoices go by invoice_uuid; mixing the two up
    // in a client ends in a 404.
    if (same_id(record, "invoice_id", id)) {
      return Answer::data({{"id", id}, {"pdf_url", file_link("receipts", tenant, id)}});
    }
  }
  return {404, json{{"error", "no such receipt"}}.dump()};
}

// With mutex_ held.
FakeAbaninjaApi::Answer FakeAbaninjaApi::invoice_link(const Exchange& exchange) {
  if (!exchange.seen.body.empty()) return refuse(400, "the invoice PDF request takes no body");
  const std::string& tenant = exchange.segments[1];
  const std::string& id = exchange.segments[5];
  for (const json& record : reports_[{tenant, "invoices"}]) {
    if (same_id(record, "invoice_uuid", id)) {
      return Answer::data({{"downloadUrl", file_link("invoices", tenant, id)}});
    }
  }
  return {404, json{{"error", "no such invoice"}}.dump()};
}

// With mutex_ held.
FakeAbaninjaApi::Answer FakeAbaninjaApi::credit_note_link(const Exchange& exchange) {
  const std::string_view body = exchange.seen.body;
  constexpr std::string_view head = R"({"action":"downloadPdf","invoice_date":")";
  constexpr std::string_view tail = R"("})";
  // Compared byte by byte, so extra spaces or another key order are refused. The length test comes
  // first and guarantees that the 10 characters between head and tail exist. The date has to be
  // well formed but is not compared with the record's own.
  const bool compact = body.size() == head.size() + 10 + tail.size() && body.starts_with(head) &&
                       body.ends_with(tail) && is_iso_date(body.substr(head.size(), 10));
  if (!compact) {
    return refuse(400, "the credit-note PDF request needs its compact action body");
  }
  const std::string& tenant = exchange.segments[2];
  const std::string& id = exchange.segments[4];
  for (const json& record : reports_[{tenant, "credit_notes"}]) {
    if (same_id(record, "invoice_id", id)) {
      return Answer::data({{"downloadUrl", file_link("credit_notes", tenant, id)}});
    }
  }
  return {404, json{{"error", "no such credit note"}}.dump()};
}

// With mutex_ held.
FakeAbaninjaApi::Answer FakeAbaninjaApi::supplier_credit_note_link(const Exchange& exchange) {
  const std::string& tenant = exchange.segments[1];
  const std::string& id = exchange.segments[5];
  for (const json& record : supplier_credit_notes_[tenant]) {
    if (!same_id(record, "uuid", id)) continue;
    json documents = json::array();
    // A missing script and an empty one differ: the first gives one made-up link, the second an
    // empty document list.
    const auto scripted = supplier_credit_note_documents_.find(id);
    if (scripted == supplier_credit_note_documents_.end()) {
      documents.push_back({{"documentUrl", file_link("supplier-credit-notes", tenant, id)}});
    } else {
      for (const std::string& url : scripted->second) documents.push_back({{"documentUrl", url}});
    }
    return Answer::data({{"uuid", id}, {"documents", std::move(documents)}});
  }
  return {404, json{{"error", "no such supplier credit note"}}.dump()};
}

// With mutex_ held.
FakeAbaninjaApi::Answer FakeAbaninjaApi::journal_link(const Exchange& exchange) {
  const std::string& tenant = exchange.segments[2];
  const std::string& id = exchange.segments[6];
  // The request names no accounting year, so all years of the tenant are searched and the first
  // entry with this document id decides.
  for (const auto& [key, entries] : journal_) {
    if (key.first != tenant) continue;
    for (const json& entry : entries) {
      // An entry with document_id 0 can be listed, but asking for its document ends in the 404
      // below.
      if (same_id(entry, "document_id", id) && id != "0") {
        return Answer::data({{"url", file_link("journal", tenant, id)}});
      }
    }
  }
  return {404, json{{"error", "no such journal document"}}.dump()};
}

}  // namespace quillbay::fakes
