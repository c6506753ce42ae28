/*
 * Converts between GB18030 bytes and UTF-16 through tables built on first use from the system's
 * code page 936 and a list of changed codes. Both directions share these tables and only read them
 * once they are built. Four-byte codes for characters below U+10000 come from counting the
 * characters that have a place there, so one wrong mark shifts the codes behind it; those from
 * U+10000 up are plain arithmetic. Input that cannot be converted becomes U+FFFD when decoding and
 * '?' when encoding, and the conversion goes on.
 */
#include "common/Gb18030.h"

#include <mutex>
#include <vector>

#include <windows.h>

namespace Gb18030 {

namespace {

// Two-byte codes whose character differs from code page 936's: the characters
// the standard gave codes that code page 936 keeps in the private use area.
struct Change
{
    quint16 code;
    // Wider than 16 bits, since some changes lead past U+FFFF, as FE51 does to U+20087.
    char32_t character;
};
constexpr Change kChanges[] = {
    {0xA2E3, 0x20AC},  {0xA6D9, 0xFE10}, {0xA6DA, 0xFE12},  {0xA6DB, 0xFE11},  {0xA6DC, 0xFE13},
    {0xA6DD, 0xFE14},  {0xA6DE, 0xFE15}, {0xA6DF, 0xFE16},  {0xA6EC, 0xFE17},  {0xA6ED, 0xFE18},
    {0xA6F3, 0xFE19},  {0xA8BC, 0x1E3F}, {0xA8BF, 0x01F9},  {0xA989, 0x303E},  {0xA98A, 0x2FF0},
    {0xA98B, 0x2FF1},  {0xA98C, 0x2FF2}, {0xA98D, 0x2FF3},  {0xA98E, 0x2FF4},  {0xA98F, 0x2FF5},
    {0xA990, 0x2FF6},  {0xA991, 0x2FF7}, {0xA992, 0x2FF8},  {0xA993, 0x2FF9},  {0xA994, 0x2FFA},
    {0xA995, 0x2FFB},  {0xFE50, 0x2E81}, {0xFE51, 0x20087}, {0xFE52, 0x20089}, {0xFE53, 0x200CC},
    {0xFE54, 0x2E84},  {0xFE55, 0x3473}, {0xFE56, 0x3447},  {0xFE57, 0x2E88},  {0xFE58, 0x2E8B},
    {0xFE59, 0x9FB4},  {0xFE5A, 0x359E}, {0xFE5B, 0x361A},  {0xFE5C, 0x360E},  {0xFE5D, 0x2E8C},
    {0xFE5E, 0x2E97},  {0xFE5F, 0x396E}, {0xFE60, 0x3918},  {0xFE61, 0x9FB5},  {0xFE62, 0x39CF},
    {0xFE63, 0x39DF},  {0xFE64, 0x3A73}, {0xFE65, 0x39D0},  {0xFE66, 0x9FB6},  {0xFE67, 0x9FB7},
    {0xFE68, 0x3B4E},  {0xFE69, 0x3C6E}, {0xFE6A, 0x3CE0},  {0xFE6B, 0x2EA7},  {0xFE6C, 0x215D7},
    {0xFE6D, 0x9FB8},  {0xFE6E, 0x2EAA}, {0xFE6F, 0x4056},  {0xFE70, 0x415F},  {0xFE71, 0x2EAE},
    {0xFE72, 0x4337},  {0xFE73, 0x2EB3}, {0xFE74, 0x2EB6},  {0xFE75, 0x2EB7},  {0xFE76, 0x2298F},
    {0xFE77, 0x43B1},  {0xFE78, 0x43AC}, {0xFE79, 0x2EBB},  {0xFE7A, 0x43DD},  {0xFE7B, 0x44D6},
    {0xFE7C, 0x4661},  {0xFE7D, 0x464C}, {0xFE7E, 0x9FB9},  {0xFE80, 0x4723},  {0xFE81, 0x4729},
    {0xFE82, 0x477C},  {0xFE83, 0x478D}, {0xFE84, 0x2ECA},  {0xFE85, 0x4947},  {0xFE86, 0x497A},
    {0xFE87, 0x497D},  {0xFE88, 0x4982}, {0xFE89, 0x4983},  {0xFE8A, 0x4985},  {0xFE8B, 0x4986},
    {0xFE8C, 0x499F},  {0xFE8D, 0x499B}, {0xFE8E, 0x49B7},  {0xFE8F, 0x49B6},  {0xFE90, 0x9FBA},
    {0xFE91, 0x241FE}, {0xFE92, 0x4CA3}, {0xFE93, 0x4C9F},  {0xFE94, 0x4CA0},  {0xFE95, 0x4CA1},
    {0xFE96, 0x4C77},  {0xFE97, 0x4CA2}, {0xFE98, 0x4D13},  {0xFE99, 0x4D14},  {0xFE9A, 0x4D15},
    {0xFE9B, 0x4D16},  {0xFE9C, 0x4D17}, {0xFE9D, 0x4D18},  {0xFE9E, 0x4D19},  {0xFE9F, 0x4DAE},
    {0xFEA0, 0x9FBB}};

// Characters moved into two-byte codes by the latest edition; their four-byte
// codes keep their places in the count and read as nothing.
bool movedIntoTwoBytes(char32_t c)
{
    // These ranges must agree with the ones tables() unmarks: such a character keeps its place in
    // the count, but the place stores 0.
    return (c >= 0x9FB4 && c <= 0x9FBB) || (c >= 0xFE10 && c <= 0xFE19);
}

// The private-use characters that those moves left without any code.
constexpr char16_t kDropped[] = {0xE78D, 0xE78E, 0xE78F, 0xE790, 0xE791, 0xE792, 0xE793, 0xE794,
                                 0xE795, 0xE796, 0xE816, 0xE817, 0xE818, 0xE81E, 0xE826, 0xE82B,
                                 0xE82C, 0xE831, 0xE832, 0xE83B, 0xE843, 0xE854, 0xE855, 0xE864};

// U+1E3F took the two-byte code of U+E7C7, which took U+1E3F's four-byte one.
constexpr char16_t kSwappedIn = 0x1E3F;
constexpr char16_t kSwappedOut = 0xE7C7;

// 191 slots for each lead byte, including one for trail 7F, which is not a valid trail and stays
// 0.
constexpr int kTrails = 0xFE - 0x40 + 1;
// The last code has the index ((3 * 10 + 1) * 126 + 35) * 10 + 9 = 39419, which makes 39420
// places.
constexpr int kFourByteBmp = 39420; // 81 30 81 30 to 84 31 A4 39
constexpr char32_t kFirstSupplementary = 0x10000;
// Each first byte spans 10 * 126 * 10 = 12600 codes, and 90 is 15 above 81: 15 * 12600 = 189000.
constexpr qsizetype kSupplementaryBase = 189000; // the count of 90 30 81 30

int twoByteIndex(unsigned lead, unsigned trail)
{
    // 81 40 gives 0 and FE FE gives 125 * 191 + 190 = 24065, the last slot of the table.
    return int(lead - 0x81) * kTrails + int(trail - 0x40);
}

struct Tables
{
    std::vector<char32_t> twoBytes = std::vector<char32_t>(size_t(126 * kTrails), 0); // 0: no character
    std::vector<char16_t> fourBytes = std::vector<char16_t>(kFourByteBmp, 0);
    // The code's bytes are packed with the first one highest, so a value above 0xFFFF is a
    // four-byte code; 0 means no code.
    std::vector<quint32> codes = std::vector<quint32>(0x10000, 0); // BMP character to its code
    // Characters past U+FFFF do not fit into codes, so their two-byte codes are kept in this short
    // list.
    std::vector<std::pair<char32_t, quint16>> supplementaryTwoBytes;
};

const Tables &tables()
{
    static Tables t;
    static std::once_flag once;
    // Threads that arrive during the first call wait here until the tables are complete.
    std::call_once(once, [] {
        // A mark means that the character takes no place in the four-byte count. After the
        // corrections below this is no longer the same as having a two-byte code.
        std::vector<bool> twoByte(0x10000, false);
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F)
                    continue;
                const char code[2] = {char(lead), char(trail)};
                wchar_t w[2];
                // Only a pair that reads as exactly one character counts; an invalid pair returns
                // 0 and leaves its slot at 0.
                if (MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, code, 2, w, 2) == 1)
                    t.twoBytes[size_t(twoByteIndex(lead, trail))] = char16_t(w[0]);
            }
        }
        // The four-byte count runs over what the first edition's two-byte codes
        // left: code page 936's characters and the standard's first changes.
        for (const char32_t c : t.twoBytes) {
            if (c != 0 && c < 0x10000)
                twoByte[c] = true;
        }
        for (const Change &change : kChanges) {
            // A reference, as the old character must be unmarked before the new one overwrites it.
            char32_t &at = t.twoBytes[size_t(twoByteIndex(change.code >> 8, change.code & 0xFF))];
            if (at != 0)
                twoByte[at] = false; // its four-byte code is in the count
            at = change.character;
            if (change.character < 0x10000)
                twoByte[change.character] = true;
            else
                t.supplementaryTwoBytes.push_back({change.character, change.code});
        }
        // The changes above marked these characters, but their old places must still be counted,
        // or every later index would move down.
        for (char16_t c = 0xFE10; c <= 0xFE19; ++c)
            twoByte[c] = false;
        for (char16_t c = 0x9FB4; c <= 0x9FBB; ++c)
            twoByte[c] = false;
        twoByte[kSwappedIn] = false;
        // The changes unmarked these when their codes were taken over. They are marked again so
        // that they get no place of their own.
        for (const char16_t c : kDropped)
            twoByte[c] = true;
        twoByte[kSwappedOut] = true;
        int index = 0;
        for (char32_t c = 0x80; c < 0x10000 && index < kFourByteBmp; ++c) {
            if (twoByte[c] || (c >= 0xD800 && c <= 0xDFFF))
                continue;
            // The place of U+1E3F is counted under that character but reads as U+E7C7, which is
            // itself marked and so not counted twice.
            const char32_t read = c == kSwappedIn ? kSwappedOut : movedIntoTwoBytes(c) ? 0 : c;
            t.fourBytes[size_t(index)] = char16_t(read);
            if (read != 0) {
                // Index 12345 splits into 0, 9, 100 and 5, giving 81 39 E5 35.
                const int b4 = index % 10, b3 = index / 10 % 126, b2 = index / 1260 % 10, b1 = index / 12600;
                t.codes[read] = quint32(0x81 + b1) << 24 | quint32(0x30 + b2) << 16 |
                                quint32(0x81 + b3) << 8 | quint32(0x30 + b4);
            }
            // Places that read as nothing are counted too.
            ++index;
        }
        // This runs last so that a two-byte code replaces a four-byte one for the same character
        // when encoding.
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                const char32_t c = trail == 0x7F ? 0 : t.twoBytes[size_t(twoByteIndex(lead, trail))];
                if (c != 0 && c < 0x10000)
                    t.codes[c] = lead << 8 | trail;
            }
        }
    });
    return t;
}

