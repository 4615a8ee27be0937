/*
 * An LD_PRELOAD library that makes allocations of a run fail, or whole
 * calls that allocate. Its setting is VELMORA_FAIL, one of:
 *
 *   once N             the N-th allocation fails, alone
 *   from N             the N-th allocation and every later one fail
 *   alone NAME N       from the N-th allocation on, every call of the one
 *                      allocator NAME (malloc, calloc, realloc) fails, and
 *                      the others succeed
 *   iconv_open N       the N-th call of iconv_open fails with ENOMEM
 *   iconv_open ERR N   the same with errno ERR (ENOMEM, EINVAL, EMFILE)
 *   iconv ERR N        the N-th call of iconv fails with errno ERR (E2BIG,
 *                      EILSEQ, EINVAL, EBADF), converting nothing
 *   newlocale N        the N-th call of newlocale fails with ENOMEM
 *
 * (none when unset). The allocations are the calls of malloc, calloc,
 * realloc, reallocarray, posix_memalign, aligned_alloc, memalign, strdup
 * and strndup; a failed one returns NULL with errno ENOMEM. At exit it
 * writes to the file VELMORA_ALLOCATION_REPORT how many of each it saw
 * ("allocations N", "iconv_open N", "iconv N", "newlocale N", "failed N") and, on a
 * line of its own, "newlocale ENOENT" when newlocale failed so while one of
 * its allocations had failed: glibc reports that as a missing locale.
 *
 * It leaves alone valgrind's launcher (valgrind, valgrind.bin), which runs
 * with the program's environment before the program runs under valgrind.
 *
 * The setting is read from /proc/self/environ with system calls alone, at
 * the first call that needs it: the C library's environment may not be set
 * up yet when the first allocation comes (a sanitizer's runtime allocates
 * before it is). The real functions are found with dlsym(RTLD_NEXT), so
 * that a sanitizer's allocator, when there is one, stays the allocator;
 * dlsym may itself allocate before they are known, which is served from a
 * small arena whose blocks free() leaves alone.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

enum mode { NONE, ONCE, FROM, ALONE, ICONV_OPEN, ICONV, NEWLOCALE };
enum allocator { ANY, MALLOC, CALLOC, REALLOC };

static enum mode mode;
static unsigned long fail_at;
static enum allocator alone;
static int fail_errno = ENOMEM;
static int setting_read;

static unsigned long allocations, iconv_opens, iconvs, newlocales, failures;
static char notes[64];

static void *(*real_malloc)(size_t);
static void *(*real_calloc)(size_t, size_t);
static void *(*real_realloc)(void *, size_t);
static void *(*real_reallocarray)(void *, size_t, size_t);
static int (*real_posix_memalign)(void **, size_t, size_t);
static void *(*real_aligned_alloc)(size_t, size_t);
static void *(*real_memalign)(size_t, size_t);
static void (*real_free)(void *);
static int finding;

static _Alignas(16) char arena[8192];
static size_t arena_used;

static void *from_arena(size_t size) {
  size = (size + 15) & ~(size_t)15;
  if (size > sizeof arena - arena_used)
    return NULL;
  void *block = arena + arena_used;
  arena_used += size;
  return block;
}

static int in_arena(const void *block) {
  return (const char *)block >= arena && (const char *)block < arena + sizeof arena;
}

/* Byte helpers of its own: the C library's may be a sanitizer's, which
 * must not run before the sanitizer is set up. */
static size_t length_of(const char *text) {
  size_t length = 0;
  while (text[length] != '\0')
    ++length;
  return length;
}

static int starts_with(const char *text, const char *prefix) {
  for (; *prefix != '\0'; ++text, ++prefix)
    if (*text != *prefix)
      return 0;
  return 1;
}

/* VELMORA_FAIL from the process's initial environment, read with system
 * calls alone (no allocation, no C library state). */
