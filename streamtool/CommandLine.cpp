/*
 * Turns an argument list into one run of list, check or copy and an exit status. parseArguments
 * separates options from operands, findCommand checks the command name and operand count, and
 * runCommand relies on that check when it indexes the operands. Bad arguments travel as UsageError
 * to the single handler in runStreamTool, while file trouble is written to err where it happens
 * and comes back as a status.
 */
#include "streamtool/CommandLine.h"

#include "core/Exception.h"
#include "object/FileStream.h"
#include "object/MemoryStream.h"
#include "streamtool/StreamCommands.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

namespace norvo::streamtool {

namespace {

constexpr const char* kProgram = "norvo-stream";

struct Format {
    std::string_view mName;
    core::FormatVersion mVersion;
};

// Names are matched whole, so "1.0.0" is refused. The error messages and helpText spell out the
// same versions by hand, so a new row has to be added there too.
constexpr Format kFormats[] = {
    {"1.0.0.0", core::kFormatVersion1000},
    {"1.0.0.1", core::kFormatVersion1001},
    {"1.0.0.2", core::kFormatVersion1002},
};

struct Command {
    std::string_view mName;
    // File operands expected after the command name, which is not counted here.
    std::size_t mFiles;
    // Only quoted in the operand-count error; it plays no part in parsing.
    const char* mOperands;
};

// runCommand compares against these names and treats whatever is neither list nor check as copy,
// so a new row needs its own branch there.
constexpr Command kCommands[] = {
    {"list", 1, "FILE"},
    {"check", 1, "FILE"},
    {"copy", 2, "IN OUT"},
};

struct Arguments {
    ReadOptions mOptions;
    bool mHelp = false;
    // The command name comes first, then its files: "copy a b" gives {"copy", "a", "b"}.
    std::vector<std::string> mOperands;
};

// Has no base class, so handlers for core::Exception or std::exception do not take it; it passes
// through to the handler in runStreamTool.
class UsageError {
public:
    explicit UsageError(std::string message) : mMessage(std::move(message)) {}
    const std::string& message() const { return mMessage; }

private:
    std::string mMessage;
};

std::optional<core::FormatVersion> parseFormat(std::string_view text) {
    for (const Format& format : kFormats) {
        if (format.mName == text) {
            return format.mVersion;
        }
    }
    return std::nullopt;
}

// Serves both spellings of --format. When the option is repeated, the last valid value wins.
void setFormat(Arguments& arguments, std::string_view text) {
    const std::optional<core::FormatVersion> version = parseFormat(text);
    if (!version) {
        throw UsageError("unknown format version '" + std::string(text) + "' (use 1.0.0.0, 1.0.0.1 or 1.0.0.2)");
    }
    arguments.mOptions.mFormat = *version;
}

// Options may stand before, between or after operands: "copy a --swap b" still yields the operands
// copy, a and b. Whether the operands fit a command is left to findCommand.
Arguments parseArguments(const std::vector<std::string>& args) {
    Arguments arguments;
    bool operandsOnly = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // An empty argument and a lone "-" are shorter than two characters and count as operands;
        // the length test also has to come before arg[0] is read. After "--" even "--swap" is
        // taken as an operand.
        if (operandsOnly || arg.size() < 2 || arg[0] != '-') {
            arguments.mOperands.emplace_back(arg);
        } else if (arg == "--") {
            operandsOnly = true;
        } else if (arg == "--help" || arg == "-h") {
            // Parsing goes on after this, so an unknown option later in the list is still a usage
            // error, even with --help.
            arguments.mHelp = true;
        } else if (arg == "--swap") {
            arguments.mOptions.mSwap = true;
        } else if (arg == "--format") {
            if (i + 1 == args.size()) {
                throw UsageError("--format needs a version (1.0.0.0, 1.0.0.1 or 1.0.0.2)");
            }
            // Takes the next argument as the value whatever it looks like, and steps over it so
            // that it is not parsed again: "--format --swap" fails with unknown version '--swap'.
            setFormat(arguments, args[++i]);
        } else if (arg.substr(0, 9) == "--format=") {
            setFormat(arguments, arg.substr(9));
        } else {
            throw UsageError("unknown option '" + std::string(arg) + "'");
        }
    }
    return arguments;
}

// The result refers into the constant table kCommands, not into arguments, so it stays valid for
// the whole program.
const Command& findCommand(const Arguments& arguments) {
    if (arguments.mOperands.empty()) {
        throw UsageError("no command given (list, check or copy)");
    }
    const std::string& name = arguments.mOperands.front();
    for (const Command& command : kCommands) {
        if (command.mName == name) {
            // The extra one is the command name itself. "copy a" has two operands where three are
            // needed, and the message reads "copy takes IN OUT, not 1 operand(s)".
            if (arguments.mOperands.size() != command.mFiles + 1) {
                throw UsageError(name + " takes " + command.mOperands + ", not " +
                                 std::to_string(arguments.mOperands.size() - 1) + " operand(s)");
            }
            return command;
        }
    }
    throw UsageError("unknown command '" + name + "' (list, check or copy)");
}

// Arguments are UTF-8 (os::programArguments); a path made from a plain
// string would read it in the ANSI code page on Windows.
std::filesystem::path pathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Opens a stream file for reading; says why not on err.
std::unique_ptr<stream::FileStream> openInput(const std::string& path, std::ostream& err) {
    std::error_code error;
    // The error_code overload returns false instead of throwing when the path cannot be examined.
    // A missing file therefore goes on to the open below, whose exception supplies the reason.
    if (std::filesystem::is_directory(pathOf(path), error)) {
        err << kProgram << ": cannot read '" << path << "': it is a directory\n";
        return nullptr;
    }
    try {
        return std::make_unique<stream::FileStream>(pathOf(path), stream::FileStream::Mode::READ);
    } catch (const ::core::Exception& exception) {
        err << kProgram << ": cannot read '" << path << "': " << exception.getMessage() << '\n';
        return nullptr;
    }
}

// Prints one message per failure: an exception reports its own text and returns, while a short
// write or a failed flush falls through to the general message at the end.
bool saveCopy(const std::string& path, const stream::MemoryStream& copy, std::ostream& err) {
    try {
        stream::FileStream file(pathOf(path), stream::FileStream::Mode::WRITE);
        // With an element size of 1 the returned count is in bytes and can be compared with the
        // copy's size. The flush is part of the condition because buffered bytes may fail only
        // then.
        if (file.write(copy.data(), 1, copy.size()) == copy.size() && file.flush()) {
            return true;
        }
    } catch (const ::core::Exception& exception) {
        err << kProgram << ": cannot write '" << path << "': " << exception.getMessage() << '\n';
        return false;
    }
    err << kProgram << ": cannot write '" << path << "'\n";
    return false;
}

// Needs a command and arguments that findCommand has accepted: operand 1 then exists for every
// command, and operand 2 for copy.
int runCommand(const Command& command, const Arguments& arguments, std::ostream& out, std::ostream& err) {
    const std::string& inPath = arguments.mOperands[1];
    const std::unique_ptr<stream::FileStream> in = openInput(inPath, err);
    if (!in) {
        return kStatusUsage;
    }
    if (command.mName == "list") {
        return listRecords(*in, arguments.mOptions, out);
    }
    if (command.mName == "check") {
        return checkRecords(*in, arguments.mOptions, out);
    }
    const std::string& outPath = arguments.mOperands[2];
    std::error_code error;
    // Compares the files themselves, not the spelling, so "a" and "./a" count as the same. If OUT
    // does not exist yet the result is false and the copy goes ahead; the error code is there only
    // to keep the call from throwing.
    if (std::filesystem::equivalent(pathOf(inPath), pathOf(outPath), error)) {
        // Writing would destroy the input before a failed copy could be noticed.
        err << kProgram << ": IN and OUT are the same file ('" << outPath << "')\n";
        return kStatusUsage;
    }
    // OUT is opened only when copyRecords calls the lambda, so a copy that never gets that far
    // leaves an existing OUT untouched.
    return copyRecords(
        *in, arguments.mOptions, [&](const stream::MemoryStream& copy) { return saveCopy(outPath, copy, err); },
        outPath, out);
}

} // namespace

