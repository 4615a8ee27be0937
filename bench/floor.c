/*
 * The floor for velmora's start-up cost: a minimal C program that does what
 * velmora must do on a path, and no more, and prints a result of the same
 * shape and size, then checks that it was written. It finds the character
 * set (CHARSET; else the locale's codeset, with no newlocale for the C
 * locale or a locale whose name says UTF-8), checks the name (strict UTF-8;
 * in another character set, the three conversions that keep the argument's
 * structure: the name, what follows it, and the whole; a character set iconv
 * cannot open, asked twice, is refused), escapes it for an
 * encoded word in a phrase, and with -c converts the domain: Libidn's
 * idna_to_ascii_lz, which reads the locale's text itself, or libidn2's
 * idn2_to_ascii_8z after an iconv conversion where the text is not UTF-8.
 * It scans no options and splits nothing: it is handed the pieces.
 *
 * usage: velmora_floor [-c] [NAME] LOCAL DOMAIN
 *        velmora_floor -r MESSAGE       (a refusal: the message alone)
 */
#include <errno.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#if VELMORA_FLOOR_LIBIDN
#include <idna.h>
#elif VELMORA_FLOOR_LIBIDN2
#include <idn2.h>
#endif

/* A converter from `charset` into UTF-8, asked twice as velmora asks: the C
 * library says EINVAL for a converter it could not load for a moment, too. */
static iconv_t open_to_utf8(const char *charset) {
  iconv_t cd = iconv_open("UTF-8", charset);
  if (cd == (iconv_t)-1 && errno == EINVAL)
    cd = iconv_open("UTF-8", charset);
  return cd;
}

/* Writes a refusal's message and checks that it was written. */
static int refuse(const char *message) {
  fputs(message, stdout);
  int written = fflush(stdout) == 0 && !ferror(stdout);
  return fclose(stdout) == 0 && written ? 1 : 2;
}

/* Converts `length` bytes of `text` with `cd` into `out`; 0 when it could not. */
static int convert(iconv_t cd, const char *text, size_t length, char *out, size_t size) {
  char *in = (char *)text;
  size_t out_left = size - 1;
  int done = iconv(cd, &in, &length, &out, &out_left) != (size_t)-1 &&
             iconv(cd, NULL, NULL, &out, &out_left) != (size_t)-1;
  *out = '\0';
  return done;
}

/* Whether `text` is strict UTF-8 (no overlong form, surrogate or code point
 * above U+10FFFF). */
static int is_utf8(const unsigned char *text) {
  while (*text) {
    unsigned char b = *text;
    int length = b < 0x80 ? 1 : b < 0xC2 ? 0 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF5 ? 4 : 0;
    if (length == 0)
      return 0;
    unsigned char low = 0x80, high = 0xBF;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
    if (length > 1 && (text[1] < low || text[1] > high))
      return 0;
    for (int i = 2; i < length; ++i)
      if ((text[i] & 0xC0) != 0x80)
        return 0;
    text += length;
  }
  return 1;
}

static int names_utf8(const char *label) {
  return (strncasecmp(label, "UTF-8", 5) == 0 && label[5] == '\0') ||
         (strncasecmp(label, "UTF8", 4) == 0 && label[4] == '\0');
}

/* Whether a locale's name says UTF-8 after its ".", before any "@". */
static int locale_says_utf8(const char *name) {
  const char *dot = strchr(name, '.');
  return dot && (strncasecmp(dot + 1, "UTF-8", 5) == 0 || strncasecmp(dot + 1, "utf8", 4) == 0);
}

