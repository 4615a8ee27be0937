#pragma once

namespace velmora::messages {

// Every fixed message the program writes in place of a result, with no
// line end, in the order its checks run; the conversion's message, which
// carries the IDNA library's code and text, is written by write_failure.
inline constexpr const char too_long[] = "address too long";
inline constexpr const char no_at[] = "not valid at";
inline constexpr const char right_bracket[] = "no valid domain name with RB";
inline constexpr const char left_bracket[] = "not valid leftbracket";
inline constexpr const char line_break[] = "not valid line break";
inline constexpr const char text_after[] = "not valid text after address";
inline constexpr const char charset[] = "not valid charset";
inline constexpr const char display_name[] = "not valid display name";
inline constexpr const char local_part[] = "not valid local part";
inline constexpr const char domain[] = "not valid domain";

inline constexpr const char* all[] = {too_long,   no_at,   right_bracket, left_bracket, line_break,
                                      text_after, charset, display_name,  local_part,   domain};

}  // namespace velmora::messages
