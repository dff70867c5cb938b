// Throughput of the library's byte-walking routines, beside memcpy and the
// standard string functions on the same buffers; and the cost of one call
// of each double-byte routine on short strings, beside a plain byte loop.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "byte_loops.h"
#include "common/cmdline.h"
#include "common/dbcs.h"
#include "common/kana.h"
#include "common/language.h"
#include "common/querystring.h"
#include "common/textclean.h"
#include "inputs.h"

namespace {

constexpr size_t kSizes[] = {16, 64, 4 << 10, 256 << 10, 16 << 20};
// Beyond every cache, for the double-byte routines on Japanese text only.
constexpr size_t kHugeSize = size_t{256} << 20;

using CopyRoutine = char* (*)(char*, const char*);
using InPlaceRoutine = void (*)(char*);

// Both text makers and the worst case share one signature, so Input can call any of them; the
// ASCII and Japanese makers ignore worst.
struct Kind {
    const char* name;
    std::string (*make)(size_t size, const char* worst);
};

std::string MakeAscii(size_t size, const char*) {
    return AsciiText(size);
}
std::string MakeJapanese(size_t size, const char*) {
    return JapaneseText(size);
}
std::string MakeWorst(size_t size, const char* worst) {
    return Repeated(size, worst);
}

// The order matters: RegisterAll takes entry 1 as the Japanese text.
constexpr Kind kKinds[] = {{"ascii", MakeAscii}, {"japanese", MakeJapanese}, {"worst", MakeWorst}};

// Gives the library call the void signature that InPlaceRoutine requires.
void Upper(char* text) {
    StrUpperDbcs(text);
}
void Lower(char* text) {
    StrLowerDbcs(text);
}

char* StdCopyEnd(char* dest, const char* src) {
    return stpcpy(dest, src);
}
void RunCopy(benchmark::State& state, CopyRoutine routine, const std::string& input) {
    // Leaves room for output twice as long as the input, plus the NUL: 16 half-width kana without
    // marks widen to 32 bytes and need 33.
    std::vector<char> dest(2 * input.size() + 1);
    for (auto _ : state) {
        // The result and the stores into dest are never read, so the compiler could drop the work
        // if these two calls did not make them count as used.
        benchmark::DoNotOptimize(routine(dest.data(), input.c_str()));
        benchmark::ClobberMemory();
    }
    // Counts input bytes, not bytes written, so that routines which lengthen or shorten the text
    // are rated on the same scale.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

void RunInPlace(benchmark::State& state, InPlaceRoutine routine, const std::string& input) {
    // The input is cached and shared with other benchmarks, so the routine gets its own copy, made
    // outside the timed loop. Passes after the first walk text that has already been converted.
    std::string text = input;
    for (auto _ : state) {
        routine(text.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

// The limit: the same bytes moved with their length known.
void RunMemcpy(benchmark::State& state, const std::string& input) {
    std::vector<char> dest(input.size() + 1);
    for (auto _ : state) {
        // Moves the NUL as well, since the string routines also write one.
        memcpy(dest.data(), input.c_str(), input.size() + 1);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

template <typename Scan>
void RunScan(benchmark::State& state, const std::string& input, Scan scan) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(scan(input.c_str()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

size_t Length(const char* text) {
    return StrLength(text);
}
size_t StdLength(const char* text) {
    return strlen(text);
}
const char* Find(const char* text) {
    // The generated texts hold no byte 0x01, so this search and the strchr one run through to the
    // NUL and cover the whole input.
    return StrFindChar(text, '\x01');
}
const char* StdFind(const char* text) {
    return strchr(text, '\x01');
}

// Does nothing with what it is told, which leaves the cost of the scan itself.
int32_t Ignore(uintptr_t, int32_t, const char*, const char*) {
    return 0;
}

// The arguments of one command line that add up to about size bytes.
void RunCommandLine(benchmark::State& state, const std::string& input) {
    // Entry 0 stands for the program path, which ScanCommandLine treats apart from the options.
    std::vector<std::string> arguments = {"C:\\TOOLS\\X.EXE"};
    for (size_t at = 0; at < input.size(); at += 16) {
        std::string argument(1, '-');
        // A dash and up to 15 input bytes make an option of 16 bytes, matching the loop's step: 64
        // input bytes give four options. At the end of the input append takes what is left.
        argument.append(input, at, 15);
        arguments.push_back(std::move(argument));
    }
    // The pointers are taken only after arguments is complete, because a growing vector moves its
    // strings and would leave earlier pointers dangling.
    std::vector<char*> argv;
    argv.reserve(arguments.size());
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    for (auto _ : state) {
        // The first pass overwrites each leading dash with a slash. Both count as option signs, so
        // later passes take the same path through the scanner.
        ScanCommandLine(static_cast<int32_t>(argv.size()), argv.data(), Ignore, 0);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

// Only the length of input is used; the query itself is built from numbered fields such as
// n0=v%41+0& and n1=v%41+7&, so the values contain an escape and a plus sign.
void RunQueryString(benchmark::State& state, const std::string& input) {
    std::string query;
    for (size_t at = 0; query.size() < input.size(); at++) {
        query.append("n").append(std::to_string(at)).append("=v%41+");
        query.append(std::to_string(at * 7)).append("&");
    }
    // Cuts the last field wherever the size falls, so the query has exactly as many bytes as the
    // input.
    query.resize(input.size());
    // Set once before timing starts; the last argument replaces the value that a benchmark of
    // another size left behind.
    setenv("QUERY_STRING", query.c_str(), 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ScanQueryString(Ignore, 0));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * query.size()));
}

void RunProgramDir(benchmark::State& state, const std::string& input) {
    char dest[SCAN_BUFFER_SIZE];
    for (auto _ : state) {
        // The directory is cut to the buffer, but the search for the last separator still reads
        // the whole path, so the rate counts the full input.
        benchmark::DoNotOptimize(GetProgramDir(input.c_str(), dest, sizeof dest));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

// A routine by name, with the byte its worst case repeats.
template <typename Routine> struct RoutineCase {
    const char* name;
    Routine routine;
    // May be a sequence of several bytes. Repeated cuts it at the requested size, so the last
    // repetition can be incomplete.
    const char* worst;
};

const RoutineCase<CopyRoutine> kCopies[] = {
    {"StrDoubleBackslash", StrDoubleBackslash, "\\"},
    {"StrBlankQuotesDbcs", StrBlankQuotesDbcs, "\""},
    {"StrBlankControlsDbcs", StrBlankControlsDbcs, "\t"},
    {"StrDropHalfKanaDbcs", StrDropHalfKanaDbcs, "\xB1"},
    {"StrEscapeTrailDbcs", StrEscapeTrailDbcs, "\x95\\\""},
    {"StrWidenHalfKanaDbcs", StrWidenHalfKanaDbcs, "\xB6\xDE"},
    {"StrCopyEnd", StrCopyEnd, "x"},
    {"stpcpy", StdCopyEnd, "x"},
};

const RoutineCase<InPlaceRoutine> kInPlace[] = {
    {"StrUpperDbcs", Upper, "a"},
    {"StrLowerDbcs", Lower, "A"},
    {"StrCapitalizeDbcs", StrCapitalizeDbcs, "a"},
};

const std::string& Input(const Kind& kind, size_t size, const char* worst) {
    // Registered benchmarks keep references to these strings until they run. The static map
    // outlives RegisterAll, and inserting into a std::map does not move the elements it already
    // has.
    static std::map<std::string, std::string> made;
    // worst is part of the key even for kinds that ignore it, so such a text is held once for each
    // different pattern.
    std::string key = std::string(kind.name) + "/" + std::to_string(size) + "/" + worst;
    auto found = made.find(key);
    if (found == made.end()) {
        found = made.emplace(key, kind.make(size, worst)).first;
    }
    return found->second;
}

std::string Name(const char* routine, const Kind& kind, size_t size) {
    return std::string(routine) + "/" + kind.name + "/" + std::to_string(size);
}

// Registers run on one input as ROUTINE/KIND/SIZE.
template <typename Run>
void Register(const char* routine, const Kind& kind, size_t size, const std::string& input,
              Run run) {
    // run is copied into the closure but input is held by reference, so the caller must pass a
    // string that lives until the benchmarks have run.
    benchmark::RegisterBenchmark(Name(routine, kind, size).c_str(),
                                 [&input, run](benchmark::State& state) { run(state, input); });
}

void RegisterAll() {
    for (size_t size : kSizes) {
        for (const Kind& kind : kKinds) {
            for (const auto& c : kCopies) {
                Register(c.name, kind, size, Input(kind, size, c.worst),
                         [routine = c.routine](benchmark::State& s, const std::string& in) {
                             RunCopy(s, routine, in);
                         });
            }
            for (const auto& c : kInPlace) {
                Register(c.name, kind, size, Input(kind, size, c.worst),
                         [routine = c.routine](benchmark::State& s, const std::string& in) {
                             RunInPlace(s, routine, in);
                         });
            }
            const std::string& plain = Input(kind, size, "x");
            Register("memcpy", kind, size, plain, RunMemcpy);
            Register("StrLength", kind, size, plain,
                     [](benchmark::State& s, const std::string& in) { RunScan(s, in, Length); });
            Register("strlen", kind, size, plain,
                     [](benchmark::State& s, const std::string& in) { RunScan(s, in, StdLength); });
            Register("StrFindChar", kind, size, plain,
                     [](benchmark::State& s, const std::string& in) { RunScan(s, in, Find); });
            Register("strchr", kind, size, plain,
                     [](benchmark::State& s, const std::string& in) { RunScan(s, in, StdFind); });
            Register("GetProgramDir", kind, size, Input(kind, size, "\\"), RunProgramDir);
            Register("ScanCommandLine", kind, size, plain, RunCommandLine);
            // RunQueryString looks only at the size of its input, so the other kinds would measure
            // the same query again.
            if (kind.make == MakeAscii) {
                Register("ScanQueryString", kind, size, plain, RunQueryString);
            }
        }
    }
    const Kind& japanese = kKinds[1];
    for (const auto& c : kCopies) {
        // Keeps the huge text to the double-byte routines: StrDoubleBackslash, StrCopyEnd and
        // stpcpy lack this part in their names and are passed over.
        if (strstr(c.name, "Dbcs") != nullptr) {
            // The huge registrations pass the same last argument and so share one key: the 256 MiB
            // text is made once. Each run still allocates its own output of twice that size.
            Register(c.name, japanese, kHugeSize, Input(japanese, kHugeSize, ""),
                     [routine = c.routine](benchmark::State& s, const std::string& in) {
                         RunCopy(s, routine, in);
                     });
        }
    }
    for (const auto& c : kInPlace) {
        Register(c.name, japanese, kHugeSize, Input(japanese, kHugeSize, ""),
                 [routine = c.routine](benchmark::State& s, const std::string& in) {
                     RunInPlace(s, routine, in);
                 });
    }
    Register("memcpy", japanese, kHugeSize, Input(japanese, kHugeSize, ""), RunMemcpy);
}

// Short strings, the common case for names and words: each call takes the
// next of many strings of one length cut from the Japanese text, half a
// megabyte of them (in the second-level cache), so that neither the branch
// predictor nor the store buffer has seen the string before. With a few
// thousand strings of 8 bytes a branch predictor learns them all, and a byte
// loop looks three times as fast as it is on text it has not seen.
constexpr size_t kShortSizes[] = {1, 3, 8, 16, 32, 64, 65, 127, 128};
constexpr size_t kFreshBytes = 512 << 10;

// Each string takes length + 1 bytes with its NUL, and the division rounds down: for length 8,
// 524288 / 9 gives 58254 strings.
size_t FreshCount(size_t length) {
    return kFreshBytes / (length + 1);
}

// FreshCount(length) strings of length bytes, each behind the NUL of the last.
std::vector<char> FreshTexts(size_t length) {
    std::string text = JapaneseText(FreshCount(length) * length);
    std::vector<char> texts;
    for (size_t k = 0; k < FreshCount(length); k++) {
        // The cuts ignore character boundaries, so a string can begin with a trail byte or end in
        // a lead byte whose partner is missing. The routines then meet the NUL in the middle of a
        // character.
        texts.insert(texts.end(), text.data() + k * length, text.data() + (k + 1) * length);
        texts.push_back('\0');
    }
    return texts;
}

// routine and byteLoop must produce the same text for the same string; CheckByteLoops ends the
// program if they do not.
template <typename Routine> struct ShortCase {
    const char* name;
    Routine routine;
    Routine byteLoop;
};

// A function returning char* cannot be stored in an InPlaceRoutine pointer, so these wrappers
// discard the result.
void UpperAsVoid(char* text) {
    byte_loops::Upper(text);
}
void LowerAsVoid(char* text) {
    byte_loops::Lower(text);
}

const ShortCase<CopyRoutine> kShortCopies[] = {
    {"StrBlankQuotesDbcs", StrBlankQuotesDbcs, byte_loops::BlankQuotes},
    {"StrBlankControlsDbcs", StrBlankControlsDbcs, byte_loops::BlankControls},
    {"StrDropHalfKanaDbcs", StrDropHalfKanaDbcs, byte_loops::DropHalfKana},
    {"StrEscapeTrailDbcs", StrEscapeTrailDbcs, byte_loops::EscapeTrail},
    {"StrWidenHalfKanaDbcs", StrWidenHalfKanaDbcs, byte_loops::WidenHalfKana},
};

const ShortCase<InPlaceRoutine> kShortInPlace[] = {
    {"StrUpperDbcs", Upper, UpperAsVoid},
    {"StrLowerDbcs", Lower, LowerAsVoid},
    {"StrCapitalizeDbcs", StrCapitalizeDbcs, byte_loops::Capitalize},
};

void RunFreshCopy(benchmark::State& state, CopyRoutine routine, const std::vector<char>& texts,
                  size_t length) {
    std::vector<char> dest(2 * length + 1);
    size_t count = FreshCount(length);
    size_t k = 0;
    for (auto _ : state) {
        // The strings lie length + 1 bytes apart, so string k starts at k * (length + 1): for
        // length 8, string 2 begins at byte 18.
        benchmark::DoNotOptimize(routine(dest.data(), texts.data() + k * (length + 1)));
        benchmark::ClobberMemory();
        // Returns to the first string after the last, whatever number of iterations the library
        // chooses.
        k = k + 1 == count ? 0 : k + 1;
    }
}

void RunFreshInPlace(benchmark::State& state, InPlaceRoutine routine,
                     const std::vector<char>& texts, size_t length) {
    // The texts are shared with the other benchmarks of this length and must stay unconverted, so
    // the routine works on a private copy. After one full round it meets strings it has already
    // converted.
    std::vector<char> mine = texts;
    size_t count = FreshCount(length);
    size_t k = 0;
    for (auto _ : state) {
        routine(mine.data() + k * (length + 1));
        benchmark::ClobberMemory();
        k = k + 1 == count ? 0 : k + 1;
    }
}

// The byte loops are only a yardstick if they do what the routines do.
void CheckByteLoops(const std::vector<char>& texts, size_t length) {
    std::vector<char> expected(2 * length + 1);
    std::vector<char> got(2 * length + 1);
    for (size_t k = 0; k < FreshCount(length); k++) {
        const char* text = texts.data() + k * (length + 1);
        for (const auto& c : kShortCopies) {
            c.routine(expected.data(), text);
            c.byteLoop(got.data(), text);
            // Compares the written text up to the NUL; the returned pointers are not compared.
            if (strcmp(expected.data(), got.data()) != 0) {
                fprintf(stderr, "the byte loop of %s differs at %zu bytes\n", c.name, length);
                exit(2);
            }
        }
        for (const auto& c : kShortInPlace) {
            // Each side starts from its own copy of the same string, as converting one shared
            // buffer twice would hide a difference.
            std::string routine(text);
            std::string byteLoop(text);
            c.routine(routine.data());
            c.byteLoop(byteLoop.data());
            if (routine != byteLoop) {
                fprintf(stderr, "the byte loop of %s differs at %zu bytes\n", c.name, length);
                exit(2);
            }
        }
    }
}

// Registers ROUTINE/fresh/SIZE and bytes:ROUTINE/fresh/SIZE, in nanoseconds
// a call.
void RegisterShort() {
    for (size_t length : kShortSizes) {
        // The closures below refer to these vectors long after this function returns, so the map
        // is static; adding the next length leaves the earlier vectors where they are.
        static std::map<size_t, std::vector<char>> made;
        const std::vector<char>& texts = made.emplace(length, FreshTexts(length)).first->second;
        CheckByteLoops(texts, length);
        auto add = [length](const std::string& name, auto run) {
            benchmark::RegisterBenchmark((name + "/fresh/" + std::to_string(length)).c_str(), run)
                ->Unit(benchmark::kNanosecond);
        };
        for (const auto& c : kShortCopies) {
            // Registers the library routine and then its byte loop, so the pair stands together,
            // for example StrUpperDbcs/fresh/8 and bytes:StrUpperDbcs/fresh/8.
            for (bool byteLoop : {false, true}) {
                CopyRoutine routine = byteLoop ? c.byteLoop : c.routine;
                add(std::string(byteLoop ? "bytes:" : "") + c.name,
                    [routine, &texts, length](benchmark::State& s) {
                        RunFreshCopy(s, routine, texts, length);
                    });
            }
        }
        for (const auto& c : kShortInPlace) {
            for (bool byteLoop : {false, true}) {
                InPlaceRoutine routine = byteLoop ? c.byteLoop : c.routine;
                add(std::string(byteLoop ? "bytes:" : "") + c.name,
                    [routine, &texts, length](benchmark::State& s) {
                        RunFreshInPlace(s, routine, texts, length);
                    });
            }
        }
    }
}

// --dbcs-kernels names the kernel sets this processor runs, fastest last;
// --dbcs-kernel=NAME measures with that one. Returns false when the program
// is done.
bool ChooseKernels(int* argc, char** argv) {
    const char* prefix = "--dbcs-kernel=";
    // Starts at 1 to keep the program name. Arguments that are not consumed move down to kept,
    // which never passes i, so none is overwritten before it is read.
    int kept = 1;
    for (int i = 1; i < *argc; i++) {
        if (strcmp(argv[i], "--dbcs-kernels") == 0) {
            for (size_t k = 0; DbcsRunnableKernels(k) != nullptr; k++) {
                printf("%s%s", k == 0 ? "" : " ", DbcsRunnableKernels(k)->name);
            }
            printf("\n");
            return false;
        }
        if (strncmp(argv[i], prefix, strlen(prefix)) == 0) {
            for (size_t k = 0; DbcsRunnableKernels(k) != nullptr; k++) {
                // Only sets this processor can run are compared; a name that matches none leaves
                // the selection as it was, and the option is removed either way.
                if (strcmp(DbcsRunnableKernels(k)->name, argv[i] + strlen(prefix)) == 0) {
                    DbcsForceKernels(DbcsRunnableKernels(k));
                }
            }
            continue;
        }
        argv[kept++] = argv[i];
    }
    *argc = kept;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Must come first: RegisterShort already calls the library routines in its check, and that
    // check should use the kernels chosen here. It also removes its own option before the
    // benchmark library parses the rest.
    if (!ChooseKernels(&argc, argv)) {
        return 0;
    }
    RegisterAll();
    RegisterShort();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
