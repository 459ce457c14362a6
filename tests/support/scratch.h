// A fresh scratch folder per test, removed afterwards.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "support/run.h"

namespace zvx::test {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Writes a file (creating its folders); returns its full path.
  std::string write(const std::string& name, const std::string& contents) const;
  std::string read(const std::string& name) const;
  std::string mkdir(const std::string& name) const;

 private:
  std::string path_;
};

// Fixture for program tests: a scratch folder and a runner.
class ProgramTest : public ::testing::Test {
 protected:
  ScratchDir scratch;
  RunResult run(const std::string& program, const std::vector<std::string>& args, RunOptions options = {}) {
    if (options.directory.empty()) options.directory = scratch.path();
    return zvx::test::run(program, args, options);
  }
};

// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace zvx::test

namespace zvx::test {

// Fixture for in-process tests of message output: ZVX_MSGPATH points to the
// scratch folder (empty at first, so every message shows its fallback line)
// and is restored afterwards.
class MessageFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes a message file into the folder and makes the next lookup read it.
  void write_messages(const std::string& file, const std::string& text);
  ScratchDir scratch;

 private:
  std::string saved_path_;
};

}  // namespace zvx::test
