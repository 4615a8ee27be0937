#pragma once

#include <cstddef>

namespace velmora {

// Whether a label of `count` code points (in NFC, ASCII letters in lower
// case, as a sender takes it) passes IDNA2008's label rules (RFC 5891
// 5.4): no hyphen at either end nor "--" in its third and fourth places,
// not beginning with a combining mark, every code point PVALID, or
// CONTEXTJ or CONTEXTO and where RFC 5892's rule for it takes it, and RFC
// 5893's Bidi rule where it holds a right-to-left character.
bool is_idna2008_label(const char32_t* label, std::size_t count);

// Whether the zero-width non-joiner or joiner at `position` of `text`
// stands where RFC 5892's CONTEXTJ rule (A.1, A.2) takes it: after a
// virama, or (the non-joiner) between letters that join across it.
bool is_joiner_allowed(const char32_t* text, std::size_t count, std::size_t position);

}  // namespace velmora
