#include "common/trace_format.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

// Appends to a fixed buffer, cutting at its capacity.
struct LineBuffer {
    char *out;
    size_t capacity;  // bytes of text, without the terminator
    // Never exceeds capacity, which keeps the subtraction capacity - used from wrapping around.
    size_t used = 0;

    // Counts the terminator's byte as well, as snprintf expects of its size. It is 1 when the line
    // is full, so snprintf can still write the terminator.
    size_t Room() const { return capacity + 1 - used; }
    void Put(const char *text, size_t length) {
        size_t take = length < capacity - used ? length : capacity - used;
        std::memcpy(out + used, text, take);
        used += take;
        out[used] = '\0';
    }
    // Takes snprintf's result, which is the length the full text would have had, not what was
    // stored. With capacity 10, used 8 and written 5, only 2 are added. A negative result is an
    // error and adds nothing.
    void Advance(int written) {
        if (written <= 0) return;
        size_t added = static_cast<size_t>(written);
        used += added < capacity - used ? added : capacity - used;
        out[used] = '\0';
    }
};

// UTF-16 to UTF-8 into a bounded buffer, stopping before a character that
// does not fit; unpaired surrogates become U+FFFD.
void WideToUtf8(const char16_t *text, char *out, size_t out_size) {
    size_t used = 0;
    for (; *text; ++text) {
        uint32_t cp = *text;
        // Reading text[1] stays inside the text: *text is not the terminator, so the next unit is
        // at worst the terminator, and zero fails the range test.
        if (cp >= 0xD800 && cp <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[1] - 0xDC00);
            // Steps over the low half; the loop's own increment then moves to the next character.
            ++text;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        char bytes[4];
        size_t n;
        if (cp < 0x80) {
            bytes[0] = static_cast<char>(cp);
            n = 1;
        } else if (cp < 0x800) {
            bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
            bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
            n = 2;
        } else if (cp < 0x10000) {
            bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
            bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
            n = 3;
        } else {
            bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
            bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
            n = 4;
        }
        // The extra 1 keeps a byte for the terminator. Testing the whole character avoids leaving
        // half a UTF-8 sequence at the end.
        if (used + n + 1 > out_size) break;
        std::memcpy(out + used, bytes, n);
        used += n;
    }
    out[used] = '\0';
}

// The length modifier of a directive. It decides which type va_arg reads, while the modifier's own
// letters stay in the directive for snprintf.
enum class Length { None, hh, h, l, ll, L, j, z, t };

