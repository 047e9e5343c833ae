/*
 * Runs the HTTP client against a real server on the loopback address and checks what is sent, what
 * comes back and how failures are sorted. A test registers routes on a TestServer, sends through
 * send() or stream(), and looks at the response or at the kind of the HttpError. The kind tells
 * how far a request got: Builder before anything is sent, Request when no answer came, Body once
 * the answer had begun. Redirects, cookies, the body cap and aborting are each set per client or
 * per request. Handlers run on the server's threads, so counters they share with a test are
 * atomic.
 */
#include "net/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "net/test_server.h"

namespace quillbay::net {
namespace {

using testing::TestServer;

// Short time-outs so that the stalled servers below end their tests quickly.
HttpClientOptions quick_options() {
  HttpClientOptions options;
  options.connect_timeout = std::chrono::milliseconds(2000);
  // This also sets the least time the stall tests take, about a second each.
  options.stall_timeout = std::chrono::seconds(1);
  return options;
}

// Other exceptions than HttpError pass through, and a request that succeeds throws too, so a test
// can't mistake success for some kind.
HttpErrorKind kind_of_failure(const HttpClient& client, const Request& request) {
  try {
    client.send(request);
  } catch (const HttpError& error) {
    return error.kind();
  }
  throw std::logic_error("the request succeeded");
}

// --- requests and answers -------------------------------------------------------

struct Seen {
  std::string method;
  std::string content_type;
  // Kept apart from the text, because get_header_value gives an empty string both for a missing
  // header and for an empty one.
  bool has_content_type = false;
  std::string body;
};

struct SendCase {
  const char* name;
  // The URL stays empty in the table, as the server's port is known only when the test runs.
  Request request;
  Seen expected;
};

class RequestShapeTest : public ::testing::TestWithParam<SendCase> {};

TEST_P(RequestShapeTest, ReachesTheServerAsGiven) {
  TestServer server;
  Seen seen;
  // Fills `seen` before the answer goes out, so it is complete once send() has returned.
  const auto record = [&](const httplib::Request& request, httplib::Response& response) {
    seen = {request.method, request.get_header_value("Content-Type"),
            request.has_header("Content-Type"), request.body};
    response.set_content("ok", "text/plain");
  };
  server.server.Get("/echo", record);
  server.server.Post("/echo", record);
  server.server.Patch("/echo", record);
  server.server.Put("/echo", record);
  server.server.Delete("/echo", record);

  // A copy, because the parameter is const and still needs its URL.
  Request request = GetParam().request;
  request.url = server.url("/echo");
  const Response response = HttpClient().send(request);

  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "ok");
  EXPECT_EQ(seen.method, GetParam().expected.method);
  EXPECT_EQ(seen.has_content_type, GetParam().expected.has_content_type);
  EXPECT_EQ(seen.content_type, GetParam().expected.content_type);
  EXPECT_EQ(seen.body, GetParam().expected.body);
}

// A body brings its own content type, and a request without one must not send the header at all,
// also for POST and PATCH. The PUT case passes the length 6 because its bytes include a zero, at
// which a plain literal would be cut to "%PDF".
INSTANTIATE_TEST_SUITE_P(
    Table, RequestShapeTest,
    ::testing::Values(
        SendCase{"get_without_body", {Method::Get, "", {}, std::nullopt}, {"GET", "", false, ""}},
        SendCase{"get_with_json_content_type",
                 {Method::Get, "", {{"Content-Type", "application/json"}}, std::nullopt},
                 {"GET", "application/json", true, ""}},
        SendCase{"post_form",
                 {Method::Post, "", {}, form_body({{"username", "a@b.ch"}, {"password", "p w&="}})},
                 {"POST", "application/x-www-form-urlencoded", true,
                  "username=a%40b.ch&password=p+w%26%3D"}},
        SendCase{
            "post_without_body", {Method::Post, "", {}, std::nullopt}, {"POST", "", false, ""}},
        SendCase{
            "patch_without_body", {Method::Patch, "", {}, std::nullopt}, {"PATCH", "", false, ""}},
        SendCase{"patch_json",
                 {Method::Patch, "", {}, json_body(R"({"action":"downloadPdf"})")},
                 {"PATCH", "application/json", true, R"({"action":"downloadPdf"})"}},
        SendCase{"put_raw",
                 {Method::Put, "", {}, raw_body("application/pdf", std::string("%PDF\0\x01", 6))},
                 {"PUT", "application/pdf", true, std::string("%PDF\0\x01", 6)}},
        SendCase{"delete", {Method::Delete, "", {}, std::nullopt}, {"DELETE", "", false, ""}}),
    [](const auto& test) { return test.param.name; });

// Header names are matched without regard to case: "user-agent" of the request takes the place of
// the default "User-Agent". The count of 1 shows that the default is not sent beside it, while the
// untouched "Origin" still goes out.
TEST(HttpClient, SendsDefaultHeadersUnlessTheRequestReplacesThem) {
  TestServer server;
  httplib::Headers seen;
  server.server.Get(
      "/h", [&](const httplib::Request& request, httplib::Response&) { seen = request.headers; });
  HttpClientOptions options;
  options.default_headers = {{"Origin", "null"}, {"User-Agent", "Mozilla/5.0 test"}};
  const HttpClient client(options);

  client.send({Method::Get, server.url("/h"), {{"user-agent", "own"}}, std::nullopt});

  EXPECT_EQ(seen.count("Origin"), 1u);
  EXPECT_EQ(seen.find("Origin")->second, "null");
  EXPECT_EQ(seen.count("User-Agent"), 1u);
  EXPECT_EQ(seen.find("User-Agent")->second, "own");
}

// The client reports a 500 like any other answer, and it is require_success that turns it into an
// error.
TEST(HttpClient, AnswersWithStatusFinalUrlAndAllHeaderValues) {
  TestServer server;
  server.server.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
    response.status = 500;
    response.set_header("X-Multi", "one");
    response.set_header("X-Multi", "two");
    response.set_content("{\"error\":1}", "application/json");
  });
  const Response response =
      HttpClient().send({Method::Get, server.url("/missing?page=2"), {}, std::nullopt});

  EXPECT_EQ(response.status, 500);  // a status is no failure of the client
  EXPECT_EQ(response.url, server.url("/missing?page=2"));
  EXPECT_EQ(response.headers.get("content-TYPE"), "application/json");
  // Both values of the repeated header are kept, in the order they were sent, and are not joined
  // or overwritten.
  EXPECT_EQ(response.headers.get_all("x-multi"), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(response.headers.get("X-Absent"), std::nullopt);
  EXPECT_EQ(response.body, "{\"error\":1}");
  try {
    require_success(response);
    ADD_FAILURE() << "500 passed";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.kind(), HttpErrorKind::Status);
    EXPECT_EQ(error.status(), 500);
  }
}

