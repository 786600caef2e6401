// The export's text held back until complete: in memory while small, in a temporary file
// beyond, and a failure of that file said rather than a part of the text written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <ext/stdio_filebuf.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "export/held_output.h"
#include "../support/small_disk.h"

namespace vlx::exporting {
namespace {

// Text whose every byte depends on its place, so that a lost or repeated piece shows.
std::string Text(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = char('a' + (i * 7 + i / 251) % 26);
  return s;
}

struct Case {
  const char* name;
  std::size_t size, piece;
};

const Case kCases[] = {
    {"nothing", 0, 1},
    {"a_few_characters", 10, 3},
    {"exactly_what_memory_holds", 1024, 100},
    {"one_character_beyond_memory", 1025, 1},
    {"megabytes_in_small_pieces", (3u << 20) + 17, 4093},
    {"pieces_larger_than_a_write", (5u << 20) + 3, (2u << 20) + 1},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Held : public ::testing::TestWithParam<Case> {};

TEST_P(Held, GivesBackEveryByteInOrder) {
  const std::string text = Text(GetParam().size);
  HeldOutput held(1024);
  std::ostream stream(&held);
  for (std::size_t at = 0; at < text.size(); at += GetParam().piece)
    stream.write(text.data() + at, std::streamsize(std::min(GetParam().piece, text.size() - at)));
  ASSERT_FALSE(held.FirstFailure());
  std::ostringstream out;
  held.WriteTo(out);
  EXPECT_TRUE(out.str() == text) << out.str().size() << " bytes of " << text.size();
}

// Standard output as the program has it, a stream on a file descriptor: the held file is
// copied there by the kernel, after what the stream had already taken, or through the program
// where the kernel will not (a file opened to append).
TEST_P(Held, GivesBackEveryByteInOrderToAFileDescriptor) {
  const std::string text = Text(GetParam().size);
  for (const int mode : {O_WRONLY | O_TRUNC, O_WRONLY | O_APPEND}) {
    HeldOutput held(1024);
    std::ostream stream(&held);
    for (std::size_t at = 0; at < text.size(); at += GetParam().piece)
      stream.write(text.data() + at, std::streamsize(std::min(GetParam().piece, text.size() - at)));
    ASSERT_FALSE(held.FirstFailure());
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("vlx-held-" + std::to_string(::getpid()) + "-" + GetParam().name)).string();
    const int fd = ::open(path.c_str(), mode | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    {
      __gnu_cxx::stdio_filebuf<char> file(fd, std::ios::out);
      std::ostream out(&file);
      out << "before:";
      held.WriteTo(out);
      out.flush();
      EXPECT_TRUE(out.good());
    }
    std::ifstream in(path, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove(path);
    EXPECT_TRUE(written == "before:" + text) << written.size() << " bytes of " << text.size() + 7
                                             << (mode & O_APPEND ? " (append)" : "");
  }
}

INSTANTIATE_TEST_SUITE_P(, Held, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that may not grow (a full disk, a quota) stops the holding: the failure names the
// reason, and nothing of the incomplete text can be written.
TEST(HeldOutputFailure, AFileThatCannotGrowIsAFailureNotAShorterText) {
  HeldOutput held(1024);
  std::ostringstream out;
  bool thrown = false;
  {
    test::FileSizeLimit limit(256 * 1024);
    ASSERT_TRUE(limit.Set());
    std::ostream stream(&held);
    const std::string text = Text(2u << 20);
    stream.write(text.data(), std::streamsize(text.size()));
    try {
      held.WriteTo(out);
    } catch (const Failure& f) {
      thrown = true;
      EXPECT_NE(f.description().find("until the export was complete: File too large"), std::string::npos)
          << f.description();
    }
  }
  EXPECT_TRUE(thrown);
  ASSERT_TRUE(held.FirstFailure());
  EXPECT_EQ(out.str(), "");
}

// Standard output that stops taking the text (a full disk) is a failed stream, for the command
// to say so, not a text reported whole.
TEST(HeldOutputFailure, AnOutputDescriptorThatCannotGrowLeavesTheStreamFailed) {
  HeldOutput held(1024);
  std::ostream stream(&held);
  const std::string text = Text(2u << 20);
  stream.write(text.data(), std::streamsize(text.size()));
  ASSERT_FALSE(held.FirstFailure());
  const std::string path =
      (std::filesystem::temp_directory_path() / ("vlx-held-full-" + std::to_string(::getpid()))).string();
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  bool good = true;
  {
    test::FileSizeLimit limit(256 * 1024);
    ASSERT_TRUE(limit.Set());
    __gnu_cxx::stdio_filebuf<char> file(fd, std::ios::out);
    std::ostream out(&file);
    held.WriteTo(out);
    out.flush();
    good = out.good();
  }
  std::filesystem::remove(path);
  EXPECT_FALSE(good);
}

}  // namespace
}  // namespace vlx::exporting
