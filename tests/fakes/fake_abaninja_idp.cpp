/*
 * Plays an OpenID Connect login provider for tests: authorization page, password form, optional
 * one-time code, then token grants with PKCE. Each HTTP route sorts a request into an IdpStep and
 * passes it to handle, which logs it, applies the delay or hang scripted for that step, runs the
 * step's handler and then bends the finished answer. A session found by cookie carries the browser
 * part; its authorization code carries the PKCE challenge over to the token endpoint. The step
 * handlers take no lock of their own, since handle holds mutex_ while they run. Strict checks on
 * key order, encoding and headers end up in a problems list that a test can read.
 */
#include "fakes/fake_abaninja_idp.h"

#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <nlohmann/json.hpp>
#include <random>

namespace quillbay::fakes {
namespace {

constexpr const char* auth_path = "/realms/common/protocol/openid-connect/auth";
constexpr const char* authenticate_path = "/realms/common/login-actions/authenticate";
constexpr const char* token_path = "/realms/common/protocol/openid-connect/token";
constexpr const char* session_cookie = "AUTH_SESSION_ID";
// These two names travel in the form's action URL and come back with the post, where route uses
// them to tell a password post from a one-time-code post.
constexpr const char* password_execution = "auth-username-password-form";
constexpr const char* otp_execution = "auth-otp-form";

// The order counts as well as the names: auth_page compares this list with the received keys as
// whole vectors, so a swapped, repeated or additional key is refused.
const std::vector<std::string> auth_query_keys = {
    "client_id", "redirect_uri", "state",          "response_mode",        "response_type",
    "scope",     "nonce",        "code_challenge", "code_challenge_method"};

// Gives two characters per byte, so 16 bytes make 32. The engine is shared by all callers in the
// process, hence a mutex of its own: the lock of one provider object would not protect it from
// another's thread.
std::string random_hex(std::size_t bytes) {
  static std::mutex mutex;
  static std::mt19937_64 engine{std::random_device{}()};
  static constexpr char hex[] = "0123456789abcdef";
  std::lock_guard lock(mutex);
  std::string out;
  for (std::size_t i = 0; i < bytes; ++i) {
    const auto byte = static_cast<unsigned>(engine() & 0xFF);
    out += hex[byte >> 4];
    out += hex[byte & 0x0F];
  }
  return out;
}

// Takes 32 hex digits and overwrites two of them: the digits at index 12 and 16 are skipped and
// replaced by the fixed "4" (version) and "a" (variant), which gives the 8-4-4-4-12 form of a
// random UUID.
std::string random_uuid() {
  const std::string hex = random_hex(16);
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-4" + hex.substr(13, 3) + "-a" +
         hex.substr(17, 3) + "-" + hex.substr(20, 12);
}

// Returns -1 for a character that is no hex digit; form_unescape relies on that to leave a broken
// escape as it stands.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The provider's own reading of a form text: "+" is a space, %XX a byte.
std::string form_unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
               hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Keeps the order and the repeats of the pairs, which the key checks depend on. Splitting comes
// before unescaping, so an encoded "&" or "=" stays inside its value. "a&&b=1=2" gives ("a", "")
// and ("b", "1=2"): empty pieces are dropped and the first "=" separates.
Pairs decode_pairs(std::string_view text) {
  Pairs pairs;
  while (!text.empty()) {
    const std::size_t amp = text.find('&');
    const std::string_view piece = text.substr(0, amp);
    if (!piece.empty()) {
      const std::size_t eq = piece.find('=');
      pairs.emplace_back(form_unescape(piece.substr(0, eq)),
                         eq == std::string_view::npos ? "" : form_unescape(piece.substr(eq + 1)));
    }
    if (amp == std::string_view::npos) break;
    text.remove_prefix(amp + 1);
  }
  return pairs;
}

std::vector<std::string> keys_of(const Pairs& pairs) {
  std::vector<std::string> keys;
  for (const auto& pair : pairs) keys.push_back(pair.first);
  return keys;
}

// The first pair with the key wins. A missing key gives nullopt, which differs from a key with an
// empty value.
std::optional<std::string> value_of(const Pairs& pairs, const std::string& key) {
  for (const auto& [k, v] : pairs) {
    if (k == key) return v;
  }
  return std::nullopt;
}

std::string join(const std::vector<std::string>& keys) {
  std::string out;
  for (const auto& key : keys) out += (out.empty() ? "" : ",") + key;
  return out;
}

// Pieces without "=" are skipped, and emplace keeps the first value when a name occurs twice.
// Values are taken as sent, without unescaping.
std::map<std::string, std::string> parse_cookies(const std::string& header) {
  std::map<std::string, std::string> cookies;
  std::string_view rest = header;
  while (!rest.empty()) {
    const std::size_t semi = rest.find(';');
    std::string_view piece = rest.substr(0, semi);
    while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
    const std::size_t eq = piece.find('=');
    if (eq != std::string_view::npos) {
      cookies.emplace(std::string(piece.substr(0, eq)), std::string(piece.substr(eq + 1)));
    }
    if (semi == std::string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }
  return cookies;
}

// Computes the PKCE S256 challenge: SHA-256, then base64url without padding. The result is 43
// characters long for any verifier.
std::string s256(const std::string& verifier) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const unsigned char byte : digest) {
    // At most 5 bits are left over before a byte is added, so at most 13 bits of the buffer matter
    // and older ones may shift out at the top.
    buffer = buffer << 8 | byte;
    bits += 8;
    while (bits >= 6) {
      out += alphabet[(buffer >> (bits - 6)) & 0x3F];
      bits -= 6;
    }
  }
  // 256 bits give 42 whole characters (252 bits) and leave 4 bits; these are shifted up by 2 to
  // fill the 43rd character with zero bits.
  if (bits > 0) out += alphabet[(buffer << (6 - bits)) & 0x3F];
  return out;
}

// The length limits and the character set are those PKCE sets for a code verifier. The cast to
// unsigned char is needed because std::isalnum is undefined for negative values.
bool valid_verifier(const std::string& verifier) {
  if (verifier.size() < 43 || verifier.size() > 128) return false;
  return std::all_of(verifier.begin(), verifier.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' ||
           c == '~';
  });
}

