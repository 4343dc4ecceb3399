#pragma once
// One pass over the rows of a dBASE table, read in large blocks, for a look at every value
// before the first record is written: the code page's guess, the classes of a map.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace dbf {

// Calls visit with each row's number and raw bytes (deletion flag first), in order, until it
// returns false. The rows a shortened file no longer holds are not visited. False when the
// table cannot be read.
bool ForEachTableRow(const std::string& dbfPath,
                     const std::function<bool(std::uint32_t, std::string_view)>& visit);

}  // namespace dbf