TEST(HttpClient, RefusesToBuildRequestsItMustNotSend) {
  TestServer server;
  std::atomic<int> hits{0};
  server.server.Get("/x", [&](const httplib::Request&, httplib::Response&) { ++hits; });
  const HttpClient client;
  // A line break in a value would start a second header, and a zero byte could cut the value
  // short. The length 11 counts "Bearer " as 7, the zero as 1 and "tok" as 3. The others have a
  // space in a header name, a scheme other than http(s), no host, and a HEAD with a body.
  const std::vector<Request> refused{
      {Method::Get, server.url("/x"), {{"Authorization", "Bearer tok\r\nX-Evil: 1"}}, std::nullopt},
      {Method::Get,
       server.url("/x"),
       {{"Authorization", std::string("Bearer \0tok", 11)}},
       std::nullopt},
      {Method::Get, server.url("/x"), {{"Bad Name", "v"}}, std::nullopt},
      {Method::Get, "ftp://127.0.0.1/x", {}, std::nullopt},
      {Method::Get, "/x", {}, std::nullopt},
      {Method::Head, server.url("/x"), {}, json_body("{}")},
  };
  for (const Request& request : refused) {
    EXPECT_EQ(kind_of_failure(client, request), HttpErrorKind::Builder);
  }
  // The error kind alone would not show that nothing went out; the server's count does.
  EXPECT_EQ(hits, 0);
}

