#pragma once
// Text as a message line may show it: control characters of file names and other text from
// the user's files are written as escapes (a newline as \n, an escape character as \033), as
// `ls -b` shows them, so that every message stays one line and no terminal control reaches
// the screen.

#include <string>
#include <string_view>

namespace cli {

std::string ShownText(std::string_view text);

}  // namespace cli
