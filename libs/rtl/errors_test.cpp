/*
 * Checks the texts strerror gives and that each thread has its own error number. The StrerrorTest
 * cases write a small OSO001.msg before asking for texts, while the plain Strerror case goes
 * through the platform's code list against the shipped file.
 */
#include "rtl/errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/run.h"
#include "support/scratch.h"

namespace zvx {
namespace {

class StrerrorTest : public test::MessageFolderTest {
 protected:
  void use_messages(const std::string& text) { write_messages("OSO001.msg", text); }
};

TEST_F(StrerrorTest, TakesSystemTextsFromTheMessageFile) {
  use_messages("%2\nNo such file.\r\n\n%5\nDenied.\n");
  EXPECT_STREQ(strerror(2), "No such file.");  // trailing CR LF removed
  EXPECT_STREQ(strerror(5), "Denied.");
}

TEST_F(StrerrorTest, FallsBackToOwnTextsAndTheNumberedForm) {
  use_messages("%2\nNo such file.\n");
  EXPECT_STREQ(strerror(-33), "Argument not in the domain of the function");
  EXPECT_STREQ(strerror(-34), "Function result out of range");
  EXPECT_STREQ(strerror(-36), "Illegal multibyte character sequence");
  // The file written above has no entry for 3, so the numbered form appears, padded to five
  // places.
  EXPECT_STREQ(strerror(3), "Error SYS00003");
  EXPECT_STREQ(strerror(640), "Error SYS00640");
  EXPECT_STREQ(strerror(123456), "Error SYS123456");
  EXPECT_STREQ(strerror(0), "Error SYS00000");
  // The "-" takes one of the five places, which leaves three zeros.
  EXPECT_STREQ(strerror(-5), "Error SYS000-5");
}

TEST(Strerror, ShippedFileHasATextForEveryCodeThePlatformReturns) {
  // Every "NAME = number," of the platform's code list needs a text in the
  // shipped OSO001.msg.
  std::ifstream header(test::source_dir() + "/platform/errors.h");
  ASSERT_TRUE(header) << test::source_dir();
  std::string line;
  int codes = 0;
  while (std::getline(header, line)) {
    std::istringstream words(line);
    std::string name, equals;
    int code = 0;
    // Skips lines of any other shape; the words must be separated by blanks to be read.
    if (!(words >> name >> equals >> code) || name.rfind("ERROR_", 0) != 0 || equals != "=") continue;
    ++codes;
    EXPECT_EQ(std::string(strerror(code)).rfind("Error SYS", 0), std::string::npos) << name;
  }
  // Without this the test would pass when no line was recognised.
  EXPECT_GT(codes, 0);
}

TEST(ErrorNumber, IsPerThread) {
  error_number() = 17;
  // Starts at -1 so that the 0 expected below must have been read in the new thread.
  int other = -1;
  std::thread([&] { other = error_number(); }).join();
  EXPECT_EQ(other, 0);
  EXPECT_EQ(error_number(), 17);
}

}  // namespace
}  // namespace zvx