// A link from outside (a PDF link, say) that is no absolute http(s) URL fails
// in the HTTP layer, for a collected and for a streamed answer alike, before
// anything is sent; the description names the parser's reason, not the link.
TEST(HttpClient, RefusesALinkThatIsNoAbsoluteHttpUrlBeforeSending) {
  TestServer server;
  std::atomic<int> hits{0};
  // The pattern takes any path, so a GET that got through would be counted whatever became of its
  // link.
  server.server.Get(".*", [&](const httplib::Request&, httplib::Response&) { ++hits; });
  const std::string port = std::to_string(server.port());
  // Where a link has a host and a usable port they are this server's, so that sending it by
  // mistake would be noticed in `hits`.
  const std::vector<std::string> links = {
      "ftp://127.0.0.1:" + port + "/files/x.pdf",
      "file:///etc/passwd",
      "javascript:alert(1)",
      "mailto:office@example.ch",
      "/files/x.pdf?signature=s3cr3t",
      "files/x.pdf",
      "//127.0.0.1:" + port + "/files/x.pdf",
      "",
      "http://",
      "http://127.0.0.1:" + port + "/files/x y.pdf",
      "http://127.0.0.1:" + port + "/files/x\n.pdf",
      "http://[::1/files/x.pdf",
      "http://127.0.0.1:99999/files/x.pdf",
  };
  const HttpClient client;
  const auto no_head = [](const ResponseHead&) { return true; };
  const auto no_chunk = [](std::string_view) { return true; };
  for (const std::string& link : links) {
    SCOPED_TRACE(link);
    const Request request{Method::Get, link, {}, std::nullopt};
    // send() and stream() must both refuse the link; the callbacks accept everything, so a refusal
    // can't come from them.
    for (const bool streamed : {false, true}) {
      try {
        if (streamed) {
          client.stream(request, no_head, no_chunk);
        } else {
          client.send(request);
        }
        ADD_FAILURE() << "sent";
      } catch (const HttpError& error) {
        EXPECT_EQ(error.kind(), HttpErrorKind::Builder);
        EXPECT_NE(error.describe().find("UrlError"), std::string::npos) << error.describe();
        // Searching for an empty string finds it at position 0 in any text, so the empty link has
        // to skip this check.
        if (!link.empty()) {
          EXPECT_EQ(error.describe().find(link), std::string::npos);
        }
        EXPECT_EQ(error.describe().find("s3cr3t"), std::string::npos);
      }
    }
  }
  EXPECT_EQ(hits, 0);
}

// --- the cap on a collected body -------------------------------------------------