static void read_setting(void) {
  if (setting_read)
    return;
  setting_read = 1;
  static char exe[4096];
  long exe_length = syscall(SYS_readlinkat, AT_FDCWD, "/proc/self/exe", exe, sizeof exe - 1);
  if (exe_length > 0) {
    exe[exe_length] = '\0';
    const char *name = exe;
    for (const char *c = exe; *c != '\0'; ++c)
      if (*c == '/')
        name = c + 1;
    if (starts_with(name, "valgrind"))
      return;
  }
  static char environ_text[65536];
  long fd = syscall(SYS_openat, AT_FDCWD, "/proc/self/environ", O_RDONLY);
  if (fd < 0)
    return;
  size_t length = 0;
  for (long got; length < sizeof environ_text - 1 &&
                 (got = syscall(SYS_read, fd, environ_text + length, sizeof environ_text - 1 - length)) > 0;)
    length += (size_t)got;
  syscall(SYS_close, fd);
  environ_text[length] = '\0';
  static const struct {
    const char *word;
    enum mode mode;
  } words[] = {{"VELMORA_FAIL=once ", ONCE},
               {"VELMORA_FAIL=from ", FROM},
               {"VELMORA_FAIL=alone ", ALONE},
               {"VELMORA_FAIL=iconv_open ", ICONV_OPEN},
               {"VELMORA_FAIL=iconv ", ICONV},
               {"VELMORA_FAIL=newlocale ", NEWLOCALE}};
  static const struct {
    const char *word;
    enum allocator allocator;
    int error;
  } names[] = {{"malloc ", MALLOC, 0}, {"calloc ", CALLOC, 0}, {"realloc ", REALLOC, 0},
               {"ENOMEM ", ANY, ENOMEM}, {"EINVAL ", ANY, EINVAL}, {"EMFILE ", ANY, EMFILE},
               {"E2BIG ", ANY, E2BIG}, {"EILSEQ ", ANY, EILSEQ}, {"EBADF ", ANY, EBADF}};
  for (size_t at = 0; at < length; at += length_of(environ_text + at) + 1) {
    const char *entry = environ_text + at;
    for (size_t i = 0; i < sizeof words / sizeof words[0]; ++i) {
      if (!starts_with(entry, words[i].word))
        continue;
      mode = words[i].mode;
      fail_at = 0;
      const char *digit = entry + length_of(words[i].word);
      for (size_t n = 0; n < sizeof names / sizeof names[0]; ++n) {
        if (starts_with(digit, names[n].word)) {
          alone = names[n].allocator;
          if (names[n].error)
            fail_errno = names[n].error;
          digit += length_of(names[n].word);
        }
      }
      for (; *digit >= '0' && *digit <= '9'; ++digit)
        fail_at = fail_at * 10 + (unsigned long)(*digit - '0');
    }
  }
}

static void find_real_functions(void) {
  if (real_malloc || finding)
    return;
  finding = 1;
  real_malloc = (void *(*)(size_t))dlsym(RTLD_NEXT, "malloc");
  real_calloc = (void *(*)(size_t, size_t))dlsym(RTLD_NEXT, "calloc");
  real_realloc = (void *(*)(void *, size_t))dlsym(RTLD_NEXT, "realloc");
  real_reallocarray = (void *(*)(void *, size_t, size_t))dlsym(RTLD_NEXT, "reallocarray");
  real_posix_memalign = (int (*)(void **, size_t, size_t))dlsym(RTLD_NEXT, "posix_memalign");
  real_aligned_alloc = (void *(*)(size_t, size_t))dlsym(RTLD_NEXT, "aligned_alloc");
  real_memalign = (void *(*)(size_t, size_t))dlsym(RTLD_NEXT, "memalign");
  real_free = (void (*)(void *))dlsym(RTLD_NEXT, "free");
  finding = 0;
}

/* Counts one allocation by `which`; true when it is to fail. */
static int fails_now_by(enum allocator which) {
  read_setting();
  ++allocations;
  if (!((mode == ONCE && allocations == fail_at) || (mode == FROM && allocations >= fail_at) ||
        (mode == ALONE && which == alone && allocations >= fail_at)))
    return 0;
  ++failures;
  errno = ENOMEM;
  return 1;
}

static int fails_now(void) {
  return fails_now_by(ANY);
}

void *malloc(size_t size) {
  find_real_functions();
  if (!real_malloc)
    return from_arena(size);
  return fails_now_by(MALLOC) ? NULL : real_malloc(size);
}

