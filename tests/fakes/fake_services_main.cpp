// The fake services as one program, for browser tests and local runs: the
// AbaNinja identity provider and web API, Swidoc and the analytics endpoint,
// all on 127.0.0.1, with a small demo account. Prints one JSON line naming
// the settings that point the application at them, then serves until
// SIGTERM or SIGINT.
//
// QUILLBAY_FAKE_API_FAULTS may hold a JSON list of faults of the web API,
// each {"path": pattern, "status"?: number, "delayMs"?: number, "times"?:
// number}: the requests whose path matches wait that long and are answered
// with that status, `times` times (-1, the default: all).
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include <nlohmann/json.hpp>

#include "fakes/fake_abaninja_api.h"
#include "fakes/fake_abaninja_idp.h"
#include "fakes/fake_analytics.h"
#include "fakes/fake_swidoc.h"

namespace {

using quillbay::fakes::FakeAbaninjaApi;

constexpr const char* demo_tenant = "7c1f3d7e-0000-4000-8000-000000000001";

void add_demo_data(FakeAbaninjaApi& api) {
  api.add_account(FakeAbaninjaApi::tenant(demo_tenant, "Muster AG", "de-CH"));
  // The page lists the companies of the first account: here the account itself.
  api.add_company(demo_tenant, FakeAbaninjaApi::tenant(demo_tenant, "Muster AG", "de-CH"));
  api.add_report(demo_tenant, "receipts", FakeAbaninjaApi::report(101, "r-101", "R-2024-001", "2024-02-10"));
  api.add_report(demo_tenant, "invoices", FakeAbaninjaApi::report(201, "i-201", "2024/001", "2024-03-05"));
  api.add_report(demo_tenant, "credit_notes", FakeAbaninjaApi::report(301, "c-301", "CN-7", "2024-04-01"));
  api.add_accounting_year(demo_tenant, FakeAbaninjaApi::accounting_year(1, "2024-01-01", "2024-12-31"));
  api.add_journal_entry(demo_tenant, 1, FakeAbaninjaApi::journal_entry(17, 9001, "2024-05-20"));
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

int main() {
  using namespace quillbay::fakes;
  const sigset_t signals = ending_signals();
  FakeAbaninjaApi api;
  const auto endpoints = api.start();
  FakeAbaninjaIdp idp(abaninja_registration(endpoints.api_base, endpoints.api_base));
  idp.start();
  idp.add_account({"demo@example.com", "demo-password", std::string("123456")});
  api.set_token_validator(idp.token_validator());
  add_demo_data(api);
  add_faults(api);

  FakeSwidoc swidoc;
  swidoc.start();
  swidoc.accept_token("demo-swidoc-token");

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
