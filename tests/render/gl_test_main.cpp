// GoogleTest entry for the GL tests: they need a QGuiApplication (and an X
// display) before the first window exists; listing the tests needs neither.
// A test program that must see an old driver defines KUVO_TEST_GL_VERSION;
// Mesa reads the override when the first context is made.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdlib>
#include <memory>

int main(int argc, char** argv) {
#ifdef KUVO_TEST_GL_VERSION
  setenv("MESA_GL_VERSION_OVERRIDE", KUVO_TEST_GL_VERSION, 1);
#endif
  testing::InitGoogleTest(&argc, argv);
  std::unique_ptr<QGuiApplication> app;
  if (!testing::GTEST_FLAG(list_tests)) app = std::make_unique<QGuiApplication>(argc, argv);
  return RUN_ALL_TESTS();
}