bool isLead(unsigned char b)
{
    return b >= 0x81 && b <= 0xFE;
}

bool isDigit(unsigned char b)
{
    return b >= 0x30 && b <= 0x39;
}

// The character of the four bytes, or 0.
char32_t fourByteCharacter(const Tables &t, const unsigned char *b)
{
    // The inverse of the split in tables(); the caller has checked all four bytes, so the index
    // cannot be negative.
    const qsizetype index =
        (((qsizetype(b[0]) - 0x81) * 10 + (b[1] - 0x30)) * 126 + (b[2] - 0x81)) * 10 + (b[3] - 0x30);
    if (index < kFourByteBmp)
        return t.fourBytes[size_t(index)];
    // Indices from 39420 to 188999 and those past U+10FFFF belong to no character and fall through
    // to 0.
    if (index >= kSupplementaryBase && index - kSupplementaryBase <= 0x10FFFF - kFirstSupplementary)
        return kFirstSupplementary + char32_t(index - kSupplementaryBase);
    return 0;
}

void append(QString &out, char32_t c)
{
    if (c < 0x10000) {
        out += QChar(char16_t(c));
    } else {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    }
}

} // namespace

QString toUnicode(const char *bytes, qsizetype size)
{
    const Tables &t = tables();
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    QString out;
    // Enough for any input, since no code gives more UTF-16 units than it has bytes.
    out.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        const qsizetype left = size - i;
        char32_t c = 0;
        qsizetype length = 1;
        if (b[i] < 0x80) {
            c = b[i];
        } else if (isLead(b[i]) && left >= 2) {
            if (isDigit(b[i + 1])) {
                // The length matters only if the code turns out valid; otherwise the error branch
                // below moves on by one byte.
                length = 4;
                if (left >= 4 && isLead(b[i + 2]) && isDigit(b[i + 3]))
                    c = fourByteCharacter(t, b + i);
            } else if (b[i + 1] >= 0x40 && b[i + 1] <= 0xFE && b[i + 1] != 0x7F) {
                length = 2;
                c = t.twoBytes[size_t(twoByteIndex(b[i], b[i + 1]))];
            }
        }
        // NUL is a character: a code of 0 that reads as nothing is only ever
        // an invalid one.
        if (c == 0 && !(b[i] == 0)) {
            out += QChar(QChar::ReplacementCharacter);
            // Only the lead byte is given up, and what follows is read afresh: 81 30 41 at the end
            // of the text gives U+FFFD, "0" and "A".
            ++i;
            continue;
        }
        append(out, c);
        i += length;
    }
    return out;
}

