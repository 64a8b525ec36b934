// SPDX-License-Identifier: MIT
#include "CliRun.h"
#include "WriteError.h"

#include "PasswordRules.h"
#include "Strength.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <system_error>
#include <vector>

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

// Writes all of text; on failure returns the errno of the failed call (FailedWriteError).
int WriteAll(std::FILE *out, std::string_view text)
{
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
        return FailedWriteError();
    }
    return 0;
}

int Flush(std::FILE *out)
{
    errno = 0;
    if (std::fflush(out) != 0 || std::ferror(out) != 0) {
        return FailedWriteError();
    }
    return 0;
}

// A closed pipe ends the program quietly, as it ends seq and yes: the reader has all it wanted.
int WriteFailure(std::FILE *err, int error)
{
    if (error == EPIPE) {
        return kExitClosedPipe;
    }
    WriteErrorLine(err, std::string(kProgramName) + ": cannot write to standard output: " +
                            std::generic_category().message(error));
    return kExitFailure;
}

// Writes Count passwords, one per line, each composed straight into the output block. The pool
// is ASCII, so each character is one byte. Returns 0 or the errno of the first failed write;
// nothing more is drawn after it.
int WritePasswords(std::FILE *out, const TCliOptions &options,
                   const CommonMethods::TComposer &composer)
{
    const auto length = static_cast<std::size_t>(options.Length);
    std::string block(kBlockSize, '\0');
    std::size_t used = 0;
    for (std::int32_t i = 0; i < options.Count; ++i) {
        if (used + length + 1 > block.size()) {
            if (const int error = WriteAll(out, std::string_view(block).substr(0, used));
                error != 0) {
                return error;
            }
            used = 0;
        }
        composer.Compose(std::span(block).subspan(used, length));
        used += length;
        block[used++] = '\n';
    }
    if (const int error = WriteAll(out, std::string_view(block).substr(0, used)); error != 0) {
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

CommonMethods::TPasswordRules RulesOf(const TCliOptions &options)
{
    CommonMethods::TPasswordRules rules;
    rules.IncludeNumbers = options.IncludeNumbers;
    rules.IncludeSymbols = options.IncludeSymbols;
    rules.UppercaseOnly = options.UppercaseOnly;
    rules.ExcludeSimilar = options.ExcludeSimilar;
    rules.Exclude = options.Exclude;
    rules.EveryClass = options.EveryClass;
    return rules;
}

std::string RulesError(const TCliOptions &options)
{
    const auto classes = CommonMethods::SelectClasses(RulesOf(options));
    std::size_t poolSize = 0;
    for (const auto &characterClass : classes) {
        poolSize += characterClass.Characters.size();
    }
    const std::string prefix = std::string(kProgramName) + ": ";
    if (poolSize == 0) {
        return prefix + "the excluded characters leave nothing to draw from";
    }
    for (const auto &characterClass : classes) {
        if (characterClass.Characters.empty()) {
            return prefix + "the excluded characters leave no " +
                   std::string(CommonMethods::ClassName(characterClass.Class));
        }
    }
    if (options.EveryClass && static_cast<std::size_t>(options.Length) < classes.size()) {
        return prefix + "--every-class needs a length of at least " +
               std::to_string(classes.size());
    }
    return {};
}

std::string StrengthText(const TCliOptions &options)
{
    std::vector<std::size_t> classSizes;
    for (const auto &characterClass : CommonMethods::SelectClasses(RulesOf(options))) {
        classSizes.push_back(characterClass.Characters.size());
    }
    std::size_t poolSize = 0;
    for (const std::size_t size : classSizes) {
        poolSize += size;
    }
    const auto strength = CommonMethods::PasswordStrength(
        static_cast<std::uint32_t>(options.Length), classSizes, options.EveryClass);
    std::string text = std::to_string(strength.WholeBits) + " bits per password (" +
                       std::to_string(options.Length) + " characters from a pool of " +
                       std::to_string(poolSize);
    if (options.EveryClass && classSizes.size() > 1) {
        text += ", every class at least once";
    }
    return text + ")";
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

    if (const std::string error = RulesError(parsed.Options); !error.empty()) {
        WriteErrorLine(err, error);
        return kExitUsage;
    }
    if (parsed.Options.Strength) {
        WriteErrorLine(err, StrengthText(parsed.Options));
    }
    try {
        const CommonMethods::TComposer composer(RulesOf(parsed.Options));
        if (const int error = WritePasswords(out, parsed.Options, composer); error != 0) {
            return WriteFailure(err, error);
        }
    } catch (const std::exception &e) {
        WriteErrorLine(err, std::string(kProgramName) + ": " + e.what());
        return kExitFailure;
    }
    return kExitSuccess;
}

} // namespace QuorvaneCli
