// The fake services as one program, for browser tests, local runs and
// benchmarks: the AbaNinja identity provider and web API, Swidoc and the
// analytics endpoint, all on 127.0.0.1, with a small demo account. Prints one
// JSON line naming the settings that point the application at them, then
// serves until SIGTERM or SIGINT.
//
// QUILLBAY_FAKE_API_FAULTS may hold a JSON list of faults of the web API,
// each {"path": pattern, "status"?: number, "delayMs"?: number, "times"?:
// number}: the requests whose path matches wait that long and are answered
// with that status, `times` times (-1, the default: all).
// QUILLBAY_FAKE_SWIDOC_SILENT=1 makes Swidoc take every upload and never
// answer it.
//
// Options (for benchmarks):
//   --latency-ms N      every AbaNinja sign-in and API request waits N ms first
//                       (a request that a scripted fault matches takes the fault's)
//   --documents N       the demo tenant holds N generated documents instead,
//                       of the five kinds in turn, dated in 2024
//   --file-size BYTES   every PDF file is padded to BYTES
//   --issue-token TEXT  the API also takes TEXT as a bearer token, so a tool
//                       can make the application's requests itself
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "fakes/fake_abaninja_api.h"
#include "fakes/fake_abaninja_idp.h"
#include "fakes/fake_analytics.h"
#include "fakes/fake_swidoc.h"

namespace {

using quillbay::fakes::FakeAbaninjaApi;

constexpr const char* demo_tenant = "7c1f3d7e-0000-4000-8000-000000000001";

struct Options {
  std::chrono::milliseconds latency{0};
  std::optional<std::size_t> documents;
  std::size_t file_size = 0;
  std::optional<std::string> issued_token;
};

[[noreturn]] void usage(std::string_view problem) {
  std::cerr << "fake-services: " << problem
            << "\nusage: fake-services [--latency-ms N] [--documents N] [--file-size BYTES]"
               " [--issue-token TEXT]\n";
  std::exit(2);
}

std::size_t count_of(std::string_view option, const char* text) {
  std::size_t value = 0;
  std::size_t used = 0;
  try {
    value = std::stoull(text, &used);
  } catch (const std::exception&) {
    usage(std::string(option) + " takes a number");
  }
  if (used != std::string_view(text).size()) usage(std::string(option) + " takes a number");
  return value;
}

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (i + 1 >= argc) usage(std::string(option) + " needs a value");
    const char* value = argv[++i];
    if (option == "--latency-ms") {
      options.latency = std::chrono::milliseconds(count_of(option, value));
    } else if (option == "--documents") {
      options.documents = count_of(option, value);
    } else if (option == "--file-size") {
      options.file_size = count_of(option, value);
    } else if (option == "--issue-token") {
      options.issued_token = value;
    } else {
      usage("unknown option " + std::string(option));
    }
  }
  return options;
}

void add_demo_tenant(FakeAbaninjaApi& api) {
  api.add_account(FakeAbaninjaApi::tenant(demo_tenant, "Muster AG", "de-CH"));
  // The page lists the companies of the first account: here the account itself.
  api.add_company(demo_tenant, FakeAbaninjaApi::tenant(demo_tenant, "Muster AG", "de-CH"));
}

void add_demo_documents(FakeAbaninjaApi& api) {
  api.add_report(demo_tenant, "receipts",
                 FakeAbaninjaApi::report(101, "r-101", "R-2024-001", "2024-02-10"));
  api.add_report(demo_tenant, "invoices",
                 FakeAbaninjaApi::report(201, "i-201", "2024/001", "2024-03-05"));
  api.add_report(demo_tenant, "credit_notes",
                 FakeAbaninjaApi::report(301, "c-301", "CN-7", "2024-04-01"));
  api.add_accounting_year(demo_tenant,
                          FakeAbaninjaApi::accounting_year(1, "2024-01-01", "2024-12-31"));
  api.add_journal_entry(demo_tenant, 1, FakeAbaninjaApi::journal_entry(17, 9001, "2024-05-20"));
}

// Document k of its kind is dated on a day of 2024 that follows from k.
std::string date_of(std::size_t k) {
  char text[11];
  std::snprintf(text, sizeof text, "2024-%02zu-%02zu", 1 + k % 12, 1 + k % 28);
  return text;
}

