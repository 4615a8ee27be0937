#include "punycode_codec.h"

#include <cstdint>

#include "size_limits.h"
#include "unicode.h"

namespace velmora {
namespace {

// RFC 3492's parameters. 32-bit arithmetic: every delta of at most
// max_argument_bytes code points fits it ((0x10FFFF - 0x80) * 1024 and the
// increments stay below 2^31), and it needs nothing of libgcc on 32-bit
// machines.
using number = std::uint32_t;
constexpr number base = 36, tmin = 1, tmax = 26, skew = 38, damp = 700, initial_bias = 72, initial_n = 0x80;

// The bias after a delta, damped the first time (RFC 3492 6.1).
number adapt(number delta, number points, bool first) {
  delta = first ? delta / damp : delta / 2;
  delta += delta / points;
  number k = 0;
  for (; delta > ((base - tmin) * tmax) / 2; k += base)
    delta /= base - tmin;
  return k + (base - tmin + 1) * delta / (delta + skew);
}

// The threshold of the digit at `k` under `bias`.
number threshold(number k, number bias) {
  return k <= bias ? tmin : k >= bias + tmax ? tmax : k - bias;
}

char digit(number d) {
  return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

// The value of a digit, or base where it is none.
number value_of(char c) {
  if (c >= 'a' && c <= 'z')
    return static_cast<number>(c - 'a');
  if (c >= '0' && c <= '9')
    return static_cast<number>(c - '0' + 26);
  return base;
}

}  // namespace

std::size_t punycode_encode(const char32_t* code_points, std::size_t count, char* out, std::size_t most) {
  std::size_t length = 0;
  auto put = [&](char c) {
    if (out != nullptr && length < most)
      out[length] = c;
    ++length;
  };
  std::size_t basic = 0;
  for (std::size_t i = 0; i < count; ++i)
    if (code_points[i] < 0x80) {
      put(static_cast<char>(code_points[i]));
      ++basic;
    }
  if (basic > 0)
    put('-');
  number n = initial_n, delta = 0, bias = initial_bias;
  for (std::size_t handled = basic; handled < count; ++delta, ++n) {
    char32_t next = 0x10FFFF;
    for (std::size_t i = 0; i < count; ++i)
      if (code_points[i] >= n && code_points[i] < next)
        next = code_points[i];
    delta += (next - n) * static_cast<number>(handled + 1);
    n = next;
    for (std::size_t i = 0; i < count; ++i) {
      if (code_points[i] < n)
        ++delta;
      if (code_points[i] != n)
        continue;
      // The variable-length integer delta, one digit a step.
      number q = delta;
      for (number k = base;; k += base) {
        const number t = threshold(k, bias);
        if (q < t)
          break;
        put(digit(t + (q - t) % (base - t)));
        q = (q - t) / (base - t);
      }
      put(digit(q));
      if (length > most)
        return most + 1;
      bias = adapt(delta, static_cast<number>(handled + 1), handled == basic);
      delta = 0;
      ++handled;
    }
  }
  return length > most ? most + 1 : length;
}

std::size_t punycode_decode(std::string_view text, char32_t* out, std::size_t capacity) {
  // The basic code points stand before the last hyphen.
  std::size_t delimiter = text.size();
  while (delimiter > 0 && text[delimiter - 1] != '-')
    --delimiter;
  std::size_t count = 0;
  if (delimiter > 0) {
    if (delimiter - 1 > capacity)
      return no_code_points;
    for (std::size_t i = 0; i + 1 < delimiter; ++i)
      out[count++] = static_cast<unsigned char>(text[i]);
  }
  constexpr number limit = 0x7FFFFFFF;
  number n = initial_n, i = 0, bias = initial_bias;
  for (std::size_t in = delimiter; in < text.size();) {
    const number old_i = i;
    number w = 1;
    for (number k = base;; k += base) {
      if (in == text.size())
        return no_code_points;
      const number d = value_of(text[in++]);
      if (d >= base || d > (limit - i) / w)
        return no_code_points;
      i += d * w;
      const number t = threshold(k, bias);
      if (d < t)
        break;
      if (w > limit / (base - t))
        return no_code_points;
      w *= base - t;
    }
    const number points = static_cast<number>(count + 1);
    bias = adapt(i - old_i, points, old_i == 0);
    if (i / points > limit - n)
      return no_code_points;
    n += i / points;
    i %= points;
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF) || count == capacity)
      return no_code_points;
    for (std::size_t move = count; move > i; --move)
      out[move] = out[move - 1];
    out[i++] = n;
    ++count;
  }
  return count;
}

}  // namespace velmora
