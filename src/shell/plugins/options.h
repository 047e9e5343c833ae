#pragma once
// Option objects of plugin commands. An option the shell does not support is
// refused rather than dropped, so the page never believes it took effect.
#include <initializer_list>
#include <string_view>

#include "shell/args.h"

namespace quillbay::shell {

// Refuses a key of `args` outside `known`.
void refuse_unknown_keys(const Args& args, std::initializer_list<std::string_view> known);

// The object under `key` as arguments of their own, so that its fields decode
// with the same refusals; missing or null is an empty object. Its keys must
// be among `known`.
Args option_args(const Args& args, std::string_view key,
                 std::initializer_list<std::string_view> known);

}  // namespace quillbay::shell