// One conversion with up to two '*' arguments before its value.
template <typename T>
int Emit(LineBuffer &line, const char *directive, int stars, const int star_args[2], T value) {
    switch (stars) {
    case 0: return std::snprintf(line.out + line.used, line.Room(), directive, value);
    case 1: return std::snprintf(line.out + line.used, line.Room(), directive, star_args[0], value);
    default: return std::snprintf(line.out + line.used, line.Room(), directive, star_args[0], star_args[1], value);
    }
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

// args is used up by this call; the caller may only end it afterwards. A null format gives an
// empty line.
size_t TRACE_FormatLine(char *out, size_t out_size, const char *format, va_list args) {
    if (!out || out_size == 0) return 0;
    LineBuffer line{out, out_size - 1};
    out[0] = '\0';
    if (!format) return 0;

    const char *p = format;
    while (*p) {
        if (*p != '%') {
            const char *next = std::strchr(p, '%');
            size_t length = next ? static_cast<size_t>(next - p) : std::strlen(p);
            line.Put(p, length);
            p += length;
            continue;
        }
        // Keeps the position of the '%', so the directive can be copied whole for snprintf or
        // written out as text.
        const char *start = p++;
        if (*p == '%') {
            line.Put("%", 1);
            ++p;
            continue;
        }
        int stars = 0;
        int star_args[2] = {0, 0};
        while (*p && std::strchr("-+ #0'", *p)) ++p;
        if (*p == '*') {
            // Taken while parsing, because the width and precision arguments come before the value
            // in the argument list.
            star_args[stars++] = va_arg(args, int);
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') ++p;
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                star_args[stars++] = va_arg(args, int);
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') ++p;
            }
        }
        // Marks the end of flags, width and precision; the 16-bit conversions cut the directive
        // here.
        const char *length_start = p;
        Length length = Length::None;
        // clang-format off
        if (p[0] == 'h' && p[1] == 'h') { length = Length::hh; p += 2; }
        else if (p[0] == 'l' && p[1] == 'l') { length = Length::ll; p += 2; }
        else if (*p == 'h') { length = Length::h; ++p; }
        else if (*p == 'l') { length = Length::l; ++p; }
        else if (*p == 'q') { length = Length::ll; ++p; }
        else if (*p == 'L') { length = Length::L; ++p; }
        else if (*p == 'j') { length = Length::j; ++p; }
        else if (*p == 'z') { length = Length::z; ++p; }
        else if (*p == 't') { length = Length::t; ++p; }
        // clang-format on
        const char conversion = *p;
        if (!conversion) {  // a dangling '%...' at the end is written as it stands
            line.Put(start, static_cast<size_t>(p - start));
            break;
        }
        ++p;

        char directive[64];
        size_t directive_length = static_cast<size_t>(p - start);
        // The array needs one byte for the terminator, so 63 characters is the longest directive
        // that is formatted. A longer one is written as text.
        if (directive_length >= sizeof directive) {
            line.Put(start, directive_length);
            continue;
        }
        std::memcpy(directive, start, directive_length);
        directive[directive_length] = '\0';

        // Stays 0 for branches that format nothing, so the Advance after the switch leaves the
        // line unchanged.
        int written = 0;
        // clang-format off
        switch (conversion) {
            case 'd': case 'i':
                switch (length) {
                    case Length::l: written = Emit(line, directive, stars, star_args, va_arg(args, long)); break;
                    case Length::ll: written = Emit(line, directive, stars, star_args, va_arg(args, long long)); break;
                    case Length::j: written = Emit(line, directive, stars, star_args, va_arg(args, intmax_t)); break;
                    case Length::z: written = Emit(line, directive, stars, star_args, va_arg(args, ssize_t)); break;
                    case Length::t: written = Emit(line, directive, stars, star_args, va_arg(args, ptrdiff_t)); break;
                    // Covers "h" and "hh" too, since short and char arguments are promoted to int
                    // when passed. The directive keeps its modifier, so snprintf narrows the
                    // value: 300 under "%hhd" prints 44.
                    default: written = Emit(line, directive, stars, star_args, va_arg(args, int)); break;
                }
                break;
            case 'u': case 'o': case 'x': case 'X':
                switch (length) {
                    case Length::l: written = Emit(line, directive, stars, star_args, va_arg(args, unsigned long)); break;
                    case Length::ll: written = Emit(line, directive, stars, star_args, va_arg(args, unsigned long long)); break;
                    case Length::j: written = Emit(line, directive, stars, star_args, va_arg(args, uintmax_t)); break;
                    case Length::z: written = Emit(line, directive, stars, star_args, va_arg(args, size_t)); break;
                    case Length::t: written = Emit(line, directive, stars, star_args, va_arg(args, ptrdiff_t)); break;
                    default: written = Emit(line, directive, stars, star_args, va_arg(args, unsigned)); break;
                }
                break;
            case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
                if (length == Length::L)
                    written = Emit(line, directive, stars, star_args, va_arg(args, long double));
                else
                    written = Emit(line, directive, stars, star_args, va_arg(args, double));
                break;
            case 'c':
                if (length == Length::l)
                    written = Emit(line, directive, stars, star_args, va_arg(args, wint_t));
                else
                    written = Emit(line, directive, stars, star_args, va_arg(args, int));
                break;
            case 's':
                // "%ls" takes wchar_t text and is left to snprintf; char16_t text must use "%S",
                // because the two unit types can differ in size.
                if (length == Length::l)
                    written = Emit(line, directive, stars, star_args, va_arg(args, const wchar_t *));
                else
                    written = Emit(line, directive, stars, star_args, va_arg(args, const char *));
                break;
            case 'S': case 'C': {
                // 16-bit text (or one 16-bit character): converted, then printed as "%s"
                // with the same flags, width and precision.
                char converted[1024];
                // The UTF-8 form is limited to 1023 bytes before width and precision apply, and a
                // precision then counts bytes, not characters.
                if (conversion == 'S') {
                    const char16_t *wide = va_arg(args, const char16_t *);
                    if (wide) WideToUtf8(wide, converted, sizeof converted);
                    else std::strcpy(converted, "(null)");
                } else {
                    // A char16_t argument is promoted to int, so it is read as int and narrowed.
                    // The added zero makes it a text; a lone surrogate prints as U+FFFD.
                    char16_t one[2] = {static_cast<char16_t>(va_arg(args, int)), 0};
                    WideToUtf8(one, converted, sizeof converted);
                }
                // "%-8lS" keeps its first 3 characters and becomes "%-8s". The modifier has to go,
                // because "%ls" would read the converted bytes as wchar_t.
                size_t keep = static_cast<size_t>(length_start - start);
                directive[keep] = 's';
                directive[keep + 1] = '\0';
                written = Emit(line, directive, stars, star_args, static_cast<const char *>(converted));
                break;
            }
            case 'p':
                written = Emit(line, directive, stars, star_args, va_arg(args, void *));
                break;
            // The pointer is still taken, so that the directives after it read their own
            // arguments.
            case 'n':
                (void)va_arg(args, void *);
                break;
            default:  // not a conversion: written as it stands, no argument taken
                line.Put(start, directive_length);
                break;
        }
        // clang-format on
        line.Advance(written);
    }
    return line.used;
}

#pragma GCC diagnostic pop
