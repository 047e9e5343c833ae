// The run's settings as each feature receives them from the run routine.
#include "lib/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "lib/configuration.h"
#include "lib/run.h"

namespace quillbay::lib {
namespace {

constexpr const char* key = "phc_test0000000000000000000000000000000000000000";

// Sets an environment variable for as long as it lives.
class ScopedVariable {
 public:
  // Only the pointer to the name is kept, so the name must outlive the object. The string literals
  // used here do.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv runs, because the text getenv points to may change or
    // vanish with that call.
    if (const char* old = std::getenv(name)) saved_ = old;
    setenv(name, value, 1);
  }
  ~ScopedVariable() {
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      // A variable that was unset is removed again, not left behind empty, since the two can mean
      // different things to a reader.
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// The variables must be set before load_settings() runs, and they return to their old values when
// the test ends.
TEST(Settings, AnalyticsTakesEndpointAndKeyFromTheSettings) {
  const ScopedVariable endpoint("QUILLBAY_ANALYTICS_ENDPOINT", "http://127.0.0.1:9/i/v0/e/");
  const ScopedVariable api_key("QUILLBAY_ANALYTICS_KEY", key);
  const analytics::AnalyticsOptions options = analytics_options(load_settings());
  EXPECT_EQ(options.endpoint, "http://127.0.0.1:9/i/v0/e/");
  EXPECT_EQ(options.api_key, key);
  EXPECT_EQ(options.app_name, product_name);
  EXPECT_EQ(options.app_version, version);
}

// The word "off" must give an empty optional and not be taken as an address.
TEST(Settings, AnalyticsIsOffWhenTheEndpointSaysSo) {
  const ScopedVariable endpoint("QUILLBAY_ANALYTICS_ENDPOINT", "off");
  EXPECT_FALSE(analytics_options(load_settings()).endpoint);
}

TEST(Settings, TheSignInTakesTheThreeAbaninjaBases) {
  const ScopedVariable idp("QUILLBAY_ABANINJA_IDP_BASE", "http://127.0.0.1:7/");
  const ScopedVariable web("QUILLBAY_ABANINJA_WEB_BASE", "http://127.0.0.1:8");
  const ScopedVariable api("QUILLBAY_ABANINJA_API_BASE", "http://localhost:9");
  const auto login = abaninja_login_settings(load_settings());
  EXPECT_EQ(login.idp_base, "http://127.0.0.1:7");
  EXPECT_EQ(login.web_base, "http://127.0.0.1:8");
  EXPECT_EQ(login.api_base, "http://localhost:9");
}

}  // namespace
}  // namespace quillbay::lib
