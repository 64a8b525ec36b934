// SPDX-License-Identifier: MIT
#include "CliRun.h"
#include "WriteError.h"

#include "PasswordRules.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <span>
#include <system_error>

namespace QuorvaneCli {

namespace {

// Passwords go out in blocks of this size, so a large count costs a write call per block
// rather than per password.
constexpr std::size_t kBlockSize = std::size_t{64} * 1024;
// Random bytes are drawn this many at a time for all the passwords of a run, so a password
// costs a share of a call rather than a call (libsodium reads the system's source 256 bytes a
// call anyway, so a larger buffer would save little).
constexpr std::size_t kRandomBufferSize = 4096;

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

// Writes Count passwords, one per line, from random bytes shared by the whole run. The pool is
// ASCII, so each character is one byte. Returns 0 or the errno of the first failed write;
// nothing more is drawn after it.
int WritePasswords(std::FILE *out, const TCliOptions &options,
                   const QuorvaneCore::TComposer &composer)
{
    const auto length = static_cast<std::size_t>(options.Length);
    const std::size_t line = length + 1;
    const std::size_t linesPerBlock = kBlockSize / line;
    std::array<unsigned char, kRandomBufferSize> random{};
    QuorvaneCore::TRandomBytes bytes(random, QuorvaneCore::TRandomBytes::TRefill::Whole);
    std::string block(linesPerBlock * line, '\0');
    for (auto left = static_cast<std::size_t>(options.Count); left > 0;) {
        const std::size_t lines = std::min(left, linesPerBlock);
        // The passwords are composed back to back from byte `lines` of the block on, then each
        // is moved forward onto its line: line i ends before password i + 1 begins (i * line +
        // length < lines + (i + 1) * length, as i < lines), so none is overwritten unmoved.
        composer.Compose(std::span(block).subspan(lines, lines * length), length, bytes);
        for (std::size_t i = 0; i < lines; ++i) {
            std::memmove(&block[i * line], &block[lines + (i * length)], length);
            block[(i * line) + length] = '\n';
        }
        if (const int error = WriteAll(out, std::string_view(block).substr(0, lines * line));
            error != 0) {
            return error;
        }
        left -= lines;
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

std::string RulesError(const QuorvaneCore::TComposer &composer, std::int32_t length)
{
    const std::string prefix = std::string(kProgramName) + ": ";
    if (composer.Pool().empty()) {
        return prefix + "the excluded characters leave nothing to draw from";
    }
    const auto fault = composer.Fault(static_cast<std::size_t>(length));
    if (!fault) {
        return {};
    }
    switch (fault->Kind) {
    case QuorvaneCore::TRulesFault::TKind::EmptyClass:
        return prefix + QuorvaneCore::FaultText(*fault);
    case QuorvaneCore::TRulesFault::TKind::TooShortForEveryClass:
        break;
    }
    return prefix + "--every-class needs a length of at least " +
           std::to_string(fault->ShortestLength);
}

std::string StrengthText(const QuorvaneCore::TComposer &composer, std::int32_t length)
{
    const auto strength = composer.Strength(static_cast<std::uint32_t>(length));
    std::string text = std::to_string(strength.WholeBits) + " bits per password (" +
                       std::to_string(length) + " characters from a pool of " +
                       std::to_string(composer.Pool().size());
    if (composer.Rules().EveryClass && composer.ClassCount() > 1) {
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

    const TCliOptions &options = parsed.Options;
    try {
        const QuorvaneCore::TComposer composer(options.Rules);
        if (const std::string error = RulesError(composer, options.Length); !error.empty()) {
            WriteErrorLine(err, error);
            return kExitUsage;
        }
        if (options.Strength) {
            WriteErrorLine(err, StrengthText(composer, options.Length));
        }
        if (const int error = WritePasswords(out, options, composer); error != 0) {
            return WriteFailure(err, error);
        }
    } catch (const std::exception &e) {
        WriteErrorLine(err, std::string(kProgramName) + ": " + e.what());
        return kExitFailure;
    }
    return kExitSuccess;
}

} // namespace QuorvaneCli
