/*
 * The floor for velmora's start-up cost: a minimal C program making the
 * same library calls velmora makes on a path (with -c: an iconv conversion
 * of the domain to UTF-8, then one idna_to_ascii_8z or idn2_to_ascii_8z
 * call, as the build's library needs) and printing a result of the
 * same shape and size, then checking that it was written, with none of its
 * own work (no option scanning, splitting or escaping: it is handed the
 * pieces ready-made).
 *
 * usage: velmora_floor [-c] [ESCAPED_NAME] LOCAL DOMAIN
 */
#include <langinfo.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#if VELMORA_FLOOR_LIBIDN || VELMORA_FLOOR_LIBIDN2
#include <iconv.h>
#endif
#if VELMORA_FLOOR_LIBIDN
#include <idna.h>
#elif VELMORA_FLOOR_LIBIDN2
#include <idn2.h>
#endif

int main(int argc, char **argv) {
  int convert = argc > 1 && strcmp(argv[1], "-c") == 0;
  argv += 1 + convert;
  argc -= 1 + convert;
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
    }
  }

  char *converted = NULL;
#if VELMORA_FLOOR_LIBIDN || VELMORA_FLOOR_LIBIDN2
  if (convert) {
    char utf8[4096];
    char *in = (char *)domain, *out = utf8;
    size_t in_left = strlen(domain), out_left = sizeof utf8 - 1;
    iconv_t cd = iconv_open("UTF-8", charset);
    if (cd != (iconv_t)-1 && iconv(cd, &in, &in_left, &out, &out_left) != (size_t)-1 &&
        iconv(cd, NULL, NULL, &out, &out_left) != (size_t)-1) {
      *out = '\0';
#if VELMORA_FLOOR_LIBIDN
      if (idna_to_ascii_8z(utf8, &converted, 0) == IDNA_SUCCESS)
#else
      if (idn2_to_ascii_8z(utf8, &converted, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT) == IDN2_OK)
#endif
        domain = converted;
    }
    if (cd != (iconv_t)-1)
      iconv_close(cd);
  }
#endif
  if (name != NULL)
    printf("=?%s?Q?%s?= <%s@%s>", charset, name, local, domain);
  else
    printf("<%s@%s>", local, domain);
  free(converted);
  if (locale)
    freelocale(locale);
  /* A program that prints a result checks that it was written. */
  return fflush(stdout) == 0 && !ferror_unlocked(stdout) ? 0 : 1;
}
