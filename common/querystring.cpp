/*
 * Walks the query text once, collecting a name and a value in two fixed buffers and passing them
 * on at each '&' that ends a value and at the end of the text. Both buffers are reused for the
 * next pair, so a callback must copy what it wants to keep.
 */
#include "common/querystring.h"

#include <cstring>

#include "common/environment.h"
#include "platform/pm.h"

namespace {

// A name or a value being collected. length counts what was appended, so a
// decoded NUL ends the text the callback sees without being overwritten.
struct Field {
    char text[SCAN_BUFFER_SIZE];
    size_t length;
};

void Clear(Field* field) {
    memset(field->text, 0, sizeof field->text);
    field->length = 0;
}

bool Append(Field* field, char c) {
    // The last byte is kept for the NUL.
    if (field->length == sizeof field->text - 1) {
        return false;
    }
    field->text[field->length++] = c;
    field->text[field->length] = '\0';
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

void Pass(ScanCallback callback, uintptr_t user, const Field* name, const Field* value) {
    if (callback != nullptr) {
        callback(user, SCAN_MSG_QUERY_PAIR, name->text, value->text);
    }
}

} // namespace

int ScanQueryString(ScanCallback callback, uintptr_t user) {
    const char* text = EnvValue("QUERY_STRING");
    if (text == nullptr || text[0] == '\0') {
        return 0;
    }
    Field name;
    Field value;
    Clear(&name);
    Clear(&value);
    bool inValue = false;
    while (*text != '\0') {
        DosSleep(0);
        char c = *text;
        if (!inValue) {
            if (c == '&' || c == '%') {
                return 0;
            }
            // Only the first separator counts: a=b=c gives the name a and the value b=c.
            inValue = c == '=' || c == '!';
            if (!inValue && !Append(&name, c)) {
                return 0;
            }
            text++;
        } else if (c == '&') {
            Pass(callback, user, &name, &value);
            Clear(&name);
            Clear(&value);
            inValue = false;
            text++;
        } else if (c == '%') {
            int high = HexDigit(text[1]);
            // text[2] is read only after text[1] proved a digit, so a '%' at the very end never
            // leads past the NUL.
            int low = high < 0 ? -1 : HexDigit(text[2]);
            // For %41 this is 4 * 16 + 1 = 65, the letter A.
            if (low < 0 || !Append(&value, static_cast<char>(high * 16 + low))) {
                return 0;
            }
            text += 3;
        } else {
            if (!Append(&value, c)) {
                return 0;
            }
            text++;
        }
    }
    // The last pair has no '&' behind it; after a trailing '&' the name is empty and nothing more
    // is passed.
    if (name.text[0] != '\0') {
        Pass(callback, user, &name, &value);
    }
    return 1;
}