QByteArray fromUnicode(QStringView text)
{
    const Tables &t = tables();
    QByteArray out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            out += char(u);
            continue;
        }
        quint32 code = 0;
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t c = QChar::surrogateToUcs4(u, text[i + 1].unicode());
            // The low surrogate is used up here; the loop's own step passes the high one.
            ++i;
            // Such a character can be read from its four-byte code as well, but the two-byte code
            // is the one written.
            for (const auto &[character, twoBytes] : t.supplementaryTwoBytes) {
                if (character == c)
                    code = twoBytes;
            }
            if (code == 0) {
                // U+10FFFF has the index 189000 + 1048575 = 1237575, which gives E3 32 9A 35.
                const qsizetype index = kSupplementaryBase + qsizetype(c - kFirstSupplementary);
                code = quint32(0x81 + index / 12600) << 24 | quint32(0x30 + index / 1260 % 10) << 16 |
                       quint32(0x81 + index / 10 % 126) << 8 | quint32(0x30 + index % 10);
            }
        } else if (!QChar::isSurrogate(u)) {
            code = t.codes[u];
        }
        // Reached by a surrogate without its partner and by characters left without a code, such
        // as those in kDropped.
        if (code == 0) {
            out += '?';
            continue;
        }
        if (code > 0xFFFF) {
            out += char(code >> 24);
            out += char(code >> 16);
        }
        out += char(code >> 8);
        out += char(code);
    }
    return out;
}

} // namespace Gb18030
