/*
 * Takes a report apart word by word behind one moving cursor and accepts it only if that cursor
 * ends on the terminator. ReadNumber and IsKey each judge a single word, and KwinParseReport
 * orders them. The numbers after the status are gathered flat first, because only their final
 * count tells which rectangles they form.
 */
#include "platform/kwin/report.h"

#include <cstring>

namespace {

// Reads a decimal number of at most six digits, so that no sum of two
// overflows; advances text.
bool ReadNumber(const char** text, int32_t* value) {
    const char* p = *text;
    bool negative = *p == '-';
    p += negative ? 1 : 0;
    int32_t number = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9' && digits < 6; p++, digits++) {
        number = number * 10 + (*p - '0');
    }
    // A seventh digit is left unread by the loop and refused here, as is a lone minus sign; text
    // and value then stay untouched.
    if (digits == 0 || (*p != ' ' && *p != '\0')) {
        return false;
    }
    *value = negative ? -number : number;
    *text = p;
    return true;
}

bool IsKey(const char* text, size_t length) {
    if (length != kKwinKeyLength) {
        return false;
    }
    for (size_t i = 0; i < length; i++) {
        bool hex = (text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f');
        if (!hex) {
            return false;
        }
    }
    return true;
}

} // namespace

bool KwinParseReport(const char* text, unsigned* run, KwinReport* report) {
    int32_t number = 0;
    if (strlen(text) > kKwinMaxReport || !ReadNumber(&text, &number) || number < 0) {
        return false;
    }
    *run = static_cast<unsigned>(number);
    if (*text++ != ' ' || !ReadNumber(&text, &report->status)) {
        return false;
    }
    constexpr int kMostNumbers = 12; // a frame, an inside and an area
    int32_t values[kMostNumbers] = {};
    int count = 0;
    report->key[0] = '\0';
    while (*text == ' ') {
        text++;
        const char* end = strchr(text, ' ');
        size_t length = end != nullptr ? static_cast<size_t>(end - text) : strlen(text);
        // Only the last word can be a key, so length + 1 takes in the terminator and fills key
        // exactly.
        if (IsKey(text, length) && end == nullptr) {
            memcpy(report->key, text, length + 1);
            text += length;
            break;
        }
        if (count == kMostNumbers || !ReadNumber(&text, &values[count++])) {
            return false;
        }
    }
    if (*text != '\0' || count % 4 != 0) {
        return false;
    }
    // Of 12 numbers, 0 to 7 are the frame and 8 to 11 the area (12 % 8 is 4); of 4, all are the
    // area.
    report->hasFrame = count >= 8;
    report->hasArea = count % 8 == 4;
    auto rect = [&values](int first) {
        return DeskRect{values[first], values[first + 1], values[first + 2], values[first + 3]};
    };
    report->frame = report->hasFrame ? DeskFrame{rect(0), rect(4)} : DeskFrame{};
    report->area = report->hasArea ? rect(count - 4) : DeskRect{};
    return true;
}
