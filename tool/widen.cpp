// deskslim-widen: widens the half-width katakana of Shift-JIS text from
// standard input onto standard output with StrWidenHalfKanaDbcs. NUL bytes
// pass through and end a string, as they do for the routine.
//
// The input goes through one fixed buffer. What a read brought in is widened
// up to the last place where no character and no kana with its sound mark is
// cut; the few bytes behind it move to the front and wait for the next read.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/kana.h"
#include "common/language.h"

namespace {

constexpr size_t kInputSize = 64 << 10;

// Static, so neither grows nor is filled before use; the input has room for
// the NUL put behind it, the output for every byte doubled.
char input[kInputSize + 1];
char output[2 * kInputSize + 1];

constexpr int kFailure = 2;

int Fail(const char* what) {
    fprintf(stderr, "deskslim-widen: cannot %s: %s\n", what, strerror(errno));
    return kFailure;
}

bool IsLead(unsigned char byte) {
    return IsDbcsLeadByte(byte) != 0;
}

// The length of the longest prefix of the n bytes at text (which start a
// character) that ends between two characters and not behind a kana that a
// sound mark still to come could join. Bytes that are no lead-byte value
// end a character; a run of lead-byte values behind one pairs off from its
// start. At most two bytes are left over.
size_t WholePrefix(const unsigned char* text, size_t n) {
    size_t leads = 0;
    while (leads < n && IsLead(text[n - 1 - leads])) {
        leads++;
    }
    size_t cut = n - leads % 2;
    if (cut != n - leads || cut == 0) {
        return cut; // behind a two-byte character, or nothing whole
    }
    unsigned char last = text[cut - 1];
    if (last < 0xA0 || last > 0xDD) {
        return cut; // no kana that could join a mark
    }
    size_t before = 0; // lead-byte values before it: an odd run makes it a trail byte
    while (before < cut - 1 && IsLead(text[cut - 2 - before])) {
        before++;
    }
    return before % 2 == 1 ? cut : cut - 1;
}

// Widens the n bytes at input (a NUL goes behind them for the time) into
// output; returns the output's length.
size_t Widen(size_t n) {
    char kept = input[n];
    input[n] = '\0';
    char* out = output;
    for (size_t at = 0; at < n;) {
        out = StrWidenHalfKanaDbcs(out, input + at);
        at += strlen(input + at);
        if (at < n) {
            out++; // the NUL of the input, which the routine wrote as its end
            at++;
        }
    }
    input[n] = kept;
    return static_cast<size_t>(out - output);
}

bool WriteAll(const char* bytes, size_t n) {
    while (n > 0) {
        ssize_t written = write(STDOUT_FILENO, bytes, n);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        n -= static_cast<size_t>(written);
    }
    return true;
}

constexpr char kUsage[] =
    "usage: deskslim-widen < input > output\n"
    "Widens half-width katakana in Shift-JIS text to full-width characters.\n";

// Answers --help and --version; any other argument is a mistake, named
// with the usage so that a typo shows at once.
int AnswerArguments(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") != 0 && strcmp(argv[i], "--version") != 0) {
            fprintf(stderr, "deskslim-widen: unknown argument '%s'\n%s", argv[i], kUsage);
            return kFailure;
        }
    }
    fputs(strcmp(argv[1], "--help") == 0 ? kUsage : "deskslim-widen " DESKSLIM_VERSION "\n",
          stdout);
    return fflush(stdout) == 0 && ferror(stdout) == 0 ? 0 : kFailure;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        return AnswerArguments(argc, argv);
    }
    size_t held = 0; // bytes at the front still waiting for what follows them
    for (;;) {
        ssize_t got = read(STDIN_FILENO, input + held, kInputSize - held);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return Fail("read standard input");
        }
        size_t n = held + static_cast<size_t>(got);
        bool end = got == 0;
        size_t whole = end ? n : WholePrefix(reinterpret_cast<unsigned char*>(input), n);
        if (!WriteAll(output, Widen(whole))) {
            return Fail("write standard output");
        }
        if (end) {
            break;
        }
        held = n - whole;
        memmove(input, input + whole, held);
    }
    if (close(STDOUT_FILENO) != 0) {
        return Fail("write standard output");
    }
    return 0;
}
