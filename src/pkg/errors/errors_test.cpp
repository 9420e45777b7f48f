/*
 * Checks that ErrnoText lowers the C library's leading capital, and that PathError joins
 * operation, path and description even when the path is empty.
 */
#include "pkg/errors/errors.hpp"

#include <errno.h>
#include <gtest/gtest.h>

TEST(ErrnoText, LowerCaseDescriptions) {
  EXPECT_EQ(errors::ErrnoText(ENOENT), "no such file or directory");
  EXPECT_EQ(errors::ErrnoText(EACCES), "permission denied");
  EXPECT_EQ(errors::ErrnoText(ENOTDIR), "not a directory");
  EXPECT_EQ(errors::ErrnoText(EADDRINUSE), "address already in use");
}

TEST(PathError, OperationPathAndDescription) {
  EXPECT_EQ(errors::PathError("open", "/nope", ENOENT).message,
            "open /nope: no such file or directory");
  // An empty path still keeps both the space and the colon separators.
  EXPECT_EQ(errors::PathError("open", "", ENOENT).message,
            "open : no such file or directory");
}