void *calloc(size_t count, size_t size) {
  find_real_functions();
  if (!real_calloc)
    return count && size > sizeof arena / count ? NULL : from_arena(count * size); /* zeroed: static */
  return fails_now_by(CALLOC) ? NULL : real_calloc(count, size);
}

void *realloc(void *block, size_t size) {
  find_real_functions();
  if (in_arena(block) || !real_realloc)
    return NULL;
  return fails_now_by(REALLOC) ? NULL : real_realloc(block, size);
}

void *reallocarray(void *block, size_t count, size_t size) {
  find_real_functions();
  if (in_arena(block) || !real_reallocarray)
    return NULL;
  return fails_now() ? NULL : real_reallocarray(block, count, size);
}

int posix_memalign(void **block, size_t alignment, size_t size) {
  find_real_functions();
  if (!real_posix_memalign)
    return ENOMEM;
  return fails_now() ? ENOMEM : real_posix_memalign(block, alignment, size);
}

void *aligned_alloc(size_t alignment, size_t size) {
  find_real_functions();
  if (!real_aligned_alloc)
    return NULL;
  return fails_now() ? NULL : real_aligned_alloc(alignment, size);
}

void *memalign(size_t alignment, size_t size) {
  find_real_functions();
  if (!real_memalign)
    return NULL;
  return fails_now() ? NULL : real_memalign(alignment, size);
}

char *strdup(const char *text) {
  size_t size = strlen(text) + 1;
  char *copy = malloc(size);
  return copy ? memcpy(copy, text, size) : NULL;
}

char *strndup(const char *text, size_t most) {
  size_t length = strnlen(text, most);
  char *copy = malloc(length + 1);
  if (!copy)
    return NULL;
  memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

void free(void *block) {
  find_real_functions();
  if (block && !in_arena(block) && real_free)
    real_free(block);
}

iconv_t iconv_open(const char *to, const char *from) {
  static iconv_t (*real)(const char *, const char *);
  if (!real)
    real = (iconv_t (*)(const char *, const char *))dlsym(RTLD_NEXT, "iconv_open");
  read_setting();
  if (mode == ICONV_OPEN && ++iconv_opens == fail_at) {
    ++failures;
    errno = fail_errno;
    return (iconv_t)-1;
  }
  if (mode != ICONV_OPEN)
    ++iconv_opens;
  return real(to, from);
}

size_t iconv(iconv_t cd, char **in, size_t *in_left, char **out, size_t *out_left) {
  static size_t (*real)(iconv_t, char **, size_t *, char **, size_t *);
  if (!real)
    real = (size_t (*)(iconv_t, char **, size_t *, char **, size_t *))dlsym(RTLD_NEXT, "iconv");
  read_setting();
  ++iconvs;
  if (mode == ICONV && iconvs == fail_at) {
    ++failures;
    errno = fail_errno;
    return (size_t)-1;
  }
  return real(cd, in, in_left, out, out_left);
}

locale_t newlocale(int mask, const char *name, locale_t base) {
  static locale_t (*real)(int, const char *, locale_t);
  if (!real)
    real = (locale_t (*)(int, const char *, locale_t))dlsym(RTLD_NEXT, "newlocale");
  read_setting();
  if (mode == NEWLOCALE && ++newlocales == fail_at) {
    ++failures;
    errno = ENOMEM;
    return (locale_t)0;
  }
  if (mode != NEWLOCALE)
    ++newlocales;
  const unsigned long before = failures;
  locale_t locale = real(mask, name, base);
  if (locale == (locale_t)0 && errno == ENOENT && failures != before)
    strcpy(notes, "newlocale ENOENT\n");
  return locale;
}

__attribute__((destructor)) static void report(void) {
  const char *path = getenv("VELMORA_ALLOCATION_REPORT");
  if (!path)
    return;
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0)
    return;
  char lines[200];
  int length = snprintf(lines, sizeof lines, "allocations %lu\niconv_open %lu\niconv %lu\nnewlocale %lu\nfailed %lu\n%s",
                        allocations, iconv_opens, iconvs, newlocales, failures, notes);
  if (write(fd, lines, (size_t)length) < 0)
    (void)0;
  close(fd);
}
