#pragma once
// One pass over the rows of a dBASE table, read in large blocks, for the styling's look at
// every value of a field before the first record is written.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace cartography {

// Calls visit with each row's number and raw bytes (deletion flag first), in order. The rows
// a shortened file no longer holds are not visited. False when the table cannot be read;
// rows counts the rows visited.
bool ForEachTableRow(const std::string& dbfPath,
                     const std::function<void(std::uint32_t, std::string_view)>& visit,
                     std::uint32_t& rows);

}  // namespace cartography
