#include "cli/CliOptions.h"

namespace cli {

namespace {

class Parser {
public:
    explicit Parser(const std::vector<std::string>& arguments) : m_args(arguments) {}

    ParseResult Run() {
        bool optionsEnded = false;
        while (m_nNext < m_args.size()) {
            const std::string& arg = m_args[m_nNext++];
            if (!optionsEnded && arg == "--") {
                optionsEnded = true;
            } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
                if (!Option(arg)) {
                    return m_result;
                }
            } else {
                m_result.options.inputs.push_back(arg);
            }
        }
        Check();
        return m_result;
    }

private:
    bool Fail(const std::string& error) {
        m_result.error = error;
        return false;
    }

    // Handles one option; false on a usage error.
    bool Option(const std::string& arg) {
        CliOptions& o = m_result.options;
        if (arg == "--help" || arg == "-h") {
            o.action = Action::Help;
        } else if (arg == "--version") {
            o.action = Action::Version;
        } else if (arg == "--quiet" || arg == "-q") {
            o.quiet = true;
        } else if (arg == "--progress") {
            o.progress = ProgressMode::Always;
        } else if (arg == "--no-progress") {
            o.progress = ProgressMode::Never;
        } else if (arg == "-o" || arg == "--output-dir") {
            if (m_nNext >= m_args.size()) {
                return Fail("option " + arg + " needs a directory");
            }
            o.outputDir = m_args[m_nNext++];
            o.hasOutputDir = true;
        } else {
            return Fail("unknown option " + arg);
        }
        return true;
    }

    bool Check() {
        CliOptions& o = m_result.options;
        if (o.action != Action::Convert) {
            return true;
        }
        if (o.inputs.empty()) {
            return Fail("no input shapefile given");
        }
        if (!o.hasOutputDir && o.inputs.size() > 2) {
            return Fail("several inputs need -o DIR");
        }
        if (!o.hasOutputDir && o.inputs.size() == 2) {
            o.output = o.inputs.back();
            o.inputs.pop_back();
        }
        return true;
    }
    const std::vector<std::string>& m_args;
    std::size_t m_nNext = 0;
    ParseResult m_result;
};

}  // namespace

ParseResult ParseArguments(const std::vector<std::string>& args) {
    return Parser(args).Run();
}

const char* UsageLine() {
    return "usage: sendaro-convert [--quiet] [--progress|--no-progress] INPUT.shp [OUTPUT.kml]\n"
           "       sendaro-convert [--quiet] [--progress|--no-progress] -o DIR INPUT.shp...\n";
}

const char* HelpText() {
    return "sendaro-convert converts ESRI shapefiles (point, line or polygon) into KML 2.2.\n"
           "\n"
           "usage: sendaro-convert [options] INPUT.shp [OUTPUT.kml]\n"
           "       sendaro-convert [options] -o DIR INPUT.shp...\n"
           "\n"
           "Without OUTPUT.kml the document is written beside the input, with the extension\n"
           "\".kml\". With -o DIR every input becomes DIR/<name>.kml; each conversion runs on\n"
           "its own, and a failed one does not stop the others.\n"
           "\n"
           "options:\n"
           "  -o, --output-dir DIR  write the documents into DIR\n"
           "  -q, --quiet           print only the messages that tell of a problem\n"
           "      --progress        always draw a progress bar on standard error\n"
           "      --no-progress     never draw it (by default it is drawn on a terminal\n"
           "                        when a conversion takes a while)\n"
           "  -h, --help            print this text\n"
           "      --version         print the version\n"
           "  --                    end of options: every later argument is an input\n"
           "\n"
           "Messages go to standard error, one line each. Exit status: 0 when every document\n"
           "was written, 1 when an input was not found or not readable, 2 when an output could\n"
           "not be written (2 wins when both happened), 64 for a usage error.\n";
}

}  // namespace cli
