/*
 * Hands the arguments and stdout to run, which closes stdout.
 */
#include <cstdio>

#include "driver.h"

int main(int argc, char** argv) {
  return velmora::run(argc, argv, stdout);
}
