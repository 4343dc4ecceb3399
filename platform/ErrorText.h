#pragma once
// The system's text for an errno value, safe to call from any thread (strerror is not).

#include <string>

std::string ErrorText(int error);
