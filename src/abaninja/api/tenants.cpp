#include "abaninja/api/tenants.h"

namespace quillbay::abaninja::api {
namespace {

constexpr std::string_view get_tenants_failed = "abaninja/get-tenants-failed";
// The page sends this to ask for the companies of the first account.
constexpr std::string_view first_account = ".";

template <class T>
nlohmann::ordered_json or_null(const std::optional<T>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

std::vector<TenantInfo> accounts(const AbaClient& client) {
  return get_tenants(client, client.url({"webapi", "accounts"}));
}

std::vector<TenantInfo> companies(const AbaClient& client, std::string_view account) {
  return get_tenants(client, client.url({"webapi", "accounts", account, "companies"}));
}

}  // namespace

std::vector<TenantInfo> tenant_infos_from_aba(const std::vector<AbaTenant>& tenants) {
  std::vector<TenantInfo> infos;
  infos.reserve(tenants.size());
  for (const AbaTenant& tenant : tenants) {
    // The values are matched by position to TenantInfo's fields. Several neighbours share one
    // type, so a changed order would still compile and put texts under the wrong names.
    infos.push_back({tenant.uuid, tenant.name, tenant.initials, tenant.initials_color,
                     tenant.logo_url,
                     tenant.locale ? domain::language_from_locale(*tenant.locale) : std::nullopt});
  }
  return infos;
}

// Absent values are written as null, so each object has the same six keys.
nlohmann::ordered_json serialize_tenant_info(const TenantInfo& tenant) {
  nlohmann::ordered_json out;
  out["uuid"] = tenant.uuid;
  out["name"] = tenant.name;
  out["initials"] = or_null(tenant.initials);
  out["initials_color"] = or_null(tenant.initials_color);
  out["logo"] = or_null(tenant.logo);
  out["language"] = tenant.language ? nlohmann::ordered_json(domain::to_number(*tenant.language))
                                    : nlohmann::ordered_json(nullptr);
  return out;
}

std::vector<TenantInfo> get_tenants(const AbaClient& client, const std::string& url) {
  return tenant_infos_from_aba(
      client.get_json<std::vector<AbaTenant>>(url, get_tenants_failed).data);
}

std::vector<TenantInfo> list_tenants(const AbaClient& client,
                                     const std::optional<std::string>& with_logos) {
  if (!with_logos) return accounts(client);
  if (*with_logos != first_account) return companies(client, *with_logos);
  const std::vector<TenantInfo> all = accounts(client);
  // Without an account there is no id for the second request, and front() on an empty vector is
  // undefined.
  if (all.empty()) return {};
  return companies(client, all.front().uuid);
}

}  // namespace quillbay::abaninja::api
