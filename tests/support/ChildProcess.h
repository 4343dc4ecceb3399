#pragma once
// Runs part of a test in a forked child, so that limits and a changed user stay there.

#include <sys/resource.h>

#include <functional>

namespace testsupport {

enum ChildResult { kChildFalse = 0, kChildTrue = 1, kChildSetUpFailed = 2 };

// The child's result as a ChildResult, or -1 when it could not run or did not exit.
int RunInChild(const std::function<bool()>& body);

// For a child: writes past bytes fail (with EFBIG) instead of raising SIGXFSZ.
bool LimitFileSize(rlim_t bytes);

}  // namespace testsupport