// The pages are written in UTF-8; served as ISO-8859-1 when asked.
std::string to_latin1(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte == 0xC3 && i + 1 < utf8.size()) {
      out += static_cast<char>(0xC0 | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      out += utf8[i];
    }
  }
  return out;
}

// Title and content go in unescaped, so callers must pass finished HTML. The locale form that
// follows the content gives the page a second form; a client has to pick the login form by more
// than its mere presence.
std::string page(const std::string& title, const std::string& content) {
  return "<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\"><title>" + title +
         "</title></head>\n<body><div id=\"kc-content\">" + content +
         "</div>\n<form id=\"kc-locale\" method=\"get\" action=\"/realms/common/locale\">"
         "<select name=\"kc_locale\"><option>de</option><option>fr</option></select></form>"
         "\n</body></html>\n";
}

// The action must already be written for an HTML attribute, as action_url does. The onsubmit
// handler disables the login button, and a browser leaves disabled controls out of a post; that is
// why credentials expects no "login" field.
std::string login_form(const std::string& action, const std::string& message) {
  return page("Anmelden bei AbaNinja",
              (message.empty() ? "" : "<span class=\"kc-feedback-text\">" + message + "</span>") +
                  "<form id=\"kc-form-login\" onsubmit=\"login.disabled = true; return true;\" "
                  "action=\"" +
                  action +
                  "\" method=\"post\">"
                  "<label for=\"username\">E-Mail</label>"
                  "<input tabindex=\"1\" id=\"username\" name=\"username\" type=\"text\" autofocus>"
                  "<label for=\"password\">Passwort</label>"
                  "<input tabindex=\"2\" id=\"password\" name=\"password\" type=\"password\">"
                  "<input tabindex=\"4\" name=\"login\" id=\"kc-login\" type=\"submit\" "
                  "value=\"Anmelden\"></form>");
}

// Unlike the password form, this one does not disable its button, so a browser sends
// login=Anmelden along and one_time_code demands it.
std::string otp_form(const std::string& action, const std::string& message) {
  return page("Zwei-Faktor-Authentifizierung",
              (message.empty() ? "" : "<span class=\"kc-feedback-text\">" + message + "</span>") +
                  "<p>Geben Sie den Code aus Ihrer Authentifizierungs-App ein. Schön, dass "
                  "Sie da sind.</p>"
                  "<form id=\"kc-otp-login-form\" action=\"" +
                  action +
                  "\" method=\"post\">"
                  "<label for=\"otp\">Einmalcode</label>"
                  "<input id=\"otp\" name=\"otp\" autocomplete=\"off\" type=\"text\" autofocus>"
                  "<input name=\"login\" id=\"kc-login\" type=\"submit\" value=\"Anmelden\">"
                  "</form>");
}

