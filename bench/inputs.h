// The texts the benchmarks run on, made from a fixed seed so that every run
// measures the same bytes.
#ifndef DESKSLIM_BENCH_INPUTS_H
#define DESKSLIM_BENCH_INPUTS_H

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

// File names and options: printable ASCII with separators and dots.
inline std::string AsciiText(size_t size) {
    static const char* const kWords[] = {"C:\\OS2\\",        "readme.txt", "/SIZE:120 ",
                                         "config.sys ",      "-restore ",  "archive.tar.gz ",
                                         "MMBASE=E:\\MMOS2;"};
    std::mt19937 random(1996);
    std::string text;
    while (text.size() < size) {
        text += kWords[random() % (sizeof kWords / sizeof kWords[0])];
    }
    text.resize(size);
    return text;
}

// Japanese prose in Shift-JIS: mostly two-byte kanji and kana, some ASCII
// and half-width katakana, now and then followed by a sound mark.
inline std::string JapaneseText(size_t size) {
    std::mt19937 random(932);
    std::string text;
    while (text.size() + 2 <= size) {
        uint32_t pick = random() % 100;
        if (pick < 70) {
            // A lead byte of the kanji and kana rows, a trail byte 0x40-0xFC but 0x7F.
            uint32_t lead = random() % 2 ? 0x82 + random() % 0x1E : 0xE0 + random() % 0x0B;
            uint32_t trail = 0x40 + random() % 0xBC;
            trail += trail >= 0x7F ? 1 : 0;
            text += static_cast<char>(lead);
            text += static_cast<char>(trail);
        } else if (pick < 85) {
            text += static_cast<char>(" .,-0123456789abcdefXYZ"[random() % 23]);
        } else {
            text += static_cast<char>(0xA1 + random() % 0x3D);
            if (random() % 4 == 0) {
                text += static_cast<char>(0xDE + random() % 2);
            }
        }
    }
    text.resize(size, ' ');
    return text;
}

// One byte repeated: the worst case of a routine (all lead bytes, all
// backslashes, ...).
inline std::string Repeated(size_t size, const char* pattern) {
    std::string text;
    size_t length = std::char_traits<char>::length(pattern);
    while (text.size() < size) {
        text.append(pattern, length);
    }
    text.resize(size);
    return text;
}

#endif
