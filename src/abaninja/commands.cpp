#include "abaninja/commands.h"

#include "abaninja/api/tenants_command.h"
#include "abaninja/login/abaninja_state.h"
#include "abaninja/login/sign_in.h"
#include "shell/app.h"
#include "shell/state.h"

namespace quillbay::abaninja {
namespace {

shell::Mutexed<AbaninjaState>& abaninja_state(shell::App& app) {
  return app.state<shell::Mutexed<AbaninjaState>>();
}

shell::Outgoing sign_in_command(shell::App& app, const shell::Args& args) {
  const std::string username = args.text("username");
  const std::string password = args.text("password");
  return std::string(
      login::outcome_text(login::abaninja_sign_in(abaninja_state(app), username, password)));
}

shell::Outgoing otp_command(shell::App& app, const shell::Args& args) {
  const std::string otp = args.text("otp");
  login::abaninja_otp(abaninja_state(app), otp);
  return nullptr;
}

shell::Outgoing is_signed_in_command(shell::App& app, const shell::Args&) {
  return login::abaninja_is_signed_in(abaninja_state(app));
}

shell::Outgoing tenants_command(shell::App& app, const shell::Args& args) {
  const std::optional<std::string> with_logos = args.optional_text("withLogos");
  return api::tenants_of_signed_in(abaninja_state(app), with_logos);
}

}  // namespace

shell::CommandList abaninja_commands() {
  return {
      {"abaninja_sign_in", sign_in_command},
      {"abaninja_otp", otp_command},
      {"abaninja_is_signed_in", is_signed_in_command},
      {"abaninja_tenants", tenants_command},
  };
}

}  // namespace quillbay::abaninja
