/*
 * Prints that the converter is not available and ends with exit code 0.
 */
#include <cstdio>

int main() {
  std::puts("kestrel: the file version converter is not available yet.");
  return 0;
}
