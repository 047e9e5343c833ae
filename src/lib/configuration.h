#pragma once
// The compiled-in application configuration.
#include <string_view>

#include "lib/settings.h"
#include "shell/config.h"

namespace quillbay::lib {

inline constexpr std::string_view product_name = "Quillbay";
extern const std::string_view version;  // this build's
inline constexpr std::string_view identifier = "app.quillbay.desktop";
inline constexpr std::string_view database_connection = "sqlite:default.db";

// The page's content-security policy; its image hosts follow the bases.
std::string content_security_policy(const Settings& settings);

shell::AppConfig app_config(const Settings& settings);

}  // namespace quillbay::lib