// Reads the grant type from a JSON or a form body before the request is handled, because faults
// are scripted per step. Unparsable JSON, a grant_type that is no string and an unknown grant all
// become Other, which handle answers with 404.
IdpStep token_step_of(const httplib::Request& req) {
  const std::string type = req.get_header_value("Content-Type");
  std::optional<std::string> grant;
  if (type.rfind("application/json", 0) == 0) {
    try {
      const auto object = nlohmann::json::parse(req.body);
      if (object.is_object() && object.contains("grant_type") && object["grant_type"].is_string()) {
        grant = object["grant_type"].get<std::string>();
      }
    } catch (const nlohmann::json::exception&) {
    }
  } else {
    grant = value_of(decode_pairs(req.body), "grant_type");
  }
  if (grant == "authorization_code") return IdpStep::CodeGrant;
  if (grant == "refresh_token") return IdpStep::RefreshGrant;
  return IdpStep::Other;
}

}  // namespace

// One browser login, owned by sessions_ under the value of its session cookie. The stage moves
// from Credentials to Done, by way of Otp if the account has a one-time code, and never back.
struct FakeAbaninjaIdp::Session {
  enum class Stage { Credentials, Otp, Done };
  std::string state;
  std::string nonce;
  std::string code_challenge;
  std::string redirect_uri;
  // Code of the form sent last. action_url replaces it for each new form, so posts from earlier
  // pages of the session are refused.
  std::string session_code;
  std::string tab_id;
  Stage stage = Stage::Credentials;
  // Empty until the password was accepted. one_time_code reads it unchecked, which the Otp stage
  // permits because credentials fills it before setting that stage.
  std::optional<IdpAccount> account;
};

// What the token endpoint must check again: the challenge and the redirect URI of the login that
// led to this code. A used code stays in the map and is marked, not erased.
struct FakeAbaninjaIdp::AuthCode {
  std::string code_challenge;
  std::string redirect_uri;
  bool used = false;
};

// Builds the scope as one string, "openid email" followed by a URL below api_base for each name.
// auth_page compares it as a whole, so the order of the names is part of the contract.
IdpClientRegistration abaninja_registration(const std::string& web_base,
                                            const std::string& api_base) {
  IdpClientRegistration registration;
  registration.redirect_uri = web_base + "/oauthcb";
  registration.scope = "openid email";
  for (const char* name : {"webui", "customers", "products", "suppliers", "time-tracking",
                           "settings", "accounting", "finances", "warehouse"}) {
    registration.scope += " " + api_base + "/auth/" + name;
  }
  return registration;
}

// A missing header and an empty one both give an empty string, so callers cannot tell them apart.
std::string IdpRequest::header(const std::string& name) const {
  const auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

// The list keeps the order and the history of issued tokens, the set says which are still
// accepted.
void IdpTokenRegistry::issue(const std::string& access_token) {
  std::lock_guard lock(mutex_);
  issued_.push_back(access_token);
  valid_.insert(access_token);
}

bool IdpTokenRegistry::valid(const std::string& access_token) const {
  std::lock_guard lock(mutex_);
  return valid_.count(access_token) > 0;
}

// Empties the valid set alone; issued() still reports the tokens afterwards.
void IdpTokenRegistry::revoke_all() {
  std::lock_guard lock(mutex_);
  valid_.clear();
}

std::vector<std::string> IdpTokenRegistry::issued() const {
  std::lock_guard lock(mutex_);
  return issued_;
}

FakeAbaninjaIdp::FakeAbaninjaIdp(IdpClientRegistration registration)
    : registration_(std::move(registration)) {
  // Idle kept-alive connections are given up after one second, so they do not tie up a server
  // thread for long.
  served_.server().set_keep_alive_timeout(1);
  route();
}

FakeAbaninjaIdp::~FakeAbaninjaIdp() { stop(); }

int FakeAbaninjaIdp::start(int port) {
  port_ = served_.start("127.0.0.1", port);
  return port_;
}

// Meaningful once start has stored the port. The form actions are built from it, so it must be an
// address the client can reach.
std::string FakeAbaninjaIdp::base_url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

// The flag is set under the lock and announced before the server stops, so that requests held by a
// delay or a hang wake up and leave with 503. With the order reversed, stopping could wait on a
// handler that nobody releases. start does not clear the flag.
void FakeAbaninjaIdp::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  served_.stop();
}