TEST(HttpClientBodyCap, TakesABodyUpToTheCapAndRefusesOneByteMore) {
  TestServer server;
  // One route serves the same body in two forms. With a Content-Length the size is known from the
  // headers, while a chunked body shows its size only as it arrives, and the cap must hold for
  // both.
  server.server.Get("/sized", [](const httplib::Request& request, httplib::Response& response) {
    const std::string body(std::stoul(request.get_param_value("n")), 'x');
    if (request.has_param("chunked")) {
      response.set_chunked_content_provider(
          "text/html", [body](std::size_t offset, httplib::DataSink& sink) {
            // The last piece may be shorter: 4097 bytes go out as four pieces of 1000 and one of
            // 97. For an empty body the piece is 0, nothing is written and done() follows at once.
            const std::size_t piece = std::min<std::size_t>(1000, body.size() - offset);
            if (piece > 0) sink.write(body.data() + offset, piece);
            if (offset + piece == body.size()) sink.done();
            return true;
          });
    } else {
      response.set_content(body, "text/html");
    }
  });
  struct Case {
    const char* name;
    std::size_t cap;
    std::size_t size;
    bool taken;
  };
  // A cap of 0 is a real limit and does not mean "no limit": an empty body passes, one byte is
  // refused. At 4096 the cap itself is still allowed and 4097 is not.
  const Case cases[] = {
      {"empty", 0, 0, true},
      {"one byte over nothing", 0, 1, false},
      {"exactly the cap", 4096, 4096, true},
      {"one byte more", 4096, 4097, false},
      {"far below", 262144, 10, true},
      {"far beyond", 262144, 3 * 262144, false},
  };
  const HttpClient client;
  for (const Case& c : cases) {
    for (const char* form : {"", "&chunked=1"}) {
      SCOPED_TRACE(std::string(c.name) + form);
      Request request{
          Method::Get, server.url("/sized?n=" + std::to_string(c.size) + form), {}, std::nullopt};
      request.max_body_bytes = c.cap;
      try {
        const Response response = client.send(request);
        EXPECT_TRUE(c.taken);
        EXPECT_EQ(response.body.size(), c.size);
      } catch (const HttpError& error) {
        EXPECT_FALSE(c.taken) << error.describe();
        EXPECT_EQ(error.kind(), HttpErrorKind::Body);  // the caller's code applies
        // The headers had come in before the body was refused, so the error still knows the
        // status.
        EXPECT_EQ(error.status(), 200);
        EXPECT_NE(error.describe().find("larger than " + std::to_string(c.cap) + " bytes"),
                  std::string::npos)
            << error.describe();
      }
    }
  }
}

// An answer that never ends is cut at the cap, not collected whole first.
TEST(HttpClientBodyCap, StopsAnEndlessBodyWhileItArrives) {
  TestServer server;
  constexpr std::size_t chunk_size = 64 * 1024;
  constexpr std::size_t give_up_after = 256 * 1024 * 1024;  // so that a failing test ends
  std::atomic<std::size_t> served{0};
  server.server.Get("/endless", [&](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("text/html", [&](std::size_t, httplib::DataSink& sink) {
      static const std::string chunk(chunk_size, '<');
      // Without this end a client that ignores the cap would keep the test running for ever.
      if (served >= give_up_after) {
        sink.done();
        return true;
      }
      // A failed write is how the server learns that the client is gone; returning false then ends
      // the provider.
      if (!sink.write(chunk.data(), chunk.size())) return false;  // the client hung up
      served += chunk.size();
      return true;
    });
  });
  Request request{Method::Get, server.url("/endless"), {}, std::nullopt};
  // The cap equals four chunks of 64 KiB, so the client has to give up early in the stream. The
  // limit checked below is a quarter of 256 MiB, which leaves 64 MiB for what socket buffers take.
  request.max_body_bytes = 256 * 1024;

  EXPECT_EQ(kind_of_failure(HttpClient(), request), HttpErrorKind::Body);
  // What the server could write before it saw the hang-up: the cap and what
  // the sockets buffer, nowhere near the whole.
  EXPECT_LT(served, give_up_after / 4);
}

// The cap guards what send() gathers in memory. stream() hands the body on in pieces, so 3 MiB
// must pass in full although the request says 1024 bytes.
TEST(HttpClientBodyCap, AStreamedBodyIsNotCapped) {
  TestServer server;
  const std::string payload(3 * 1024 * 1024, '%');
  server.server.Get("/file.pdf", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(payload, "application/pdf");
  });
  Request request{Method::Get, server.url("/file.pdf"), {}, std::nullopt};
  request.max_body_bytes = 1024;
  std::size_t received = 0;
  const StreamResult result = HttpClient().stream(
      request, [](const ResponseHead&) { return true; },
      [&](std::string_view chunk) {
        received += chunk.size();
        return true;
      });
  EXPECT_TRUE(result.completed);
  EXPECT_EQ(received, payload.size());
}

// --- redirects ------------------------------------------------------------------

