/*
 * Gives each test a folder of its own and points message lookup at it where a test needs that.
 * ScratchDir creates the folder and deletes it with its contents; MessageFolderTest sets
 * ZVX_MSGPATH to it and drops the loaded message files after each change, so that the next lookup
 * reads the folder again.
 */
#include "support/scratch.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zvx::test {

ScratchDir::ScratchDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "zvx-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so templ holds the real name afterwards.
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp");
  path_ = templ;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Tests may leave read-only folders behind; make them writable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // is_directory follows links, so without the second test a link would change the permissions
    // of a folder outside the scratch tree. The iterator enters a folder on the next increment,
    // after it has been made accessible.
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::write(const std::string& name, const std::string& contents) const {
  const std::string full = *this / name;
  // A name such as "a/b.txt" needs its folder "a" first, since ofstream creates none.
  std::filesystem::create_directories(std::filesystem::path(full).parent_path());
  std::ofstream out(full, std::ios::binary);
  out << contents;
  return full;
}

std::string ScratchDir::read(const std::string& name) const { return read_file(*this / name); }

std::string ScratchDir::mkdir(const std::string& name) const {
  const std::string full = *this / name;
  std::filesystem::create_directories(full);
  return full;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace zvx::test

#include "platform/messages.h"

namespace zvx::test {

void MessageFolderTest::SetUp() {
  const char* path = std::getenv("ZVX_MSGPATH");
  saved_path_ = path ? path : "";
  setenv("ZVX_MSGPATH", scratch.path().c_str(), 1);
  os::forget_message_files();
}

void MessageFolderTest::TearDown() {
  setenv("ZVX_MSGPATH", saved_path_.c_str(), 1);
  os::forget_message_files();
}

void MessageFolderTest::write_messages(const std::string& file, const std::string& text) {
  scratch.write(file, text);
  os::forget_message_files();
}

}  // namespace zvx::test
