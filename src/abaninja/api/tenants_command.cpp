#include "abaninja/api/tenants_command.h"

#include "abaninja/api/tenants.h"

namespace quillbay::abaninja::api {

nlohmann::ordered_json tenants_of_signed_in(shell::Mutexed<AbaninjaState>& state,
                                            const std::optional<std::string>& with_logos) {
  const auto guard = state.lock();
  nlohmann::ordered_json tenants = nlohmann::ordered_json::array();
  for (const TenantInfo& tenant : list_tenants(guard->signed_in_client(), with_logos)) {
    tenants.push_back(serialize_tenant_info(tenant));
  }
  return tenants;
}

}  // namespace quillbay::abaninja::api
