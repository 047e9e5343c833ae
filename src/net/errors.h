#pragma once
// From HTTP failures to AppErrors. A request that failed before any answer
// began is a network issue, whatever the caller's code; every other failure
// keeps the caller's code. No message holds a URL's query, a header or a body.
#include <exception>
#include <string_view>
#include <utility>

#include "domain/app_error.h"
#include "net/http_client.h"
#include "net/http_error.h"

namespace quillbay::net {

inline constexpr std::string_view network_issues_code = "shared/network-issues";

// The network rule for one HttpError; the message is its description.
AppError network_app_error(std::string_view code, const HttpError& error);

// Runs `body`; an HttpError it throws becomes the AppError of the network rule,
// any other library exception the AppError with `code` and its description.
// An AppError, and an HttpError of kind Aborted (the caller's own doing, no
// failure to report), pass through unchanged.
template <class F>
auto or_network_error(std::string_view code, F&& body) -> decltype(body()) {
  try {
    return std::forward<F>(body)();
  } catch (const AppError&) {
    throw;
  } catch (const HttpError& error) {
    if (error.kind() == HttpErrorKind::Aborted) throw;
    throw network_app_error(code, error);
  } catch (const std::exception& error) {
    throw to_app_error(code, describe_exception(error));
  }
}

// An answer rejected for its status: the message names the status and the URL
// without user name, query or fragment, never a header.
AppError status_error(std::string_view code, const ResponseHead& head);

}  // namespace quillbay::net
