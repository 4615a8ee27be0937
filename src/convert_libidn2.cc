// convert_domain by IDNA2008 (UTS #46 non-transitional processing): GNU
// libidn2's idn2_to_ascii_8z on the domain converted to UTF-8 by iconv.
#include <iconv.h>
#include <idn2.h>
#include <langinfo.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "convert.h"
#include "failure.h"

namespace velmora {
namespace {

class owned_iconv {
public:
  explicit owned_iconv(iconv_t cd) : cd_(cd) {}
  ~owned_iconv() {
    if (opened())
      iconv_close(cd_);
  }
  owned_iconv(const owned_iconv&) = delete;
  owned_iconv& operator=(const owned_iconv&) = delete;
  bool opened() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

private:
  iconv_t cd_;
};

// Converts all of `in` with `cd` into `out`, growing it as needed; false
// when the input is invalid or cut short in the character set.
bool convert_all(iconv_t cd, std::string_view in, std::string& out) {
  char* in_cursor = const_cast<char*>(in.data());
  std::size_t in_left = in.size();
  std::size_t used = 0;
  bool input_read = false;
  out.resize(4 * in.size() + 16);
  for (;;) {
    char* out_cursor = out.data() + used;
    std::size_t out_left = out.size() - used;
    // Once the input is read, a call without input ends the text: a
    // stateful encoding writes its closing shift sequence.
    std::size_t done = input_read ? iconv(cd, nullptr, nullptr, &out_cursor, &out_left)
                                  : iconv(cd, &in_cursor, &in_left, &out_cursor, &out_left);
    used = static_cast<std::size_t>(out_cursor - out.data());
    if (done == static_cast<std::size_t>(-1)) {
      if (errno != E2BIG)
        return false;  // EILSEQ, or EINVAL: a sequence cut short at the end
      out.resize(2 * out.size());
    } else if (!input_read) {
      input_read = true;
    } else {
      break;
    }
  }
  out.resize(used);
  return true;
}

// The domain in UTF-8, or nothing when the character set cannot read it:
// an unknown name, invalid bytes, a sequence cut short, or a NUL the
// conversion made up, which would cut the domain.
bool to_utf8(const char* domain, const char* charset, std::string& utf8) {
  // An empty CHARSET names no character set; as Libidn does, the domain is
  // then read in the program's own locale, the C locale.
  if (charset[0] == '\0')
    charset = nl_langinfo(CODESET);
  owned_iconv cd(iconv_open("UTF-8", charset));
  if (!cd.opened())
    return false;
  if (!convert_all(cd.get(), domain, utf8))
    return false;
  return utf8.find('\0') == std::string::npos;
}

}  // namespace

const bool convert_domain_reads_charset = true;

malloced_string convert_domain(const char* domain, const char* charset) {
  std::string utf8;
  int code = IDN2_ICONV_FAIL;
  char* converted = nullptr;
  if (to_utf8(domain, charset, utf8))
    code = idn2_to_ascii_8z(utf8.c_str(), &converted, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
  malloced_string owned(converted);
  if (code != IDN2_OK)
    throw conversion_failure(code, idn2_strerror(code));
  return owned;
}

}  // namespace velmora
