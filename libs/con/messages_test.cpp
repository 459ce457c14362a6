#include "con/messages.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/messages.h"
#include "support/scratch.h"

namespace zvx {
namespace {

// Captures a standard stream for the lifetime of the object.
class Capture {
 public:
  explicit Capture(std::ostream& stream) : stream_(stream), old_(stream.rdbuf(buffer_.rdbuf())) {}
  ~Capture() { stream_.rdbuf(old_); }
  std::string text() const { return buffer_.str(); }

 private:
  std::ostream& stream_;
  std::ostringstream buffer_;
  std::streambuf* old_;
};

class MessageTest : public test::MessageFolderTest {
 protected:
  // Puts ZVX.msg, ZVXH.msg and OSO001.msg with the given text as message 7
  // into the search folder.
  void messages(const std::string& seven) {
    for (const char* name : {"ZVX.msg", "ZVXH.msg", "OSO001.msg"}) write_messages(name, "%7\n" + seven + "\n%8\nx\n");
  }
};

TEST_F(MessageTest, FallbackLineNamesFileNumberAndInserts) {
  // No file at all, then a file without the number.
  for (bool file_present : {false, true}) {
    if (file_present) messages("present");
    Capture err(std::cerr), out(std::cout);
    print_error_message(3, "abc", "USAGE");
    print_message(4, "x");
    print_help_message(205, "(c)", "LETTERFOLD ...");
    print_syserror_message(9);
    print_syserror_message(9, "name");
    print_error_message(1, "a", "b", "c", "d");
    EXPECT_EQ(err.text(),
              "Message ZVX3: %1=\"abc\" %2=\"USAGE\"\n"
              "Message SYS9:\n"
              "Message SYS9: %1=\"name\"\n"
              "Message ZVX1: %1=\"a\" %2=\"b\" %3=\"c\" %4=\"d\"\n");
    EXPECT_EQ(out.text(), "Message ZVX4: %1=\"x\"\nMessage ZVXH205: %1=\"(c)\" %2=\"LETTERFOLD ...\"\n");
  }
}

TEST_F(MessageTest, LineEndRule) {
  struct Case {
    const char* text;
    const char* printed;
  } cases[] = {
      {"a", "a\n"},
      {"ends in LF\n", "ends in LF\n\n"},
      {"ends in CR LF\r\n", "ends in CR LF\n"},
      {"two\r\n\r\n", "two\r\n\n"},  // only one CR LF is removed
      {"\r\n", "\n"},
      {"inner\r\nline", "inner\r\nline\n"},
  };
  for (const Case& c : cases) {
    messages(c.text);
    Capture out(std::cout);
    print_message(7, "i");
    EXPECT_EQ(out.text(), c.printed) << c.text;
  }
}

TEST_F(MessageTest, InsertsAreSubstitutedInOnePass) {
  messages("<%1|%2|%3>");
  Capture out(std::cout);
  print_message(7, "%2", "two");
  EXPECT_EQ(out.text(), "<%2|two|%3>\n");
}

TEST_F(MessageTest, TextOf4096BytesOrMoreIsNotFound) {
  for (std::size_t size : {4095u, 4096u}) {
    messages(std::string(size, 'm'));
    Capture out(std::cout);
    print_message(7, "i");
    if (size < 4096)
      EXPECT_EQ(out.text(), std::string(size, 'm') + "\n");
    else
      EXPECT_EQ(out.text(), "Message ZVX7: %1=\"i\"\n");
  }
  // An insert that pushes the text over the limit counts as well.
  messages(std::string(4000, 'm') + "%1");
  Capture out(std::cout);
  print_message(7, std::string(200, 'i').c_str());
  EXPECT_EQ(out.text(), "Message ZVX7: %1=\"" + std::string(200, 'i') + "\"\n");
}

TEST_F(MessageTest, MessagesInterleaveWithPlainOutput) {
  messages("message");
  Capture out(std::cout);
  std::cout << "before ";
  print_message(7, "i");
  std::cout << "after";
  EXPECT_EQ(out.text(), "before message\nafter");
}

TEST_F(MessageTest, FileErrorQuotesTheName) {
  write_messages("OSO001.msg", "%2\nThe file was not found.\n");
  Capture err(std::cerr);
  print_file_error(2, "a b");
  EXPECT_EQ(err.text(), "The file was not found. \"a b\"\n");
}

TEST_F(MessageTest, UnusableMessageFilesArePassedOver) {
  // The first folder holds something in place of ZVX.msg that is no usable
  // message file; the search goes on to the second, which holds the real
  // one. (A FIFO once hung every program, a folder ended the search.)
  scratch.write("b/ZVX.msg", "%7\nfrom the second folder\n");
  scratch.write("elsewhere/ZVX.msg", "%7\nthrough a link\n");
  const std::string first = scratch / "a";
  const std::string name = first + "/ZVX.msg";
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"folder", [&] { ASSERT_EQ(::mkdir(name.c_str(), 0755), 0); }},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0); }},
      {"link", [&] { ASSERT_EQ(::symlink((scratch / "elsewhere/ZVX.msg").c_str(), name.c_str()), 0); }},
      {"file beyond the size limit", [&] {
         scratch.write("a/ZVX.msg", "%7\nhuge\n");
         ASSERT_EQ(::truncate(name.c_str(), (64 << 20) + 1), 0);
       }},
  };
  setenv("ZVX_MSGPATH", (first + ":" + scratch / "b").c_str(), 1);
  for (const auto& c : cases) {
    std::filesystem::remove_all(first);
    std::filesystem::create_directory(first);
    c.make();
    os::forget_message_files();
    Capture out(std::cout);
    print_message(7, "i");
    EXPECT_EQ(out.text(), "from the second folder\n") << c.what;
  }
}

}  // namespace
}  // namespace zvx

namespace zvx {
namespace {

TEST_F(MessageTest, MessageFileFormat) {
  // Comments before the first message; numbers ascend, so a line holding only
  // "%1" inside a later message is text; the final line end is not part of a
  // message.
  write_messages("ZVXH.msg", "# comment\n%5\nfive\n%203\n%1\n\nUsage: %2\n%204\nlast");
  Capture out(std::cout);
  print_help_message(203, "NOTICE", "USAGE");
  print_help_message(204, "", "");
  print_help_message(5, "", "");
  EXPECT_EQ(out.text(), "NOTICE\n\nUsage: USAGE\nlast\nfive\n");
}

}  // namespace
}  // namespace zvx
