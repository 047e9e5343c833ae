/*
 * Words HTTP failures and rejected statuses as AppErrors, choosing the code by whether the request
 * itself failed.
 */
#include "net/errors.h"

#include <fmt/format.h>

#include "net/url.h"

namespace quillbay::net {
namespace {

std::string url_for_message(const std::string& url) {
  try {
    return Url::parse(url).without_query();
  } catch (const UrlError&) {
    // A URL that cannot be parsed is left out whole, since its query cannot be separated.
    return "(unreadable URL)";
  }
}

}  // namespace

AppError network_app_error(std::string_view code, const HttpError& error) {
  const std::string_view effective =
      error.kind() == HttpErrorKind::Request ? network_issues_code : code;
  return new_app_error(effective, error.describe());
}

AppError status_error(std::string_view code, const ResponseHead& head) {
  return new_app_error(code, fmt::format("Response {{ status: {}, url: \"{}\" }}", head.status,
                                         url_for_message(head.url)));
}

}  // namespace quillbay::net