class RedirectTest : public ::testing::Test {
 protected:
  // "/from" has a body of its own, which lets the tests tell whose body they got. "/ftp" leads out
  // of http, and "/loop" leads back to itself, so nothing but a limit on the number of hops can
  // end it.
  RedirectTest() {
    server.server.Get("/from", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/to", 302);
      response.set_content("moved", "text/plain");
    });
    server.server.Get("/to", [this](const httplib::Request&, httplib::Response& response) {
      ++target_hits;
      response.set_content("target", "text/plain");
    });
    server.server.Get("/ftp", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("ftp://127.0.0.1/file", 302);
    });
    server.server.Get("/loop", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/loop", 302);
    });
  }
  // The number is the limit on hops, kept small so that "/loop" fails after a few requests.
  static HttpClient following() {
    HttpClientOptions options;
    options.redirects = {true, 3};
    return HttpClient(options);
  }

  TestServer server;
  std::atomic<int> target_hits{0};
};

// The location comes back as the server wrote it, "/to", and is not made absolute. The count of 0
// shows that the target was not even asked.
TEST_F(RedirectTest, IsHandedBackUnlessFollowingIsAsked) {
  const Response response = HttpClient().send({Method::Get, server.url("/from"), {}, std::nullopt});
  EXPECT_EQ(response.status, 302);
  EXPECT_EQ(response.headers.get("location"), "/to");
  EXPECT_EQ(response.body, "moved");
  EXPECT_EQ(target_hits, 0);
}

TEST_F(RedirectTest, IsFollowedWhenAsked) {
  const Response response = following().send({Method::Get, server.url("/from"), {}, std::nullopt});
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.url, server.url("/to"));
  EXPECT_EQ(response.body, "target");  // nothing of the redirect's own body
  // The headers are those of the last answer, with nothing left over from the 302.
  EXPECT_EQ(response.headers.get("Location"), std::nullopt);
  EXPECT_EQ(target_hits, 1);
}

// Both get the kind Redirect and not Builder, since the first request was well formed and was
// answered.
TEST_F(RedirectTest, OtherSchemesAndEndlessChainsAreRefused) {
  EXPECT_EQ(kind_of_failure(following(), {Method::Get, server.url("/ftp"), {}, std::nullopt}),
            HttpErrorKind::Redirect);
  EXPECT_EQ(kind_of_failure(following(), {Method::Get, server.url("/loop"), {}, std::nullopt}),
            HttpErrorKind::Redirect);
}

// --- cookies --------------------------------------------------------------------

class CookieTest : public ::testing::Test {
 protected:
  CookieTest() {
    // The value repeats the name, so a cookie that came back under the wrong name would show.
    server.server.Get("/set", [](const httplib::Request& request, httplib::Response& response) {
      const std::string name = request.has_param("name") ? request.get_param_value("name") : "sid";
      response.set_header("Set-Cookie", name + "=value-of-" + name + "; Path=/; HttpOnly");
    });
    // Answers with the Cookie header it received, so the body of the response tells which cookies
    // the client sent.
    server.server.Get("/echo", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(request.get_header_value("Cookie"), "text/plain");
    });
  }
  std::string cookies_sent_by(const HttpClient& client) {
    return client.send({Method::Get, server.url("/echo"), {}, std::nullopt}).body;
  }
  void set_cookie(const HttpClient& client, const std::string& name = "sid") {
    client.send({Method::Get, server.url("/set?name=" + name), {}, std::nullopt});
  }
  // Clients given the same store share one session, as the store is a handle: cookies set through
  // one client are sent by the next, although the store here is const.
  static HttpClient client_of(const CookieStore& store) {
    HttpClientOptions options;
    options.cookies = store;
    return HttpClient(options);
  }

  TestServer server;
};

// The cookies belong to the store and not to the client or the process. A second client of the
// session sends them, while a fresh store or a client without one sends nothing.
TEST_F(CookieTest, StayWithinTheirSession) {
  const CookieStore session;
  const HttpClient first = client_of(session);
  set_cookie(first);

  EXPECT_EQ(cookies_sent_by(first), "sid=value-of-sid");
  EXPECT_EQ(cookies_sent_by(client_of(session)),
            "sid=value-of-sid");                             // another client, same session
  EXPECT_EQ(cookies_sent_by(client_of(CookieStore())), "");  // another session
  EXPECT_EQ(cookies_sent_by(HttpClient()), "");              // no store at all
}

