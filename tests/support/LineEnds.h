#pragma once
// Expected documents written with "\n" in tests, turned into the CR LF the writers use.

#include <string>

namespace testsupport {

// text with every "\n" preceded by "\r".
std::string WithCrLf(const std::string& text);

}  // namespace testsupport
