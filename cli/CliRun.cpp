#include "CliRun.h"

#include "CommonMethods.h"

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iomanip>
#include <ios>
#include <locale>
#include <sstream>
#include <system_error>

namespace QuorvaneCli {

namespace {

// Passwords go out in blocks of this size, so a large count costs a write call per block
// rather than per password.
constexpr std::size_t kBlockSize = std::size_t{64} * 1024;

void WriteErrorLine(std::FILE *err, const std::string &line)
{
    const std::string text = line + "\n";
    (void)std::fwrite(text.data(), 1, text.size(), err);
    (void)std::fflush(err);
}

// Writes all of text; on failure returns the errno of the failed call (or EIO when the stream
// gave none).
int WriteAll(std::FILE *out, std::string_view text)
{
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
        return errno != 0 ? errno : EIO;
    }
    return 0;
}

int Flush(std::FILE *out)
{
    errno = 0;
    if (std::fflush(out) != 0 || std::ferror(out) != 0) {
        return errno != 0 ? errno : EIO;
    }
    return 0;
}

int WriteFailure(std::FILE *err, int error)
{
    WriteErrorLine(err, std::string(kProgramName) + ": cannot write to standard output: " +
                            std::generic_category().message(error));
    return kExitFailure;
}

// Writes Count passwords, one per line. The pool is ASCII, so each UTF-16 code unit is one
// UTF-8 byte. Returns 0 or the errno of the first failed write; nothing more is drawn after it.
int WritePasswords(std::FILE *out, const TCliOptions &options)
{
    const auto lineSize = static_cast<std::size_t>(options.Length) + 1;
    std::string block;
    block.reserve(kBlockSize);
    for (std::int32_t i = 0; i < options.Count; ++i) {
        if (block.size() + lineSize > kBlockSize) {
            if (const int error = WriteAll(out, block); error != 0) {
                return error;
            }
            block.clear();
        }
        for (const char16_t ch :
             CommonMethods::GeneratePassword(options.Length, options.IncludeNumbers,
                                             options.IncludeSymbols, options.UppercaseOnly)) {
            block.push_back(static_cast<char>(ch));
        }
        block.push_back('\n');
    }
    if (const int error = WriteAll(out, block); error != 0) {
        return error;
    }
    return Flush(out);
}

int WriteText(std::FILE *out, std::FILE *err, const std::string &text)
{
    int error = WriteAll(out, text);
    if (error == 0) {
        error = Flush(out);
    }
    return error == 0 ? kExitSuccess : WriteFailure(err, error);
}

} // namespace

std::string StrengthText(const TCliOptions &options)
{
    const auto poolLength =
        CommonMethods::CharacterPool(options.IncludeNumbers, options.IncludeSymbols,
                                     options.UppercaseOnly)
            .size();
    const double bits =
        static_cast<double>(options.Length) * std::log2(static_cast<double>(poolLength));
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::fixed << std::setprecision(2) << bits << " bits per password (" << options.Length
         << " characters from a pool of " << poolLength << ")";
    return text.str();
}

int Run(std::span<const std::string_view> arguments, std::FILE *out, std::FILE *err)
{
    const TParsedArguments parsed = ParseArguments(arguments);
    switch (parsed.Action) {
    case TCliAction::Fail:
        WriteErrorLine(err, parsed.Error);
        return kExitUsage;
    case TCliAction::ShowHelp:
        return WriteText(out, err, HelpText());
    case TCliAction::ShowVersion:
        return WriteText(out, err, VersionText());
    case TCliAction::Generate:
        break;
    }

    if (parsed.Options.Strength) {
        WriteErrorLine(err, StrengthText(parsed.Options));
    }
    try {
        if (const int error = WritePasswords(out, parsed.Options); error != 0) {
            return WriteFailure(err, error);
        }
    } catch (const std::exception &e) {
        WriteErrorLine(err, std::string(kProgramName) + ": " + e.what());
        return kExitFailure;
    }
    return kExitSuccess;
}

} // namespace QuorvaneCli