void FakeAbaninjaIdp::add_account(IdpAccount account) {
  std::lock_guard lock(mutex_);
  accounts_.push_back(std::move(account));
}

void FakeAbaninjaIdp::serve_latin1_pages(bool on) {
  std::lock_guard lock(mutex_);
  latin1_ = on;
}

void FakeAbaninjaIdp::set_token_lifetime(std::uint64_t seconds) {
  std::lock_guard lock(mutex_);
  token_lifetime_ = seconds;
}

// Replaces an earlier fault of the same step. A fault has no use count here: it hits each request
// of the step until it is replaced or cleared.
void FakeAbaninjaIdp::set_fault(IdpStep step, IdpFault fault) {
  std::lock_guard lock(mutex_);
  faults_[step] = std::move(fault);
}

void FakeAbaninjaIdp::clear_faults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

// Counts up instead of setting a flag, so requests hanging now go on while later ones hang again:
// a request that noted generation 3 is freed by the step to 4, and one arriving afterwards notes 4
// and waits for 5.
void FakeAbaninjaIdp::release_hung() {
  {
    std::lock_guard lock(mutex_);
    ++release_generation_;
  }
  changed_.notify_all();
}

std::vector<IdpRequest> FakeAbaninjaIdp::requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::vector<IdpRequest> FakeAbaninjaIdp::requests(IdpStep step) const {
  std::lock_guard lock(mutex_);
  std::vector<IdpRequest> matching;
  std::copy_if(log_.begin(), log_.end(), std::back_inserter(matching),
               [&](const IdpRequest& request) { return request.step == step; });
  return matching;
}

// Takes no lock itself, because requests(step) locks mutex_ and a second lock by the same thread
// would deadlock.
std::size_t FakeAbaninjaIdp::count(IdpStep step) const { return requests(step).size(); }

// Waits until enough requests of the step have been logged, not answered, so it also returns true
// for a request that is still hanging. False means the limit ran out first.
bool FakeAbaninjaIdp::wait_for(IdpStep step, std::size_t count,
                               std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] {
    return static_cast<std::size_t>(std::count_if(
               log_.begin(), log_.end(), [&](const auto& r) { return r.step == step; })) >= count;
  });
}

std::vector<std::string> FakeAbaninjaIdp::problems() const {
  std::lock_guard lock(mutex_);
  return problems_;
}

// Makes a valid code without any login, for tests that begin at the token endpoint. The challenge
// must be the S256 value of the verifier sent later, and the redirect URI must be the registered
// one.
std::string FakeAbaninjaIdp::grant_code(const std::string& code_challenge) {
  std::lock_guard lock(mutex_);
  const std::string code = random_hex(16) + "." + random_uuid();
  codes_[code] = std::make_unique<AuthCode>(AuthCode{code_challenge, registration_.redirect_uri});
  return code;
}

// Later refresh grants fail with invalid_grant. Access tokens are kept in tokens_ and stay valid.
void FakeAbaninjaIdp::revoke_refresh_tokens() {
  std::lock_guard lock(mutex_);
  refresh_tokens_.clear();
}

// The function captures tokens_ and not this, so a call takes the registry's lock but never
// mutex_. Its type fits FakeAbaninjaApi::set_token_validator, which lets the fake API accept the
// tokens issued here.
std::function<bool(const std::string&)> FakeAbaninjaIdp::token_validator() const {
  return
      [tokens = tokens_](const std::string& access_token) { return tokens->valid(access_token); };
}

void FakeAbaninjaIdp::route() {
  httplib::Server& server = served_.server();
  server.Get(auth_path,
             [this](const auto& req, auto& res) { handle(IdpStep::AuthPage, req, res); });
  server.Post(authenticate_path, [this](const httplib::Request& req, httplib::Response& res) {
    // Looks at the execution parameter of the action URL. If it is missing, for instance because a
    // client left "&amp;" undecoded, the post counts as Credentials and fails there as out of
    // turn.
    const bool otp = req.get_param_value("execution") == otp_execution;
    handle(otp ? IdpStep::Otp : IdpStep::Credentials, req, res);
  });
  server.Post(token_path, [this](const httplib::Request& req, httplib::Response& res) {
    handle(token_step_of(req), req, res);
  });
  // The catch-all routes must be registered last: httplib tries handlers in order of registration,
  // and ".*" would swallow the specific paths.
  server.Get(".*", [this](const auto& req, auto& res) { handle(IdpStep::Other, req, res); });
  server.Post(".*", [this](const auto& req, auto& res) { handle(IdpStep::Other, req, res); });
}