// Four threads set ten cookies each while also sending requests, so the store is read and written
// at the same time.
TEST_F(CookieTest, OneSessionTakesCookiesFromSeveralThreads) {
  const CookieStore session;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      const HttpClient client = client_of(session);  // each thread its own client of the session
      for (int i = 0; i < 10; ++i) {
        try {
          set_cookie(client, "c" + std::to_string(t) + "_" + std::to_string(i));
          cookies_sent_by(client);
        } catch (...) {
          // An exception that leaves a thread's function would end the whole test program, so it
          // is counted here and checked after the join.
          ++failures;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(failures, 0);
  // A single request of a new client must carry all 40 cookies; a lost update would leave out at
  // least one.
  const std::string sent = cookies_sent_by(client_of(session));
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 10; ++i) {
      const std::string name = "c" + std::to_string(t) + "_" + std::to_string(i);
      EXPECT_NE(sent.find(name + "=value-of-" + name), std::string::npos) << name;
    }
  }
}

// --- failures before and after the answer began ----------------------------------

TEST(HttpClientFailure, NoAnswerIsARequestFailure) {
  // Two ways to get no answer: a server that takes the request and stays silent until the stall
  // time-out, and a port that refuses the connection. Neither sends a header, so both are Request
  // failures.
  TestServer server;
  server.server.Get("/silent", [&](const httplib::Request&, httplib::Response&) { server.hold(); });
  const HttpClient client(quick_options());

  EXPECT_EQ(kind_of_failure(client, {Method::Get, server.url("/silent"), {}, std::nullopt}),
            HttpErrorKind::Request);
  const std::string refused = "http://127.0.0.1:" + std::to_string(testing::refused_port()) + "/";
  EXPECT_EQ(kind_of_failure(client, {Method::Get, refused, {}, std::nullopt}),
            HttpErrorKind::Request);
}

TEST(HttpClientFailure, AStallAfterTheHeadersIsABodyFailure) {
  TestServer server;
  server.server.Get("/stall", [&](const httplib::Request&, httplib::Response& response) {
    // The headers promise 1000 bytes and go out before the provider is asked for the first one.
    // The client therefore holds a status of 200 when the body stalls.
    response.set_content_provider(1000, "application/pdf",
                                  [&](std::size_t, std::size_t, httplib::DataSink&) {
                                    server.hold();
                                    return false;
                                  });
  });
  const HttpClient client(quick_options());
  try {
    client.send({Method::Get, server.url("/stall"), {}, std::nullopt});
    ADD_FAILURE() << "the stalled body was accepted";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.kind(), HttpErrorKind::Body);
    EXPECT_EQ(error.status(), 200);
  }
}

// Only 8 of the promised 1000 bytes arrive. The client must notice the missing rest and not return
// "%PDF-1.7" as a whole body.
TEST(HttpClientFailure, AConnectionClosedMidBodyIsABodyFailure) {
  TestServer server;
  server.server.Get("/cut", [](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(1000, "application/pdf",
                                  [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                    sink.write("%PDF-1.7", 8);
                                    return false;  // httplib closes the connection
                                  });
  });
  EXPECT_EQ(kind_of_failure(HttpClient(quick_options()),
                            {Method::Get, server.url("/cut"), {}, std::nullopt}),
            HttpErrorKind::Body);
}

// One byte every 100 ms means the connection is never quite idle, so a time-out on silence alone
// would let it run for about 100 seconds. It is the least speed that ends it: 10 bytes/s stay
// below the 100 asked for during the stall time of one second.
TEST(HttpClientFailure, AnAnswerSlowerThanTheStallSpeedIsABodyFailure) {
  TestServer server;
  server.server.Get("/trickle", [](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(1000, "application/pdf",
                                  [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                    return sink.write("x", 1);
                                  });
  });
  HttpClientOptions options = quick_options();
  options.stall_speed = 100;  // the trickle moves 10 bytes/s
  try {
    HttpClient(options).send({Method::Get, server.url("/trickle"), {}, std::nullopt});
    ADD_FAILURE() << "the trickle was accepted";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.kind(), HttpErrorKind::Body);
    EXPECT_EQ(error.status(), 200);
  }
}

