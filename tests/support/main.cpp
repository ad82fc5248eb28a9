#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv) {
  // Content and the store must never depend on the user's locale; start every test binary in "C".
  std::setlocale(LC_ALL, "C");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