void FakeAbaninjaIdp::handle(IdpStep step, const httplib::Request& req, httplib::Response& res) {
  IdpRequest request;
  request.step = step;
  request.method = req.method;
  request.path = req.path;
  request.target = req.target;
  // Decoded from the raw target and not taken from httplib's parameters, whose container sorts by
  // key and would lose the order that auth_page checks.
  if (const std::size_t mark = req.target.find('?'); mark != std::string::npos) {
    request.query = decode_pairs(std::string_view(req.target).substr(mark + 1));
  }
  if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
    request.form = decode_pairs(req.body);
  }
  request.body = req.body;
  request.headers = req.headers;
  request.cookies = parse_cookies(req.get_header_value("Cookie"));

  // Held until the answer is complete, which makes the steps run one at a time. The two waits
  // below give it up meanwhile, so other requests and the test's own calls get through.
  std::unique_lock lock(mutex_);
  // Logged before any fault, so that wait_for can see a request that is about to hang.
  log_.push_back(request);
  changed_.notify_all();
  // A copy, because set_fault or clear_faults may change the map while this request waits.
  const IdpFault fault = faults_.count(step) ? faults_.at(step) : IdpFault{};
  // A delay is cut short by stop, not by release_hung. If delay and hang are both set, the
  // generation is noted after the delay, so a release during the delay does not count.
  if (fault.delay.count() > 0) changed_.wait_for(lock, fault.delay, [&] { return stopping_; });
  if (fault.hang) {
    const std::uint64_t generation = release_generation_;
    changed_.wait(lock, [&] { return stopping_ || release_generation_ != generation; });
  }
  if (stopping_) {
    res.status = 503;
    return;
  }

  // The step runs in full even if a fault replaces its answer below. With status 500 on CodeGrant
  // the code is used up and tokens are issued all the same, so a client that repeats the request
  // gets invalid_grant.
  switch (step) {
    case IdpStep::AuthPage:
      auth_page(request, res);
      break;
    case IdpStep::Credentials:
      credentials(request, res, fault);
      break;
    case IdpStep::Otp:
      one_time_code(request, res, fault);
      break;
    case IdpStep::CodeGrant:
    case IdpStep::RefreshGrant:
      token(request, res, fault);
      break;
    case IdpStep::Other:
      res.status = 404;
      res.set_content("Not Found", "text/plain");
      break;
  }

  if (fault.status) {
    res.status = *fault.status;
    if (!fault.body) res.set_content("<html><body>Fehler</body></html>", "text/html");
  }
  if (fault.body) {
    const std::string type = res.get_header_value("Content-Type");
    // The type comes from the fault, else from the step's own answer, else it is text/html.
    res.set_content(*fault.body, fault.content_type.value_or(type.empty() ? "text/html" : type));
  } else if (fault.content_type) {
    res.set_header("Content-Type", *fault.content_type);
  }
  if (fault.cut_body) {
    const std::string full = res.body;
    const std::string type = res.get_header_value("Content-Type");
    res.body.clear();
    // Announces more bytes than will come: a body of 100 bytes is announced as 202 and 51 are
    // sent. The additions keep both numbers above zero for an empty body, such as that of a
    // redirect. The text is captured by value because httplib calls the provider after handle has
    // returned.
    res.set_content_provider(full.size() * 2 + 2, type,
                             [full](std::size_t, std::size_t, httplib::DataSink& sink) {
                               sink.write(full.data(), full.size() / 2 + 1);
                               return false;  // the connection breaks off here
                             });
  }
}

// Records the problem and answers 400 with an error page. Callers must return at once, as the
// answer is finished. Problems pushed without refuse are noted while the login goes on.
void FakeAbaninjaIdp::refuse(httplib::Response& res, const std::string& problem) {
  problems_.push_back(problem);
  res.status = 400;
  res.set_content(page("Fehler", "<p>Ungültige Anfrage.</p>"), "text/html;charset=utf-8");
}

