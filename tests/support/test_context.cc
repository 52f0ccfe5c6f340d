/*
 * Creates and removes the temporary folder, and ties the fakes of a test to one Context. The
 * members are built in the order of their declaration, so the folder exists before the file system
 * is rooted in it, and the Context comes last because it is given all the others.
 */
#include "tests/support/test_context.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vellomar::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vellomar-test-XXXXXX").string();
  // mkdtemp fills in the X's in place, so it needs a writable string.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

TestContext::TestContext(std::string_view keys, bool is_terminal)
    : fs(make_posix_file_system(dir.path())), terminal(keys, is_terminal) {
  ctx = std::make_unique<Context>(*fs, clock, terminal, runner);
}

void TestContext::write(const std::string& name, std::string_view bytes) {
  const std::filesystem::path p = dir.file(name);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TestContext::read(const std::string& name) const {
  std::ifstream in(dir.file(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TestContext::exists(const std::string& name) const { return std::filesystem::exists(dir.file(name)); }

}  // namespace vellomar::testing
