/*
 * An LD_PRELOAD library that makes one allocation of a run fail: the N-th
 * call of malloc, calloc or realloc returns NULL with errno ENOMEM, where N
 * is VELMORA_FAIL_ALLOCATION (none when unset or 0). At exit it writes to
 * the file VELMORA_ALLOCATION_REPORT how many allocations the run made
 * ("allocations N") and, on lines of their own, the failures the C library
 * reports as something else: "iconv_open EINVAL" and "newlocale ENOENT"
 * when the call failed so while the failed allocation happened inside it.
 *
 * The real functions are found with dlsym(RTLD_NEXT), so that a sanitizer's
 * allocator, when there is one, stays the allocator. dlsym may itself
 * allocate before they are known: that is served from a small arena, whose
 * blocks free() leaves alone.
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
#include <unistd.h>

static void *(*real_malloc)(size_t);
static void *(*real_calloc)(size_t, size_t);
static void *(*real_realloc)(void *, size_t);
static void (*real_free)(void *);

static unsigned long allocations;
static unsigned long fail_at;
static unsigned long failures;
static int finding;
static char notes[256];

static _Alignas(16) char arena[4096];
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

static void find_real_functions(void) {
  if (real_malloc || finding)
    return;
  finding = 1;
  real_malloc = (void *(*)(size_t))dlsym(RTLD_NEXT, "malloc");
  real_calloc = (void *(*)(size_t, size_t))dlsym(RTLD_NEXT, "calloc");
  real_realloc = (void *(*)(void *, size_t))dlsym(RTLD_NEXT, "realloc");
  real_free = (void (*)(void *))dlsym(RTLD_NEXT, "free");
  const char *at = getenv("VELMORA_FAIL_ALLOCATION");
  fail_at = at ? strtoul(at, NULL, 10) : 0;
  finding = 0;
}

/* Counts one allocation; true when it is the one to fail. */
static int fails_now(void) {
  if (++allocations != fail_at)
    return 0;
  ++failures;
  errno = ENOMEM;
  return 1;
}

void *malloc(size_t size) {
  find_real_functions();
  if (!real_malloc)
    return from_arena(size);
  return fails_now() ? NULL : real_malloc(size);
}

void *calloc(size_t count, size_t size) {
  find_real_functions();
  if (!real_calloc)
    return count && size > sizeof arena / count ? NULL : from_arena(count * size);  /* zeroed: static */
  return fails_now() ? NULL : real_calloc(count, size);
}

void *realloc(void *block, size_t size) {
  find_real_functions();
  if (in_arena(block) || !real_realloc)
    return NULL;
  return fails_now() ? NULL : real_realloc(block, size);
}

void free(void *block) {
  find_real_functions();
  if (block && !in_arena(block) && real_free)
    real_free(block);
}

static void note(const char *what) {
  if (strlen(notes) + strlen(what) + 2 < sizeof notes) {
    strcat(notes, what);
    strcat(notes, "\n");
  }
}

iconv_t iconv_open(const char *to, const char *from) {
  static iconv_t (*real)(const char *, const char *);
  if (!real)
    real = (iconv_t (*)(const char *, const char *))dlsym(RTLD_NEXT, "iconv_open");
  const unsigned long before = failures;
  iconv_t cd = real(to, from);
  if (cd == (iconv_t)-1 && errno == EINVAL && failures != before)
    note("iconv_open EINVAL");
  return cd;
}

locale_t newlocale(int mask, const char *name, locale_t base) {
  static locale_t (*real)(int, const char *, locale_t);
  if (!real)
    real = (locale_t (*)(int, const char *, locale_t))dlsym(RTLD_NEXT, "newlocale");
  const unsigned long before = failures;
  locale_t locale = real(mask, name, base);
  if (locale == (locale_t)0 && errno == ENOENT && failures != before)
    note("newlocale ENOENT");
  return locale;
}

__attribute__((destructor)) static void report(void) {
  const char *path = getenv("VELMORA_ALLOCATION_REPORT");
  if (!path)
    return;
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0)
    return;
  char line[64];
  int length = snprintf(line, sizeof line, "allocations %lu\n", allocations);
  if (write(fd, line, (size_t)length) < 0 || write(fd, notes, strlen(notes)) < 0)
    (void)0;
  close(fd);
}
