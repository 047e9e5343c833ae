#pragma once
// The error codes of the web sign-in.
#include <string_view>

namespace quillbay::abaninja::login {

inline constexpr std::string_view login_failed_code = "abaninja/login-failed";
inline constexpr std::string_view login_invalid_code = "abaninja/login-invalid";
inline constexpr std::string_view otp_invalid_code = "abaninja/otp-invalid";
inline constexpr std::string_view login_required_code = "abaninja/login-required";

}  // namespace quillbay::abaninja::login
