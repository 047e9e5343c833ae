/*
 * Connects the page's sign-in commands to the login functions. Each handler passes on the app's
 * one shared sign-in state, together with any arguments it reads, and turns the outcome into JSON.
 * The state is handed over still behind its mutex, so locking is left to the login functions.
 */
#include "abaninja/commands.h"

#include "abaninja/login/abaninja_state.h"
#include "abaninja/login/sign_in.h"
#include "shell/state.h"

namespace quillbay::abaninja {
namespace {

using nlohmann::json;

shell::Mutexed<AbaninjaState>& abaninja_state(shell::App& app) {
  return app.state<shell::Mutexed<AbaninjaState>>();
}

json sign_in_command(shell::App& app, const shell::Args& args) {
  const std::string username = args.text("username");
  const std::string password = args.text("password");
  return std::string(
      login::outcome_text(login::abaninja_sign_in(abaninja_state(app), username, password)));
}

json otp_command(shell::App& app, const shell::Args& args) {
  const std::string otp = args.text("otp");
  login::abaninja_otp(abaninja_state(app), otp);
  return nullptr;
}

json is_signed_in_command(shell::App& app, const shell::Args&) {
  return login::abaninja_is_signed_in(abaninja_state(app));
}

}  // namespace

// The page calls the commands by these names, so a renamed entry breaks its calls.
void register_login_commands(lib::CommandTable& table) {
  table.add("abaninja_sign_in", sign_in_command);
  table.add("abaninja_otp", otp_command);
  table.add("abaninja_is_signed_in", is_signed_in_command);
}

}  // namespace quillbay::abaninja
