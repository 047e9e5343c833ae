/*
 * Adapts the page's three account calls to functions on the app's SwidocState and enters them in
 * the command table by name.
 */
#include "swidoc/commands.h"

#include "swidoc/sign_in.h"
#include "swidoc/swidoc_state.h"

namespace quillbay::swidoc {

nlohmann::json swidoc_sign_in(shell::App& app, const shell::Args& args) {
  const std::string token = args.text("token");
  // An AppError from sign_in passes through untouched, so null comes back just for success.
  sign_in(app.state<SwidocState>(), token);
  return nullptr;
}

nlohmann::json swidoc_silent_sign_in(shell::App& app, const shell::Args&) {
  return silent_sign_in(app.state<SwidocState>());
}

nlohmann::json swidoc_sign_out(shell::App& app, const shell::Args&) {
  sign_out(app.state<SwidocState>());
  return nullptr;
}

void add_swidoc_commands(lib::CommandTable& table) {
  table.add("swidoc_sign_in", swidoc_sign_in);
  table.add("swidoc_silent_sign_in", swidoc_silent_sign_in);
  table.add("swidoc_sign_out", swidoc_sign_out);
}

}  // namespace quillbay::swidoc