// The default format named in this text is typed by hand, while the one in effect comes from
// ReadOptions; the two have to be changed together.
const char* helpText() {
    return "usage: norvo-stream [OPTIONS] list FILE\n"
           "       norvo-stream [OPTIONS] check FILE\n"
           "       norvo-stream [OPTIONS] copy IN OUT\n"
           "\n"
           "Shows, checks and rewrites object-stream files: sequences of top-level\n"
           "object records (\"OCNT\") and back-references (\"OREF\").\n"
           "\n"
           "commands:\n"
           "  list FILE     one line per record, nested records indented under their\n"
           "                parent: offset (hexadecimal), tag, id, serial version number,\n"
           "                data length and type name; marks [unknown type],\n"
           "                [offset mismatch ...], [unresolved OREF] and [failed: ...]\n"
           "  check FILE    reads every top-level object with every registered class and\n"
           "                prints each failure, skipped record and unresolved reference\n"
           "                with its offset, then a summary\n"
           "  copy IN OUT   reads every top-level object and writes them again in order to\n"
           "                OUT (format 1.0.0.2, each top-level object shared, ids from 0),\n"
           "                and says whether OUT is byte-identical to IN\n"
           "\n"
           "options:\n"
           "  --format V    the format the file was written in: 1.0.0.0, 1.0.0.1 or\n"
           "                1.0.0.2 (default 1.0.0.2); streams carry no header that says\n"
           "  --swap        the file was written on a machine of the other byte order\n"
           "  --help        this text\n"
           "\n"
           "exit status: 0 everything was read and resolved; 1 something failed, was\n"
           "skipped (an unknown type) or stayed unresolved; 2 a usage error or a file\n"
           "that cannot be read or written.\n";
}

int runStreamTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        const Arguments arguments = parseArguments(args);
        // Tested before findCommand, which would throw for "--help" alone because there is no
        // command among the operands.
        if (arguments.mHelp) {
            out << helpText();
            return kStatusOk;
        }
        return runCommand(findCommand(arguments), arguments, out, err);
    } catch (const UsageError& error) {
        err << kProgram << ": " << error.message() << "\nTry '" << kProgram << " --help'.\n";
        return kStatusUsage;
    }
}

} // namespace norvo::streamtool
