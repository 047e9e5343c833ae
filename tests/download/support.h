#pragma once
// The download engine in a real shell with its commands, against the fake
// AbaNinja API (listings, PDF links and files) and the fake Swidoc, with the
// history database in a temporary home and the files in a temporary folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "abaninja/login/abaninja_state.h"
#include "download/commands.h"
#include "download/download_state.h"
#include "fakes/fake_abaninja_api.h"
#include "fakes/fake_swidoc.h"
#include "log/log.h"
#include "platform/credentials/credential_store.h"
#include "shell/plugins/sql_plugin.h"
#include "shell/state.h"
#include "sqlite/schema.h"
#include "support/shell_harness.h"
#include "swidoc/swidoc_state.h"

namespace quillbay::download::testing {

using namespace std::chrono_literals;
using nlohmann::json;
using Fake = fakes::FakeAbaninjaApi;

inline constexpr const char* tenant = "5a0c7e2d-3f41-4b6a-9c8e-1d2f3a4b5c6d";
inline constexpr const char* swidoc_token = "swidoc-engine-token";
inline constexpr const char* connection = "sqlite:default.db";

// Hands out the fake's token; signed out on request.
class FixedTokens : public oauth::TokenSource {
 public:
  std::string access_token() override { return std::string(Fake::default_token); }
};

// The Swidoc token only lives in memory here.
class NoCredentials : public platform::credentials::CredentialStore {
 public:
  std::optional<std::string> read() override { return std::nullopt; }
  void write(std::string_view) override {}
  void remove() override {}
};

// A broken test ends, never hangs.
inline net::HttpClientOptions short_timeouts() {
  net::HttpClientOptions options;
  options.connect_timeout = 2s;
  options.stall_timeout = std::chrono::seconds(2);
  options.total_timeout = 10s;
  return options;
}

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    log::init(logs_.path());
    api_base_ = api_.start().api_base;
    api_.add_account(Fake::tenant(tenant, "Muster AG", "de-CH"));
    swidoc_.start();
    swidoc_.accept_token(swidoc_token);
    destination_ = (files_.path() / "Export").string();
  }

  ~EngineTest() override {
    stop_shell();
    // Their idle connections would hold the fakes' stop.
    abaninja_.reset();
    swidoc_state_.reset();
    api_.stop();
    swidoc_.stop();
    log::shutdown();
  }

  // The application as the run routine assembles the engine's part of it;
  // with `product_settings` the AbaNinja and Swidoc clients, the PDF fetch
  // and the cancel's grace keep the product's own settings instead of short
  // test time-outs.
  void start_shell(bool signed_in = true, bool product_settings = false) {
    DownloadSettings settings{connection, {short_timeouts()}};
    if (product_settings) settings.job = process::JobSettings{};
    auto abaninja =
        std::make_shared<shell::Mutexed<abaninja::AbaninjaState>>(abaninja::login::LoginSettings{});
    if (signed_in) {
      abaninja->lock()->set(abaninja::login::SignedIn{
          nullptr, abaninja::api::AbaClient(
                       std::make_shared<FixedTokens>(), api_base_,
                       product_settings ? net::HttpClientOptions{} : short_timeouts())});
    }
    abaninja_ = abaninja;
    // libcurl measures a stall just after an upload at the upload's speed:
    // only a limit on the whole ends an answer that never comes.
    net::HttpClientOptions swidoc_options = short_timeouts();
    swidoc_options.total_timeout = 3s;
    if (product_settings) swidoc_options = swidoc::swidoc_http_options();
    swidoc::SwidocState swidoc_state(swidoc_.base_url(), std::make_shared<NoCredentials>(),
                                     swidoc_options);
    swidoc_state.set_token(std::string(swidoc_token));
    swidoc_state_ = std::make_unique<swidoc::SwidocState>(swidoc_state);
    harness_ = std::make_unique<quillbay::testing::ShellHarness>(
        quillbay::testing::test_config(), [&, abaninja, swidoc_state, settings](shell::Builder& b) {
          b.plugin(std::make_unique<shell::SqlPlugin>(connection, sqlite::app_migrations()))
              .manage(abaninja)
              .manage(std::make_shared<swidoc::SwidocState>(swidoc_state))
              .manage(std::make_shared<shell::Mutexed<DownloadState>>())
              .commands(download_commands(settings))
              .setup([settings](shell::App& app) { cancel_interrupted_downloads(app, settings); });
        });
  }

  // Any job still running is stopped first, so nothing of it outlives the shell.
  void stop_shell() {
    if (!harness_) return;
    harness_->call("download_cancel");
    harness_.reset();
  }

  quillbay::testing::ShellHarness& shell() { return *harness_; }

  json config(int swidoc = 0, std::string tenant_name = "Muster AG") const {
    return json{{"language", 4},
                {"tenantId", tenant},
                {"tenantName", tenant_name},
                {"rangeFrom", "2024-01-01"},
                {"rangeTo", "2024-12-31"},
                {"destination", destination_},
                {"swidoc", swidoc}};
  }

  // One document of every kind, each with its own date.
  void add_every_kind() {
    api_.add_supplier_credit_note(tenant,
                                  Fake::supplier_credit_note("scn-1", "SCN-1", "2024-01-15"));
    api_.add_report(tenant, "receipts", Fake::report(101, "r-101", "R-1", "2024-02-10"));
    api_.add_report(tenant, "invoices", Fake::report(201, "i-201", "I-1", "2024-03-05"));
    api_.add_report(tenant, "credit_notes", Fake::report(301, "c-301", "C-1", "2024-04-01"));
    api_.add_accounting_year(tenant, Fake::accounting_year(1, "2024-01-01", "2024-12-31"));
    api_.add_journal_entry(tenant, 1, Fake::journal_entry(17, 9001, "2024-05-20"));
  }

  // `count` receipts, ... dated 2024-06-01.
  void add_receipts(int count, int first_id = 1000) {
    for (int i = 0; i < count; ++i) {
      const int id = first_id + i;
      api_.add_report(tenant, "receipts",
                      Fake::report(static_cast<std::uint64_t>(id), "r-" + std::to_string(id),
                                   "R-" + std::to_string(id), "2024-06-01"));
    }
  }

  std::uint32_t start_job(const json& job_config) {
    const auto result = shell().call("download_start", {{"config", job_config}});
    EXPECT_TRUE(result.ok) << result.value;
    return result.ok ? result.value.get<std::uint32_t>() : 0;
  }

  // The events of one job, in the order the page received them.
  std::vector<std::pair<std::string, json>> events_of(std::uint32_t id) {
    std::vector<std::pair<std::string, json>> found;
    for (auto& [name, payload] : shell().events()) {
      if (name.starts_with("download_") && payload.value("downloadId", 0u) == id) {
        found.emplace_back(name, payload);
      }
    }
    return found;
  }

  // Waits for the job's download_done; its payload.
  json wait_done(std::uint32_t id, std::chrono::milliseconds limit = 30s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      for (auto& [name, payload] : events_of(id)) {
        if (name == "download_done") return payload;
      }
      std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << "no download_done for job " << id;
    return nullptr;
  }

  // Waits for the job's `nth` download_done (a retried job has one per run).
  json wait_done_count(std::uint32_t id, std::size_t nth, std::chrono::milliseconds limit = 30s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      std::size_t seen = 0;
      for (auto& [name, payload] : events_of(id)) {
        if (name == "download_done" && ++seen == nth) return payload;
      }
      std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << "no download_done " << nth << " for job " << id;
    return nullptr;
  }

  // Waits until `count` documents of the job are reported running.
  bool wait_running(std::uint32_t id, std::size_t count, std::chrono::milliseconds limit = 20s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      std::size_t running = 0;
      for (auto& [name, payload] : events_of(id)) {
        if (name == "download_status" && payload["state"] == 1) ++running;
      }
      if (running >= count) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  std::shared_ptr<sqlite::Database> database() {
    return shell::database_pool(shell().app(), connection);
  }
  std::vector<sqlite::Row> rows(const std::string& sql,
                                const std::vector<sqlite::Value>& values = {}) {
    return database()->select(sql, values);
  }
  std::int64_t count(const std::string& sql, const std::vector<sqlite::Value>& values = {}) {
    return std::get<std::int64_t>(rows(sql, values).at(0).at(0));
  }

  // The path the page would get for a stored document.
  std::string path_of(const sqlite::Row& row, const json& job_config) {
    const json document{{"uuid", std::get<std::string>(row.at("uuid"))},
                        {"kind", std::get<std::int64_t>(row.at("kind"))},
                        {"date", std::get<std::string>(row.at("date"))},
                        {"fileName", std::get<std::string>(row.at("file_name"))},
                        {"remoteId", std::get<std::string>(row.at("remote_id"))},
                        {"number", std::get<std::string>(row.at("number"))}};
    return shell()
        .call("download_path", {{"document", document}, {"config", job_config}})
        .value.get<std::string>();
  }

  std::string log_text() const {
    std::ifstream in(logs_.path() / log::file_name);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  static std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  // Every regular file below `folder`, as paths relative to it.
  static std::vector<std::string> files_below(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    if (!std::filesystem::exists(folder)) return found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file())
        found.push_back(entry.path().lexically_relative(folder).string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  quillbay::testing::IsolatedHome home_;
  quillbay::testing::TempDir logs_;
  quillbay::testing::TempDir files_;
  Fake api_;
  fakes::FakeSwidoc swidoc_;
  std::string api_base_;
  std::string destination_;
  std::shared_ptr<shell::Mutexed<abaninja::AbaninjaState>> abaninja_;
  std::unique_ptr<swidoc::SwidocState> swidoc_state_;
  std::unique_ptr<quillbay::testing::ShellHarness> harness_;
};

}  // namespace quillbay::download::testing
