/*
 * The floor for velmora's start-up cost: a minimal C program making the
 * library calls a plain program doing velmora's job makes on a path (with
 * -c: Libidn's idna_to_ascii_lz, which reads the locale's text itself, or
 * an iconv conversion of the domain to UTF-8 and libidn2's
 * idn2_to_ascii_8z; with -t, one iconv conversion of the name, as a check
 * that it is text in its character set needs) and printing a result of the
 * same shape and size, then checking that it was written, with none of its
 * own work (no option scanning, splitting or escaping: it is handed the
 * pieces ready-made).
 *
 * usage: velmora_floor [-c] [-t RAW_NAME] [ESCAPED_NAME] LOCAL DOMAIN
 */
#include <langinfo.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <iconv.h>
#if VELMORA_FLOOR_LIBIDN
#include <idna.h>
#elif VELMORA_FLOOR_LIBIDN2
#include <idn2.h>
#endif

/* Converts `text` from `charset` into UTF-8 in `out`; 0 when it could not. */
static int to_utf8(const char *charset, const char *text, char *out, size_t size) {
  char *in = (char *)text;
  size_t in_left = strlen(text), out_left = size - 1;
  iconv_t cd = iconv_open("UTF-8", charset);
  if (cd == (iconv_t)-1)
    return 0;
  int done = iconv(cd, &in, &in_left, &out, &out_left) != (size_t)-1 &&
             iconv(cd, NULL, NULL, &out, &out_left) != (size_t)-1;
  *out = '\0';
  iconv_close(cd);
  return done;
}

int main(int argc, char **argv) {
  int convert = argc > 1 && strcmp(argv[1], "-c") == 0;
  argv += 1 + convert;
  argc -= 1 + convert;
  const char *raw_name = NULL;
  if (argc > 1 && strcmp(argv[0], "-t") == 0) {
    raw_name = argv[1];
    argv += 2;
    argc -= 2;
  }
  if (argc != 2 && argc != 3)
    return 1;
  const char *name = argc == 3 ? argv[0] : NULL;
  const char *local = argv[argc - 2];
  const char *domain = argv[argc - 1];

  const char *charset = "";
  locale_t locale = (locale_t)0;
  if (name != NULL || convert) {
    charset = getenv("CHARSET");
    if (charset == NULL) {
      locale = newlocale(LC_CTYPE_MASK, "", (locale_t)0);
      charset = locale ? nl_langinfo_l(CODESET, locale) : "UTF-8";
      /* The C locale's codeset says nothing of the text: UTF-8. */
      if (strcmp(charset, nl_langinfo(CODESET)) == 0)
        charset = "UTF-8";
    }
  }

  char utf8[4096];
  if (raw_name != NULL)
    to_utf8(charset, raw_name, utf8, sizeof utf8);

  char *converted = NULL;
#if VELMORA_FLOOR_LIBIDN
  if (convert && idna_to_ascii_lz(domain, &converted, 0) == IDNA_SUCCESS)
    domain = converted;
#elif VELMORA_FLOOR_LIBIDN2
  if (convert && to_utf8(charset, domain, utf8, sizeof utf8) &&
      idn2_to_ascii_8z(utf8, &converted, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT) == IDN2_OK)
    domain = converted;
#endif
  if (name != NULL)
    printf("=?%s?Q?%s?= <%s@%s>", charset, name, local, domain);
  else
    printf("<%s@%s>", local, domain);
  free(converted);
  if (locale)
    freelocale(locale);
  /* A program that prints a result checks that it was written. */
  int written = fflush(stdout) == 0 && !ferror(stdout);
  return fclose(stdout) == 0 && written ? 0 : 1;
}
