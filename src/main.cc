#include <cstdio>

#include "driver.h"

int main(int argc, char** argv) {
  int status = velmora::run(argc, argv, stdout);
  // Closing reports what flushing cannot, such as a failed write-back.
  if (std::fclose(stdout) != 0)
    status = 1;
  return status;
}
