#pragma once
// What the shell needs of the compiled-in application configuration.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quillbay::shell {

struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";
  std::string title;
  int width = 860, height = 710;
  int min_width = 640, min_height = 480;
  bool resizable = true;
  bool decorations = true;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  WindowConfig window;
  std::string content_security_policy;
  // Plugin name -> the commands the page may call.
  std::map<std::string, std::set<std::string>> permissions;
};

}  // namespace quillbay::shell
