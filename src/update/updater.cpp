/*
 * Runs an update in two steps: check asks the endpoint and files an offer under a numeric handle;
 * download_and_install takes that handle, fetches the executable into memory, verifies it and puts
 * it in place. The offers and the handle counter are guarded by mutex_, which is not held during a
 * request, while installing_ admits one install at a time. HTTP, signature and install errors are
 * turned into UpdateRefused on the way out.
 */
#include "update/updater.h"

#include <charconv>

#include "log/log.h"
#include "update/install.h"
#include "update/minisign.h"

namespace quillbay::update {
namespace {

constexpr std::string_view log_target = "quillbay::update";

// Logs the reason before throwing it. An UpdateRefused thrown directly, as for an unknown handle,
// leaves no log line here.
[[noreturn]] void refuse(const std::string& text) {
  log::warn(log_target, text);
  throw UpdateRefused(text);
}

Version running_version(const std::string& text) {
  const auto version = parse_version(text);
  if (!version) refuse("the running version is not a version number");
  return *version;
}

std::optional<std::uint64_t> content_length(const net::ResponseHead& head) {
  const auto header = head.headers.get("Content-Length");
  if (!header) return std::nullopt;
  std::uint64_t length = 0;
  const auto [end, error] =
      std::from_chars(header->data(), header->data() + header->size(), length);
  // The whole value must be a number that fits: "12a" or an overflow counts as no length, and the
  // download is then bounded by its chunks alone.
  if (error != std::errc() || end != header->data() + header->size()) return std::nullopt;
  return length;
}

}  // namespace

Updater::Updater(UpdaterSettings settings, net::HttpClient client)
    : settings_(std::move(settings)), client_(std::move(client)) {}

nlohmann::json Updater::check() {
  const Version current = running_version(settings_.current_version);
  const std::string url =
      check_url(settings_.endpoint, build_target(), build_arch(), settings_.current_version);
  require_allowed_url(url, "update endpoint");
  net::Response response;
  try {
    response =
        client_.send({net::Method::Get, url, {{"Accept", "application/json"}}, std::nullopt});
  } catch (const net::HttpError& error) {
    refuse("the update check failed: " + error.describe());
  }
  std::optional<UpdateOffer> offer;
  try {
    offer = read_check_answer(response.status, response.body, current);
  } catch (const UpdateRefused& refused) {
    // Rethrown through refuse so that the reason is logged too.
    refuse(refused.what());
  }
  // Becomes JSON null, which tells the caller that there is no update.
  if (!offer) return nullptr;

  std::uint32_t rid = 0;
  {
    std::lock_guard lock(mutex_);
    // Every offer gets a fresh handle, even for a version offered before; earlier handles stay
    // usable.
    rid = next_rid_++;
    offers_[rid] = *offer;
  }
  log::info(log_target, "update " + offer->version + " offered");
  return {{"rid", rid},
          {"currentVersion", settings_.current_version},
          {"version", offer->version},
          {"date", offer->date ? nlohmann::json(*offer->date) : nlohmann::json(nullptr)},
          {"body", offer->notes}};
}

UpdateOffer Updater::offer(std::uint32_t rid) {
  std::lock_guard lock(mutex_);
  const auto it = offers_.find(rid);
  if (it == offers_.end()) throw UpdateRefused("no update was offered under this handle");
  // A copy, so the caller can go on using it without the lock and after the entry is erased.
  return it->second;
}

void Updater::download_and_install(std::uint32_t rid, const ProgressSink& progress) {
  const UpdateOffer update = offer(rid);
  // Tried, not waited for: a second install is refused at once. The lock is held until this
  // function returns or throws.
  std::unique_lock installing(installing_, std::try_to_lock);
  if (!installing.owns_lock()) throw UpdateRefused("an update is being installed already");

  PublicKey key;
  Signature signature;
  try {
    // Both are parsed before the download, so an unreadable key or signature costs no transfer.
    key = parse_public_key(settings_.pubkey);
    signature = parse_signature(update.signature);
  } catch (const SignatureError& error) {
    refuse(std::string("the update cannot be verified: ") + error.what());
  }
  const std::string bytes = download(rid, update, progress);
  try {
    // Must come before the install; the same bytes in memory are verified and then written.
    verify(key, signature, bytes);
  } catch (const SignatureError& error) {
    refuse(std::string("the update was not installed: ") + error.what());
  }
  try {
    install_executable(settings_.executable, bytes);
  } catch (const InstallError& error) {
    refuse(error.what());
  }
  {
    std::lock_guard lock(mutex_);
    // Erased only after success, so a failed attempt can be repeated with the same handle.
    offers_.erase(rid);
  }
  log::info(log_target, "update " + update.version + " installed");
}

std::string Updater::download(std::uint32_t rid, const UpdateOffer& update,
                              const ProgressSink& progress) const {
  require_allowed_url(update.url, "update's address");
  std::string bytes;
  bool too_big = false;
  net::StreamResult result;
  try {
    result = client_.stream(
        {net::Method::Get, update.url, {{"Accept", "application/octet-stream"}}, std::nullopt},
        [&](const net::ResponseHead& head) {
          net::require_success(head);
          const auto length = content_length(head);
          // Sets the flag and returns false in one expression. A missing length passes, since the
          // chunk check below still applies.
          if (length && *length > max_update_bytes) return !(too_big = true);
          progress(
              {{"rid", rid},
               {"event", "Started"},
               {"data",
                {{"contentLength", length ? nlohmann::json(*length) : nlohmann::json(nullptr)}}}});
          return true;
        },
        [&](std::string_view chunk) {
          // Checked before appending, so the buffer never grows past the limit whatever length was
          // announced.
          if (bytes.size() + chunk.size() > max_update_bytes) return !(too_big = true);
          bytes.append(chunk);
          progress(
              {{"rid", rid}, {"event", "Progress"}, {"data", {{"chunkLength", chunk.size()}}}});
          return true;
        });
  } catch (const net::HttpError& error) {
    refuse("the update could not be downloaded: " + error.describe());
  }
  // Looked at before `completed`, so that a download stopped for its size is reported as such.
  if (too_big) refuse("the update is larger than allowed");
  if (!result.completed) refuse("the update could not be downloaded");
  // Says only that the transfer is over; verification and install are still to come.
  progress({{"rid", rid}, {"event", "Finished"}});
  return bytes;
}

}  // namespace quillbay::update
