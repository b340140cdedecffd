// Word lists for generated items: what people put in a personal calendar,
// in several languages, with non-ASCII letters where real calendars have them.
#pragma once

#include <span>
#include <string_view>

namespace kavo::bench {

std::span<const std::string_view> EventTitles();
std::span<const std::string_view> TaskTitles();
std::span<const std::string_view> Places();
std::span<const std::string_view> DescriptionSentences();

}  // namespace kavo::bench