// --- aborting ---------------------------------------------------------------------

// A raised abort ends a request that a silent peer would hold for as long as
// the client's time-outs allow, before or after its answer began.
TEST(HttpClientAbort, EndsTheWatchingClientsRequestsWhereverTheyAre) {
  TestServer server;
  std::atomic<int> arrived{0};
  std::mutex mutex;
  std::condition_variable changed;
  const auto note_arrival = [&] {
    // The count is atomic, but it is raised under the lock all the same. Otherwise the change
    // could fall between the waiter's check and its sleep, and the wake-up would be lost.
    std::lock_guard lock(mutex);
    ++arrived;
    changed.notify_all();
  };
  server.server.Get("/silent", [&](const httplib::Request&, httplib::Response&) {
    note_arrival();
    server.hold();
  });
  server.server.Get("/stall", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(1000, "application/pdf",
                                  [&](std::size_t, std::size_t, httplib::DataSink& sink) {
                                    // Some of the body is sent before the arrival is noted, so
                                    // that this route stands for an answer already under way,
                                    // unlike "/silent".
                                    sink.write("%PDF", 4);
                                    note_arrival();
                                    server.hold();
                                    return false;
                                  });
  });
  server.server.Get("/ok", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("ok", "text/plain");
  });
  const HttpClient client;  // the defaults: a stall is cut after a minute only
  for (const std::string path : {"/silent", "/stall"}) {
    SCOPED_TRACE(path);
    // A new abort for each path, since the one from the round before has been raised.
    const TransferAbort abort;
    // Read before the thread starts. Read later, it could already include this request, and the
    // wait below would never end.
    const int before = arrived;
    // Stays empty if the request ends without an HttpError, and then the comparison below fails.
    // It is written by the thread and read only after the join.
    std::optional<HttpErrorKind> kind;
    std::thread request([&] {
      try {
        // watching() gives a client that heeds this abort and leaves `client` itself as it was,
        // which the last check of the test relies on.
        client.watching(abort).stream(
            {Method::Get, server.url(path), {}, std::nullopt},
            [](const ResponseHead&) { return true; }, [](std::string_view) { return true; });
      } catch (const HttpError& error) {
        kind = error.kind();
      }
    });
    {
      std::unique_lock lock(mutex);
      // Raising the abort before the server has the request would test the case of a flag raised
      // beforehand, which comes separately at the end.
      changed.wait(lock, [&] { return arrived > before; });
    }
    abort.raise();
    request.join();
    EXPECT_EQ(kind, HttpErrorKind::Aborted);
  }

  // Raised before: nothing is sent; the client itself does not watch the flag.
  const TransferAbort raised;
  raised.raise();
  const int before = arrived;
  EXPECT_EQ(kind_of_failure(client.watching(raised),
                            {Method::Get, server.url("/silent"), {}, std::nullopt}),
            HttpErrorKind::Aborted);
  // The handler was not reached again, so the request ended before it was sent.
  EXPECT_EQ(arrived, before);
  EXPECT_EQ(client.send({Method::Get, server.url("/ok"), {}, std::nullopt}).body, "ok");
}

// --- streaming ------------------------------------------------------------------

