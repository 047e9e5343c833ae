#include "abaninja/api/tenants_command.h"

#include "abaninja/api/tenants.h"
#include "domain/app_error.h"

namespace quillbay::abaninja::api {

nlohmann::ordered_json tenants_of_signed_in(shell::Mutexed<AbaninjaState>& state,
                                            const std::optional<std::string>& with_logos) {
  const auto guard = state.lock();
  const AbaClient* client = guard->client();
  if (!client) throw new_app_error("abaninja/login-required", "Abaninja user is not signed in");
  nlohmann::ordered_json tenants = nlohmann::ordered_json::array();
  for (const TenantInfo& tenant : list_tenants(*client, with_logos)) {
    tenants.push_back(serialize_tenant_info(tenant));
  }
  return tenants;
}

}  // namespace quillbay::abaninja::api
