// Reading a date-time value out of a text through a template of the date
// token language: the reverse of src_format_date.
#pragma once

#include <optional>
#include <string_view>

namespace rt {
class DateTime;
}

namespace core {

// Walks the template and the text in step: each literal character of the
// template skips one character of the text unread, and each token reads
// its field (src_date_reverse_token). Fields no token sets are 1 January of
// the current year, 00:00:00. The date is built in the time-zone setting
// with carry (30 February is 1 or 2 March) and, after a {Z} or {ZZ}, moved
// from the written offset to the local one.
//
// Nullopt when the template has no "{", when a token does not match the
// text, when no token is read at all, and when the fields give no date of
// 1970..3000.
std::optional<double> src_extract_date(const rt::DateTime& clock, std::string_view date_template, std::string_view text);

}  // namespace core
