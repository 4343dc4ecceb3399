#pragma once
// The check of every option that names a table's field (--name-field, the map options,
// --fields, --where) against every input's table, made before anything is converted, so that
// a mistyped name is a usage error that lists the fields there are.

#include <string>
#include <string_view>
#include <vector>

#include "cli/ConversionJobs.h"
#include "dbf/TableDescription.h"
#include "io/PathHelpers.h"

namespace cli {

// The table of job's input, described once and kept in the job; null when the input is left
// to its conversion, which reports it: an input that is no regular file, or a table that is
// there but cannot be read.
const dbf::TableDescription* TableToCheck(ConversionJob& job, const CliOptions& options);

// "option WHAT: INPUT has no table (.dbf)", for an input without one. input: its file name.
std::string NoTableReason(std::string_view what, const std::string& input);

// The field of table that option names: its index, or -1 with the usage error ("option
// --color-by KIDN: the table of INPUT has no such field; its fields are ...", or the fields
// equal to name but for case).
struct FieldLookup {
    int index = -1;
    std::string error;  // empty when found
};
FieldLookup LookUpField(const dbf::TableDescription& table, std::string_view option,
                        const std::string& name, const std::string& input);

// The first job refused: check(job, table, input) on each input's table, in turn; inputs left
// to their conversion are passed over, and one without a table is refused for what, the
// option words that need it.
template <typename Check>
std::string RefuseFields(std::vector<ConversionJob>& jobs, const CliOptions& options,
                         std::string_view what, const Check& check) {
    for (ConversionJob& job : jobs) {
        const dbf::TableDescription* table = TableToCheck(job, options);
        if (table == nullptr) {
            continue;
        }
        const std::string input = io::GetFileName(job.input);
        std::string error = table->present ? check(job, *table, input) : NoTableReason(what, input);
        if (!error.empty()) {
            return error;
        }
    }
    return {};
}

}  // namespace cli