class StreamTest : public ::testing::Test {
 protected:
  StreamTest() : payload(3 * 1024 * 1024, '\0') {
    // The bytes run through 251 values and then repeat, for example 0, 7, 14 and, at index 36, 252
    // % 251 = 1. As 251 is a prime, the pattern doesn't line up with blocks of a power of two, and
    // a lost or swapped block changes the content.
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7 % 251);
    server.server.Get("/file.pdf", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content(payload, "application/pdf");
    });
    server.server.Get("/empty", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("", "application/pdf");
    });
    server.server.Get("/gone", [](const httplib::Request&, httplib::Response& response) {
      response.status = 404;
      response.set_content("not here", "text/plain");
    });
  }
  Request get(std::string_view path) const {
    return {Method::Get, server.url(path), {}, std::nullopt};
  }

  // Declared before the server, so it is destroyed after it: the "/file.pdf" handler reads this
  // string.
  std::string payload;
  TestServer server;
  const HttpClient client;
};

TEST_F(StreamTest, HandsOverTheHeadFirstThenTheWholeBodyInChunks) {
  int heads = 0;
  std::size_t chunks = 0;
  std::string received;
  const StreamResult result = client.stream(
      get("/file.pdf"),
      [&](const ResponseHead& head) {
        ++heads;
        EXPECT_EQ(head.status, 200);
        EXPECT_EQ(head.headers.get("Content-Type"), "application/pdf");
        // The head callback must run before any chunk has been delivered.
        EXPECT_TRUE(received.empty());
        return true;
      },
      [&](std::string_view chunk) {
        ++chunks;
        received.append(chunk);
        return true;
      });

  EXPECT_TRUE(result.completed);
  EXPECT_EQ(heads, 1);
  // With a single chunk the test could not tell streaming from a body that was collected first.
  EXPECT_GT(chunks, 1u);
  // Compared inside EXPECT_TRUE so that a mismatch doesn't print two strings of 3 MiB.
  EXPECT_TRUE(received == payload);
  EXPECT_EQ(result.head.status, 200);
}

// With no body there is no chunk to trigger the head callback, so it has to be called all the
// same, and just once.
TEST_F(StreamTest, AnEmptyBodyStillGivesTheHead) {
  int heads = 0;
  int chunks = 0;
  // The comma counts the call and then returns true, which tells the client to go on.
  const StreamResult result = client.stream(
      get("/empty"), [&](const ResponseHead&) { return ++heads, true; },
      [&](std::string_view) { return ++chunks, true; });
  EXPECT_TRUE(result.completed);
  EXPECT_EQ(heads, 1);
  EXPECT_EQ(chunks, 0);
}

// Stopping is not an error: stream() returns normally with `completed` false, and the head is
// still filled in. In the first part the 404 is turned down at the head, so none of its body is
// handed over.
TEST_F(StreamTest, TheReceiverCanStopAtTheHeadOrAtAnyChunk) {
  int chunks = 0;
  const StreamResult rejected = client.stream(
      get("/gone"), [](const ResponseHead& head) { return head.status == 200; },
      [&](std::string_view) { return ++chunks, true; });
  EXPECT_FALSE(rejected.completed);
  EXPECT_EQ(rejected.head.status, 404);
  EXPECT_EQ(chunks, 0);

  std::size_t received = 0;
  const StreamResult stopped = client.stream(
      get("/file.pdf"), [](const ResponseHead&) { return true; },
      [&](std::string_view chunk) {
        received += chunk.size();
        // Refuses the very first chunk. As the file comes in several, fewer bytes than the whole
        // must have been received.
        return false;
      });
  EXPECT_FALSE(stopped.completed);
  EXPECT_LT(received, payload.size());
}

TEST_F(StreamTest, AnExceptionOfTheReceiverStopsTheTransferAndReachesTheCaller) {
  // A type local to this test, so EXPECT_THROW passes only if the receiver's own exception comes
  // out, not one wrapped in an HttpError.
  struct DiskFull : std::runtime_error {
    DiskFull() : std::runtime_error("disk full") {}
  };
  EXPECT_THROW(client.stream(
                   get("/file.pdf"), [](const ResponseHead&) { return true; },
                   [](std::string_view) -> bool { throw DiskFull(); }),
               DiskFull);
  // The client stays usable afterwards.
  EXPECT_EQ(client.send(get("/empty")).status, 200);
}

}  // namespace
}  // namespace quillbay::net