// Supplier credit notes, receipts, invoices, credit notes and journal
// documents in turn, each with its own number and so its own file.
void add_generated_documents(FakeAbaninjaApi& api, std::size_t count) {
  using Fake = FakeAbaninjaApi;
  api.add_accounting_year(demo_tenant, Fake::accounting_year(1, "2024-01-01", "2024-12-31"));
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t k = i / 5 + 1;
    const std::string n = std::to_string(k);
    const std::string date = date_of(k);
    switch (i % 5) {
      case 0:
        api.add_supplier_credit_note(demo_tenant,
                                     Fake::supplier_credit_note("scn-" + n, "SCN-" + n, date));
        break;
      case 1:
        api.add_report(demo_tenant, "receipts", Fake::report(100000 + k, "r-" + n, "R-" + n, date));
        break;
      case 2:
        api.add_report(demo_tenant, "invoices", Fake::report(200000 + k, "i-" + n, "I-" + n, date));
        break;
      case 3:
        api.add_report(demo_tenant, "credit_notes",
                       Fake::report(300000 + k, "c-" + n, "C-" + n, date));
        break;
      default:
        api.add_journal_entry(demo_tenant, 1,
                              Fake::journal_entry(static_cast<std::uint32_t>(k), 500000 + k, date));
    }
  }
}

void add_latency(FakeAbaninjaApi& api, quillbay::fakes::FakeAbaninjaIdp& idp,
                 std::chrono::milliseconds latency) {
  using quillbay::fakes::IdpStep;
  if (latency.count() == 0) return;
  api.add_fault("*", {.delay = latency});
  for (const IdpStep step : {IdpStep::AuthPage, IdpStep::Credentials, IdpStep::Otp,
                             IdpStep::CodeGrant, IdpStep::RefreshGrant, IdpStep::Other}) {
    idp.set_fault(step, {.delay = latency});
  }
}

// Blocked before any server thread starts, so that every thread inherits the
// mask and the ending signals reach sigwait.
sigset_t ending_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

void add_faults(FakeAbaninjaApi& api) {
  const char* text = std::getenv("QUILLBAY_FAKE_API_FAULTS");
  if (!text || !*text) return;
  for (const auto& fault : nlohmann::json::parse(text)) {
    quillbay::fakes::ApiFault made;
    if (fault.contains("status")) made.status = fault.at("status").get<int>();
    made.delay = std::chrono::milliseconds(fault.value("delayMs", 0));
    made.times = fault.value("times", -1);
    api.add_fault(fault.at("path").get<std::string>(), made);
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quillbay::fakes;
  const Options options = parse_options(argc, argv);
  const sigset_t signals = ending_signals();
  FakeAbaninjaApi api;
  const auto endpoints = api.start();
  FakeAbaninjaIdp idp(abaninja_registration(endpoints.api_base, endpoints.api_base));
  idp.start();
  idp.add_account({"demo@example.com", "demo-password", std::string("123456")});
  api.set_token_validator(idp.token_validator());
  if (options.issued_token) idp.tokens()->issue(*options.issued_token);
  add_demo_tenant(api);
  if (options.documents) {
    add_generated_documents(api, *options.documents);
  } else {
    add_demo_documents(api);
  }
  api.set_made_up_file_size(options.file_size);
  // Faults are tried in order: the scripted ones before the latency of all.
  add_faults(api);
  add_latency(api, idp, options.latency);

  FakeSwidoc swidoc;
  swidoc.start();
  swidoc.accept_token("demo-swidoc-token");
  if (const char* silent = std::getenv("QUILLBAY_FAKE_SWIDOC_SILENT"); silent && *silent == '1') {
    swidoc.set_silent(true);
  }

  FakeAnalytics analytics;

  std::cout << nlohmann::ordered_json{
                   {"QUILLBAY_ABANINJA_IDP_BASE", idp.base_url()},
                   {"QUILLBAY_ABANINJA_WEB_BASE", endpoints.api_base},
                   {"QUILLBAY_ABANINJA_API_BASE", endpoints.api_base},
                   {"QUILLBAY_SWIDOC_BASE", swidoc.base_url()},
                   {"QUILLBAY_SWIDOC_WEB_BASE", swidoc.base_url()},
                   {"QUILLBAY_ANALYTICS_ENDPOINT", analytics.endpoint()},
               }.dump()
            << std::endl;
  int received = 0;
  sigwait(&signals, &received);
  idp.stop();
  api.stop();
  swidoc.stop();
  return 0;
}