int main(int argc, char **argv) {
  if (argc == 3 && strcmp(argv[1], "-r") == 0)
    return refuse(argv[2]);
  int convert_domain = argc > 1 && strcmp(argv[1], "-c") == 0;
  argv += 1 + convert_domain;
  argc -= 1 + convert_domain;
  if (argc != 2 && argc != 3)
    return 1;
  const char *name = argc == 3 ? argv[0] : NULL;
  const char *local = argv[argc - 2];
  const char *domain = argv[argc - 1];

  const char *charset = "UTF-8";
  locale_t locale = (locale_t)0;
  if (name != NULL || convert_domain) {
    const char *configured = getenv("CHARSET");
    if (configured != NULL) {
      charset = configured;
    } else {
      const char *locale_name = getenv("LC_ALL");
      if (!locale_name || !*locale_name)
        locale_name = getenv("LC_CTYPE");
      if (!locale_name || !*locale_name)
        locale_name = getenv("LANG");
      if (locale_name && *locale_name && strcmp(locale_name, "C") != 0 && strcmp(locale_name, "POSIX") != 0 &&
          !locale_says_utf8(locale_name)) {
        locale = newlocale(LC_CTYPE_MASK, "", (locale_t)0);
        if (locale && strcmp(nl_langinfo_l(CODESET, locale), nl_langinfo(CODESET)) != 0)
          charset = nl_langinfo_l(CODESET, locale);
      }
    }
  }

  char escaped[4096] = "";
  if (name != NULL) {
    if (names_utf8(charset)) {
      if (!is_utf8((const unsigned char *)name))
        return 1;
    } else {
      /* The name, what follows it in the argument, and the whole. */
      char rest[2048], whole[4096], out[4096];
      snprintf(rest, sizeof rest, " <%s@%s>", local, domain);
      snprintf(whole, sizeof whole, "%s%s", name, rest);
      iconv_t cd = open_to_utf8(charset);
      if (cd == (iconv_t)-1)
        return refuse("not valid charset");
      if (!convert(cd, name, strlen(name), out, sizeof out) ||
          !convert(cd, rest, strlen(rest), out, sizeof out) || !convert(cd, whole, strlen(whole), out, sizeof out))
        return 1;
      iconv_close(cd);
    }
    /* Raw: letters, digits and "!*+-/"; a space as "_"; else "=XX". */
    static const char hex[] = "0123456789ABCDEF";
    char *cursor = escaped;
    for (const unsigned char *b = (const unsigned char *)name; *b; ++b) {
      if (*b == ' ')
        *cursor++ = '_';
      else if ((*b >= 'a' && *b <= 'z') || (*b >= 'A' && *b <= 'Z') || (*b >= '0' && *b <= '9') || *b == '!' ||
               *b == '*' || *b == '+' || *b == '-' || *b == '/')
        *cursor++ = (char)*b;
      else {
        *cursor++ = '=';
        *cursor++ = hex[*b >> 4];
        *cursor++ = hex[*b & 15];
      }
    }
    *cursor = '\0';
  }

  char *converted = NULL;
#if VELMORA_FLOOR_LIBIDN
  if (convert_domain && idna_to_ascii_lz(domain, &converted, 0) == IDNA_SUCCESS)
    domain = converted;
#elif VELMORA_FLOOR_LIBIDN2
  if (convert_domain) {
    char utf8[4096];
    const char *text = domain;
    if (!names_utf8(charset)) {
      iconv_t cd = open_to_utf8(charset);
      if (cd == (iconv_t)-1 || !convert(cd, domain, strlen(domain), utf8, sizeof utf8))
        return 1;
      iconv_close(cd);
      text = utf8;
    }
    if (idn2_to_ascii_8z(text, &converted, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT) == IDN2_OK)
      domain = converted;
  }
#endif
  if (name != NULL)
    printf("=?%s?Q?%s?= <%s@%s>", charset, escaped, local, domain);
  else
    printf("<%s@%s>", local, domain);
  free(converted);
  if (locale)
    freelocale(locale);
  /* A program that prints a result checks that it was written. */
  int written = fflush(stdout) == 0 && !ferror(stdout);
  return fclose(stdout) == 0 && written ? 0 : 1;
}
