// SPDX-License-Identifier: MIT
#include "cli/run_cli.h"

#include <cerrno>
#include <memory>
#include <new>
#include <string>

#include "cli/args.h"
#include "cli/decrypt.h"
#include "commands.h"
#include "help.h"

namespace kalvex::cli {

namespace {

void StartOverQuietly(Output& out) {
    try {
        if (out.CanStartOver()) {
            out.StartOver();
        }
    } catch (const IoError&) {
    }
}

void ReportError(Output& err, std::string_view message) {
    WriteQuietly(err, "kalvex-cli: " + std::string(message) + "\n");
}

void Dispatch(const Command& command, Input& in, Output& out, Output& err, Files& files) {
    switch (command.id) {
        case CommandId::kHelp:
            out.Write(HelpText(command.helpTopic));
            break;
        case CommandId::kVersion:
            out.Write(VersionText());
            break;
        case CommandId::kEncrypt:
            RunEncrypt(command, in, out, files);
            break;
        case CommandId::kDecrypt:
            RunDecrypt(command, in, out, err, files);
            break;
        case CommandId::kKeyStream:
            RunKeyStream(command, out);
            break;
        case CommandId::kEncodings:
            out.Write(EncodingsText());
            break;
    }
}

// A TEXT that is also a file's name is still scrambled as text, since scripts rely on that,
// but whoever meant the file learns how to get it.
void NoteTextNamingAFile(const Command& command, Files& files, Output& err) {
    if (!command.text || command.textAfterDashes || command.text->empty() ||
        !files.IsFile(*command.text)) {
        return;
    }
    const bool encrypt = command.id == CommandId::kEncrypt;
    const std::string shown = ShowArg(*command.text);
    WriteQuietly(err, "kalvex-cli: note: '" + shown + "' is " + (encrypt ? "" : "un") +
                          "scrambled as text; to " + (encrypt ? "" : "un") +
                          "scramble the file of that name, use '--in " + shown + "'\n");
}

}  // namespace

int RunCli(std::span<const std::string_view> args, Input& in, Output& out, Output& err) {
    RealFiles files;
    return RunCli(args, in, out, err, files);
}

int RunCli(std::span<const std::string_view> args, Input& in, Output& out, Output& err,
           Files& files) {
    if (args.empty()) {
        WriteQuietly(err, HelpText(std::nullopt));
        return kExitBadInput;
    }
    try {
        const Command command = ParseArgs(args);
        std::unique_ptr<Input> inFile;
        if (command.inPath && *command.inPath != "-") {
            inFile = files.OpenInput(*command.inPath);
        }
        NoteTextNamingAFile(command, files, err);
        std::unique_ptr<OutputFile> outFile;
        if (command.outPath && *command.outPath != "-") {
            outFile = files.CreateOutput(*command.outPath);
        }
        Output& target = outFile ? *outFile : out;
        try {
            Dispatch(command, inFile ? *inFile : in, target, err, files);
            // A write that fails in the last buffered block must not pass for success.
            target.Flush();
        } catch (...) {
            // Standard output that is a file written at its end is cut back, so that a failure
            // leaves nothing half-written there either; an --out file is simply not committed.
            if (!outFile) {
                StartOverQuietly(out);
            }
            throw;
        }
        if (outFile) {
            outFile->Commit();
        }
        // A warning that cannot be shown does not undo the work that was done.
        WriteQuietly(err, {});
        return kExitSuccess;
    } catch (const UsageError& e) {
        ReportError(err, e.what());
        WriteQuietly(err, "Try 'kalvex-cli --help'.\n");
        return kExitBadInput;
    } catch (const DataError& e) {
        ReportError(err, e.what());
        return kExitBadInput;
    } catch (const IoError& e) {
        // The reader went away (e.g. "| head"): not worth a message.
        if (e.ErrorNumber() != EPIPE) {
            ReportError(err, e.what());
        }
        return kExitIoFailure;
    } catch (const std::bad_alloc&) {
        ReportError(err, "out of memory");
        return kExitIoFailure;
    }
}

}  // namespace kalvex::cli
