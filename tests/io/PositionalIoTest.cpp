/*
 * Runs the positional read, write and copy calls on real descriptors and compares the bytes that
 * end up in the files. The fixture creates each file with known content, opens it for reading and
 * writing, and closes it after the test. Failures are checked by the errno inside the returned
 * status.
 */
#include "io/PositionalIo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

class PositionalIo : public ::testing::Test {
protected:
    int OpenFile(const std::string& name, const std::string& bytes) {
        WriteFileBytes(dir.File(name), bytes);
        const int fd = ::open(dir.File(name).c_str(), O_RDWR | O_CLOEXEC);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_GE(fd, 0);
        m_fds.push_back(fd);
        return fd;
    }
    // The body runs before the member dir is destroyed, so the descriptors are closed while the
    // folder object still exists.
    ~PositionalIo() override {
        for (const int fd : m_fds) {
            ::close(fd);
        }
    }

    TempDir dir;

private:
    std::vector<int> m_fds;
};

// The errno a failed step carries, 0 for success.
int ErrorOf(const outcome::Status& status) {
    return status.Ok() ? 0 : status.Error().error;
}

// Meeting the end of the file is a success with a smaller count: 100 bytes asked for at offset 4
// of 10 give 6, and an offset at or past the end gives 0.
TEST_F(PositionalIo, ReadsStopOnlyWhereTheFileEnds) {
    const int fd = OpenFile("ten", "0123456789");
    struct Case {
        std::uint64_t offset;
        std::size_t count;
        std::string read;
    };
    const Case cases[] = {
        {0, 10, "0123456789"}, {4, 100, "456789"}, {10, 5, ""}, {20, 5, ""}, {3, 0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        std::string out(c.count, '\0');
        const outcome::Result<std::size_t> got = io::ReadFullyAt(fd, c.offset, out.data(), c.count);
        ASSERT_TRUE(got.Ok());
        ASSERT_EQ(got.Value(), c.read.size());
        EXPECT_EQ(out.substr(0, c.read.size()), c.read);
    }
    char byte = 0;
    const outcome::Result<std::size_t> bad = io::ReadFullyAt(-1, 0, &byte, 1);
    ASSERT_FALSE(bad.Ok());
    EXPECT_EQ(bad.Error().error, EBADF);
}

TEST_F(PositionalIo, WritesLandAtTheirOffsetsOrTellWhy) {
    const int fd = OpenFile("out", "abcdef");
    EXPECT_EQ(ErrorOf(io::WriteFullyAt(fd, 2, "XY")), 0);
    EXPECT_EQ(ErrorOf(io::WriteFullyAt(fd, 8, "end")),
              0);  // past the end: a hole of zeros before it
    // The length 11 is given because the text holds zero bytes, at which a plain C string would
    // end: 6 old bytes, 2 of hole, 3 new.
    EXPECT_EQ(ReadFileBytes(dir.File("out")), std::string("abXYef\0\0end", 11));
    EXPECT_EQ(ErrorOf(io::WriteFullyAt(-1, 0, "x")), EBADF);
    // The offset 2^64 - 2 does not fit a signed 64-bit file offset, so it must be refused and not
    // turn negative.
    EXPECT_EQ(ErrorOf(io::WriteFullyAt(fd, std::numeric_limits<std::uint64_t>::max() - 1, "x")),
              EFBIG);
    EXPECT_EQ(ErrorOf(io::WriteFully(-1, "x")), EBADF);
}

// Into a regular file at an offset (by the kernel), and into a pipe through a buffer smaller
// than the range; a range past the end of the source is an error, not a short copy.
TEST_F(PositionalIo, CopiesARangeIntoFilesAndPipes) {
    const int spool = OpenFile("spool", "----payload----");
    const int target = OpenFile("target", "0123456789");
    std::vector<char> buffer(3);
    // Seven bytes from offset 4 are "payload"; they replace positions 2 to 8 and leave "01" and
    // "9" around them.
    EXPECT_EQ(ErrorOf(io::CopyFullyAt(spool, 4, target, 2, 7, true, buffer)), 0);
    EXPECT_EQ(ReadFileBytes(dir.File("target")), "01payload9");

    int pipe[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipe), 0);
    // Nobody reads the pipe yet, which works because seven bytes fit in its buffer. The write end
    // is closed next so that the read loop meets the end.
    EXPECT_EQ(ErrorOf(io::CopyFullyAt(spool, 4, pipe[1], 0, 7, false, buffer)), 0);
    ::close(pipe[1]);
    std::string piped;
    char bytes[16];
    for (ssize_t got = 0; (got = ::read(pipe[0], bytes, sizeof bytes)) > 0;) {
        piped.append(bytes, static_cast<std::size_t>(got));
    }
    ::close(pipe[0]);
    EXPECT_EQ(piped, "payload");

    // Only 5 of the 50 bytes exist after offset 10 of the 15-byte source.
    EXPECT_EQ(ErrorOf(io::CopyFullyAt(spool, 10, target, 0, 50, true, buffer)), EIO);
}

}  // namespace
