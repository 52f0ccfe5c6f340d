#include <cstdio>

int main() {
  std::puts("plover: the file version converter is not available yet.");
  return 0;
}
