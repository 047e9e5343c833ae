#pragma once
// What the sign-in reads from one HTML page of the identity provider.
#include <string>
#include <string_view>

namespace quillbay::abaninja::login {

struct LoginPage {
  bool has_otp = false;     // the page's forms hold exactly one input#otp
  std::string form_action;  // the action of the first form[action]
};

// Parses the UTF-8 text by the HTML5 rules (which repair any markup). Throws
// AppError abaninja/login-failed when no form has an action attribute.
LoginPage parse_login_page(std::string_view html);

}  // namespace quillbay::abaninja::login
