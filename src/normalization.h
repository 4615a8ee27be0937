#pragma once

#include <cstddef>

namespace velmora {

// The NFC form of `count` code points (Unicode 14.0's canonical
// decompositions, combining classes and compositions, and Hangul's
// algorithmic ones) into `out`, of `capacity` code points: its length, or
// no_code_points when the decomposed text does not fit (four code points
// for each one given always do).
std::size_t to_nfc(const char32_t* text, std::size_t count, char32_t* out, std::size_t capacity);

// Whether `count` code points are in NFC; `scratch` has room for four
// code points for each.
bool is_nfc(const char32_t* text, std::size_t count, char32_t* scratch);

}  // namespace velmora
