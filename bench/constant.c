/*
 * The limit for velmora's start-up cost: a C program that only prints the
 * result velmora writes for "Jane Doe <user@example.com>" in a UTF-8
 * locale, as one constant.
 */
#include <stdio.h>

int main(void) {
  printf("=?UTF-8?Q?Jane_Doe?= <user@example.com>");
  return 0;
}
