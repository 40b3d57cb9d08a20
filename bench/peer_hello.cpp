// A peer for the bench, not part of the program: an iostream hello world,
// built with the same compiler and flags, whose peak resident memory is what
// the C and C++ libraries alone cost a program here. It stays until its
// standard input ends, so that bench/run can read its peak while it runs.

#include <iostream>
#include <string>

int main() {
  std::cout << "hello, world" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
