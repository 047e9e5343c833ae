#pragma once
// The tenant list with which the page fills its tenant choice.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "abaninja/api/aba_client.h"
#include "abaninja/api/records.h"
#include "domain/types.h"

namespace quillbay::abaninja::api {

// One tenant as the page receives it.
struct TenantInfo {
  std::string uuid;
  std::string name;
  std::optional<std::string> initials;
  std::optional<std::string> initials_color;
  std::optional<std::string> logo;
  std::optional<domain::Language> language;  // from the tenant's locale

  bool operator==(const TenantInfo&) const = default;
};

// One TenantInfo per record, in the same order.
std::vector<TenantInfo> tenant_infos_from_aba(const std::vector<AbaTenant>& tenants);

// {uuid, name, initials, initials_color, logo, language} in this order; absent
// fields and an unknown language are null.
nlohmann::ordered_json serialize_tenant_info(const TenantInfo& tenant);

// The tenants of the list at `url`: one page only, its `meta` ignored.
// Throws AppError (abaninja/get-tenants-failed, or the token's or network code).
std::vector<TenantInfo> get_tenants(const AbaClient& client, const std::string& url);

// What the command abaninja_tenants answers for `with_logos`: the accounts
// when none; the companies of the first account for "."; the companies of
// the account with that id for any other text.
std::vector<TenantInfo> list_tenants(const AbaClient& client,
                                     const std::optional<std::string>& with_logos);

}  // namespace quillbay::abaninja::api
