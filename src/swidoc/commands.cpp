/*
 * Adapts the page's account commands to the sign-in functions, run on the SwidocState the app
 * holds; an AppError thrown by a refused sign-in passes through, since nothing is caught here.
 */
#include "swidoc/commands.h"

#include "shell/app.h"
#include "swidoc/sign_in.h"
#include "swidoc/swidoc_state.h"

namespace quillbay::swidoc {
namespace {

shell::Outgoing sign_in_command(shell::App& app, const shell::Args& args) {
  const std::string token = args.text("token");
  sign_in(app.state<SwidocState>(), token);
  return nullptr;
}

shell::Outgoing silent_sign_in_command(shell::App& app, const shell::Args&) {
  // The bool is itself the reply, so a missing token reaches the page as false, not as an error.
  return silent_sign_in(app.state<SwidocState>());
}

shell::Outgoing sign_out_command(shell::App& app, const shell::Args&) {
  sign_out(app.state<SwidocState>());
  return nullptr;
}

}  // namespace

shell::CommandList swidoc_commands() {
  return {
      {"swidoc_sign_in", sign_in_command},
      {"swidoc_silent_sign_in", silent_sign_in_command},
      {"swidoc_sign_out", sign_out_command},
  };
}

}  // namespace quillbay::swidoc
