/*
 * Finds in a login page the address its form posts to and whether it asks for a one-time code.
 * Gumbo parses the text into a tree, one walk over that tree collects the matches, and
 * parse_login_page turns them into a result or an error.
 */
#include "abaninja/login/login_page.h"

#include <gumbo.h>

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "abaninja/login/login_codes.h"
#include "domain/app_error.h"

namespace quillbay::abaninja::login {
namespace {

// Owns the Gumbo tree, which must be released exactly once, hence no copies. Nodes from document()
// are good only while this object lives.
class ParsedHtml {
 public:
  explicit ParsedHtml(std::string_view html) {
    options_.max_errors = 0;  // parse errors are of no use here; keep none
    output_ = gumbo_parse_with_options(&options_, html.data(), html.size());
    if (output_ == nullptr) throw std::bad_alloc();
  }
  ~ParsedHtml() { gumbo_destroy_output(&options_, output_); }
  ParsedHtml(const ParsedHtml&) = delete;
  ParsedHtml& operator=(const ParsedHtml&) = delete;

  const GumboNode* document() const { return output_->document; }

 private:
  GumboOptions options_ = kGumboDefaultOptions;
  GumboOutput* output_ = nullptr;
};

// The namespace test keeps out elements of the same name inside embedded SVG or MathML.
bool is_html_element(const GumboNode* node, GumboTag tag) {
  return node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == tag &&
         node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

const char* attribute(const GumboNode* node, const char* name) {
  const GumboAttribute* found = gumbo_get_attribute(&node->v.element.attributes, name);
  return found == nullptr ? nullptr : found->value;
}

// "form[action]" and "input#otp" below the matched forms, in document order.
// The walk keeps its own stack: a page nested very deeply cannot exhaust the
// thread's stack. Template contents are not part of the document, as in a
// browser's querySelectorAll.
struct Matches {
  std::optional<std::string> first_action;
  int otp_inputs = 0;
};

Matches match_forms(const GumboNode* document) {
  Matches matches;
  std::vector<std::pair<const GumboNode*, bool>> pending = {{document, false}};
  while (!pending.empty()) {
    const auto [node, in_form] = pending.back();
    pending.pop_back();
    // Skips text and comments, and also template nodes, whose type differs from that of an
    // ordinary element.
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT) continue;

    bool below_form = in_form;
    if (node->type == GUMBO_NODE_ELEMENT) {
      if (is_html_element(node, GUMBO_TAG_FORM)) {
        if (const char* action = attribute(node, "action")) {
          // Copies the text, so the action outlives the tree. Later forms do not replace it, but
          // their inputs still count.
          if (!matches.first_action) matches.first_action = action;
          // Set only for a form with an action, and passed on to all its descendants; an input#otp
          // in a form without one is not counted.
          below_form = true;
        }
      } else if (in_form && is_html_element(node, GUMBO_TAG_INPUT)) {
        const char* id = attribute(node, "id");
        if (id != nullptr && std::strcmp(id, "otp") == 0) ++matches.otp_inputs;
      }
    }
    const GumboVector& children =
        node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
    // Pushed last to first, because the stack returns the newest entry first: of children A and B,
    // A is popped first and its whole subtree is done before B. This is what makes first_action
    // the first in document order.
    for (unsigned int i = children.length; i > 0; --i) {
      pending.emplace_back(static_cast<const GumboNode*>(children.data[i - 1]), below_form);
    }
  }
  return matches;
}

}  // namespace

LoginPage parse_login_page(std::string_view html) {
  const ParsedHtml parsed(html);
  Matches matches = match_forms(parsed.document());
  if (!matches.first_action) {
    throw new_app_error(login_failed_code, "Could not find form[action] value in DOM!");
  }
  // Two or more matching inputs give false, just as none does.
  return LoginPage{matches.otp_inputs == 1, std::move(*matches.first_action)};
}

}  // namespace quillbay::abaninja::login