// The meta tag in the page says utf-8 in both cases, so with Latin-1 on, a client reads the
// umlauts correctly only if it lets the Content-Type header win.
void FakeAbaninjaIdp::send_page(httplib::Response& res, const std::string& html) {
  res.status = 200;
  if (latin1_) {
    res.set_content(to_latin1(html), "text/html; charset=ISO-8859-1");
  } else {
    res.set_content(html, "text/html;charset=utf-8");
  }
}

// Has a side effect: it renews the session code and thereby makes the previous form stale, so it
// must be called exactly once per page sent. tab_id has to be set beforehand.
std::string FakeAbaninjaIdp::action_url(Session& session, const std::string& execution) {
  session.session_code = random_hex(12);
  // As in a page: the ampersands are written as character references.
  return base_url() + authenticate_path + "?session_code=" + session.session_code +
         "&amp;execution=" + execution + "&amp;client_id=" + registration_.client_id +
         "&amp;tab_id=" + session.tab_id;
}

void FakeAbaninjaIdp::auth_page(const IdpRequest& request, httplib::Response& res) {
  const auto keys = keys_of(request.query);
  if (keys != auth_query_keys) return refuse(res, "auth: query keys " + join(keys));
  const auto value = [&](const char* key) { return value_of(request.query, key).value_or(""); };
  if (value("client_id") != registration_.client_id) return refuse(res, "auth: client_id");
  if (value("redirect_uri") != registration_.redirect_uri) return refuse(res, "auth: redirect_uri");
  if (value("scope") != registration_.scope) return refuse(res, "auth: scope");
  // Needs the raw target, since "+" and "%20" are both spaces once decoded.
  if (request.target.find("%20") != std::string::npos) return refuse(res, "auth: space not as +");
  if (value("response_mode") != "fragment") return refuse(res, "auth: response_mode");
  if (value("response_type") != "code") return refuse(res, "auth: response_type");
  if (value("code_challenge_method") != "S256") return refuse(res, "auth: challenge method");
  // 43 is the length of a SHA-256 digest in unpadded base64url.
  if (value("code_challenge").size() != 43) return refuse(res, "auth: code_challenge");
  if (value("state").empty() || value("nonce").empty()) return refuse(res, "auth: state or nonce");
  // A wrong Origin or User-Agent is noted but does not stop the login, so a test can see further
  // problems in the same run.
  if (request.header("Origin") != "null") problems_.push_back("auth: Origin");
  if (request.header("User-Agent").rfind("Mozilla/5.0 ", 0) != 0) {
    problems_.push_back("auth: User-Agent");
  }

  auto session = std::make_unique<Session>();
  session->state = value("state");
  session->nonce = value("nonce");
  session->code_challenge = value("code_challenge");
  session->redirect_uri = value("redirect_uri");
  session->tab_id = random_hex(6);
  const std::string id = random_uuid();
  // Must come before the session is moved into the map, as it writes the session code into it.
  const std::string action = action_url(*session, password_execution);
  sessions_[id] = std::move(session);
  // httplib's set_header adds instead of replacing, so both cookies go out. session_of reads back
  // just the first of them.
  res.set_header("Set-Cookie", std::string(session_cookie) + "=" + id +
                                   "; Version=1; Path=/realms/common/; HttpOnly");
  res.set_header("Set-Cookie", "KC_RESTART=" + random_hex(16) + "; Path=/realms/common/; HttpOnly");
  send_page(res, login_form(action, ""));
}

