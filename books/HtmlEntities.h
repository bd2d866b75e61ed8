// The named character references of HTML 4 (&nbsp; &mdash; &laquo; ...), which XHTML documents
// use without declaring them. The table is made by scripts/make-entity-table.
#pragma once

#include <string_view>

namespace xml {

// The character that `name` (without & and ;) stands for, or 0 when HTML 4 names none.
char32_t HtmlEntity(std::string_view name);

}  // namespace xml
