#pragma once
// The link of one document's PDF, asked anew for every fetch: each kind has
// its own request and answer. The link is fetched later without the bearer
// token.
#include <string>
#include <string_view>

#include "abaninja/api/aba_client.h"
#include "domain/types.h"

namespace quillbay::abaninja::api {

// The link as AbaNinja gives it, unchecked: the fetch refuses one that is no
// absolute http(s) URL, as it refuses any other failed fetch. Throws AppError
// with the kind's code (for example abaninja/invoice-url-failed), or the
// token's or network code.
std::string resolve_pdf_url(const AbaClient& client, std::string_view tenant,
                            const domain::Document& document);

// The URL of the credit-note request.
std::string credit_note_url(const AbaClient& client, std::string_view tenant,
                            std::string_view remote_id);

// The body of the credit-note request, compact, keys in this order:
// {"action":"downloadPdf","invoice_date":"YYYY-MM-DD"}.
std::string serialize_pdf_action_body(const domain::Date& invoice_date);

}  // namespace quillbay::abaninja::api