// Finds the session by cookie and checks that the post comes from the form sent last. On nullptr
// the refusal is already written and the caller just returns. The pointer belongs to sessions_.
FakeAbaninjaIdp::Session* FakeAbaninjaIdp::session_of(const IdpRequest& request,
                                                      httplib::Response& res) {
  const auto cookie = request.cookies.find(session_cookie);
  const auto found =
      cookie == request.cookies.end() ? sessions_.end() : sessions_.find(cookie->second);
  if (found == sessions_.end()) {
    refuse(res, "form post without the session cookie");
    return nullptr;
  }
  Session& session = *found->second;
  if (value_of(request.query, "session_code") != session.session_code) {
    refuse(res, "form post to a stale or foreign form");
    return nullptr;
  }
  if (request.header("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0) {
    refuse(res, "form post that is not form-urlencoded");
    return nullptr;
  }
  if (request.header("Origin") != "null") problems_.push_back("form post: Origin");
  if (request.header("User-Agent").rfind("Mozilla/5.0 ", 0) != 0) {
    problems_.push_back("form post: User-Agent");
  }
  return &session;
}

void FakeAbaninjaIdp::credentials(const IdpRequest& request, httplib::Response& res,
                                  const IdpFault& fault) {
  Session* session = session_of(request, res);
  if (session == nullptr) return;
  // Stops a form that is posted again after success: the redirect does not renew the session code,
  // so the check in session_of would still let it through.
  if (session->stage != Session::Stage::Credentials) return refuse(res, "credentials out of turn");
  if (keys_of(request.form) != std::vector<std::string>{"username", "password"}) {
    return refuse(res, "credentials: fields " + join(keys_of(request.form)));
  }
  const std::string username = value_of(request.form, "username").value_or("");
  const std::string password = value_of(request.form, "password").value_or("");
  const auto account = std::find_if(accounts_.begin(), accounts_.end(), [&](const IdpAccount& a) {
    return a.username == username && a.password == password;
  });
  // Wrong credentials are no problem entry: the user gets the form again with status 200, a
  // message and a new session code, and the stage stays the same for another try.
  if (account == accounts_.end()) {
    const std::string action = action_url(*session, password_execution);
    return send_page(res, login_form(action, "Ungültiger Benutzername oder Passwort."));
  }
  session->account = *account;
  if (!account->otp) return redirect_to_callback(*session, res, fault);
  session->stage = Session::Stage::Otp;
  send_page(res, otp_form(action_url(*session, otp_execution), ""));
}

void FakeAbaninjaIdp::one_time_code(const IdpRequest& request, httplib::Response& res,
                                    const IdpFault& fault) {
  Session* session = session_of(request, res);
  if (session == nullptr) return;
  if (session->stage != Session::Stage::Otp) return refuse(res, "one-time code out of turn");
  if (keys_of(request.form) != std::vector<std::string>{"otp", "login"} ||
      value_of(request.form, "login") != "Anmelden") {
    return refuse(res, "otp: fields " + join(keys_of(request.form)));
  }
  // A wrong code also leads to a new form in the same stage, with no limit on the tries.
  if (value_of(request.form, "otp") != session->account->otp) {
    return send_page(res, otp_form(action_url(*session, otp_execution), "Ungültiger Einmalcode."));
  }
  redirect_to_callback(*session, res, fault);
}

// Ends the login and creates the code even if a fault keeps it from the client. The values go
// behind "#", as response_mode=fragment asks.
void FakeAbaninjaIdp::redirect_to_callback(Session& session, httplib::Response& res,
                                           const IdpFault& fault) {
  session.stage = Session::Stage::Done;
  const std::string code = random_hex(16) + "." + random_uuid();
  codes_[code] = std::make_unique<AuthCode>(AuthCode{session.code_challenge, session.redirect_uri});
  std::string fragment = "state=" + (fault.wrong_state ? random_uuid() : session.state) +
                         "&session_state=" + random_uuid();
  // With missing_code and duplicate_code both set, the code appears once; with duplicate_code
  // alone, twice.
  if (!fault.missing_code) fragment += "&code=" + code;
  if (fault.duplicate_code) fragment += "&code=" + code;
  res.status = 302;
  if (!fault.no_location) {
    // A scripted location replaces the whole URL, fragment included; no_location wins over it.
    res.set_header("Location", fault.location.value_or(session.redirect_uri + "#" + fragment));
  }
}

void FakeAbaninjaIdp::token(const IdpRequest& request, httplib::Response& res,
                            const IdpFault& fault) {
  if (!request.header("Authorization").empty()) {
    problems_.push_back("token: a public client sends no Authorization");
  }
  if (request.step == IdpStep::CodeGrant) return code_grant(request, res, fault);
  refresh_grant(request, res, fault);
}

namespace {

// The fields of a token request, form-urlencoded or a JSON object, in order.
Pairs token_fields(const IdpRequest& request) {
  if (request.header("Content-Type").rfind("application/json", 0) != 0) return request.form;
  Pairs pairs;
  const auto object = nlohmann::ordered_json::parse(request.body, nullptr, false);
  if (!object.is_object()) return pairs;
  for (const auto& [key, value] : object.items()) {
    pairs.emplace_back(key, value.is_string() ? value.get<std::string>() : value.dump());
  }
  return pairs;
}

// The OAuth error answer a client is expected to handle. It adds no problem entry; code_grant does
// that itself, while an inactive refresh token counts as an ordinary case.
void invalid_grant(httplib::Response& res, const std::string& description) {
  res.status = 400;
  res.set_content(
      nlohmann::json{{"error", "invalid_grant"}, {"error_description", description}}.dump(),
      "application/json");
}

}  // namespace

void FakeAbaninjaIdp::code_grant(const IdpRequest& request, httplib::Response& res,
                                 const IdpFault& fault) {
  const Pairs fields = token_fields(request);
  const std::vector<std::string> expected = {"client_id", "redirect_uri", "code", "code_verifier",
                                             "grant_type"};
  if (keys_of(fields) != expected)
    return refuse(res, "code grant: fields " + join(keys_of(fields)));
  const auto value = [&](const char* key) { return value_of(fields, key).value_or(""); };
  if (value("client_id") != registration_.client_id) return refuse(res, "code grant: client_id");
  const auto found = codes_.find(value("code"));
  if (found == codes_.end() || found->second->used) {
    problems_.push_back("code grant: unknown or used code");
    return invalid_grant(res, "Code not valid");
  }
  AuthCode& code = *found->second;
  // Marked before the checks below, so a wrong redirect URI or verifier uses up the code too.
  // Wrong fields or a wrong client_id are refused earlier and leave it usable.
  code.used = true;
  if (value("redirect_uri") != code.redirect_uri) {
    problems_.push_back("code grant: redirect_uri");
    return invalid_grant(res, "Incorrect redirect_uri");
  }
  if (!valid_verifier(value("code_verifier")) ||
      s256(value("code_verifier")) != code.code_challenge) {
    problems_.push_back("code grant: PKCE verification failed");
    return invalid_grant(res, "PKCE verification failed");
  }
  issue_tokens(res, fault);
}

void FakeAbaninjaIdp::refresh_grant(const IdpRequest& request, httplib::Response& res,
                                    const IdpFault& fault) {
  const Pairs fields = token_fields(request);
  const std::vector<std::string> expected = {"client_id", "grant_type", "refresh_token"};
  if (keys_of(fields) != expected) return refuse(res, "refresh: fields " + join(keys_of(fields)));
  if (value_of(fields, "client_id") != registration_.client_id)
    return refuse(res, "refresh: client_id");
  // The token is not removed on success, so the old refresh token works beside the new one until
  // revoke_refresh_tokens.
  if (refresh_tokens_.count(value_of(fields, "refresh_token").value_or("")) == 0) {
    return invalid_grant(res, "Token is not active");
  }
  issue_tokens(res, fault);
}

void FakeAbaninjaIdp::issue_tokens(httplib::Response& res, const IdpFault& fault) {
  const std::string access = "at-" + random_hex(24);
  const std::string refresh = "rt-" + random_hex(24);
  // Both tokens are registered before the faults spoil the answer, so they are valid even if the
  // client never gets to read them.
  tokens_->issue(access);
  refresh_tokens_.insert(refresh);

  nlohmann::ordered_json answer;
  answer["access_token"] = access;
  if (fault.expires_in_as_text) {
    answer["expires_in"] = std::to_string(token_lifetime_);
  } else {
    answer["expires_in"] = token_lifetime_;
  }
  answer["refresh_expires_in"] = 1800;
  if (!fault.no_refresh_token) answer["refresh_token"] = refresh;
  answer["token_type"] = "Bearer";
  answer["id_token"] = "eyJ" + random_hex(32);
  answer["not-before-policy"] = 0;
  answer["session_state"] = random_uuid();
  answer["scope"] = registration_.scope;
  std::string body = answer.dump();
  // Goes in right behind the opening brace. The first access_token is then one that was never
  // issued and the second is the valid one, so a reader that takes the first gets a token the
  // validator rejects.
  if (fault.duplicate_key) body.insert(1, "\"access_token\":\"at-" + random_hex(24) + "\",");
  // Cuts the text in half, which leaves the object unclosed. The length header matches the
  // shortened text, so unlike cut_body the transfer itself succeeds.
  if (fault.malformed_json) body.resize(body.size() / 2);
  res.status = 200;
  res.set_header("Cache-Control", "no-store");
  res.set_content(body, "application/json");
}

}  // namespace quillbay::fakes
