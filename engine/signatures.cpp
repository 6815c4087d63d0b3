/*
 * Names a file's format from its first bytes by comparing them with a fixed table of signatures.
 * ReadHead reads at most kHeadSize bytes from a regular file through POSIX calls.
 * IdentifySignatureBytes trims any buffer to that size, walks the whole table and keeps the name
 * of the last entry whose patterns match. PatternAt and Matches do the byte comparison, and an
 * entry's second run is checked only when it has one. Every failure, from an empty path to a read
 * error, yields the kUnrecognizedSignature name rather than an error value.
 */
#include "engine/signatures.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::string_view_literals;

namespace {

// One entry: a name, the bytes required at offset 0 and, for a few formats,
// a second run of bytes further in.
struct SignatureEntry
{
    // The name returned on a match. Several entries share a name (SWF, MP3), so a name does not
    // identify a single entry.
    std::string_view name;
    // Compared at offset 0. Its length is the number of leading bytes the entry needs before it
    // can match.
    std::string_view first;
    // Where the second run starts. It is ignored while second is empty, which is why most entries
    // carry 0 here.
    qsizetype secondOffset;
    // Empty for most entries, which then match on their first run alone.
    std::string_view second;
};

// Walked from top to bottom; the last matching entry names the file, so a
// narrower entry stands below the general one it refines (CR2 below TIFF (LE)).
// clang-format off
constexpr SignatureEntry kSignatures[] = {
    // name                   bytes at offset 0                                                        second offset, bytes
    { "ICO",                  "\x00\x00\x01\x00"sv,                                                    0,  {} },
    { "MPEG",                 "\x00\x00\x01\xB3"sv,                                                    0,  {} },
    { "MPG/VOB",              "\x00\x00\x01\xBA"sv,                                                    0,  {} },
    { "MKV/MKA/WEBM",         "\x1A\x45\xDF\xA3"sv,                                                    0,  {} },
    { "LUAC",                 "\x1B\x4C\x75\x61"sv,                                                    0,  {} },
    { "GZ",                   "\x1F\x8B"sv,                                                            0,  {} },
    { "PS",                   "\x25\x21\x50\x53"sv,                                                    0,  {} },
    { "PDF",                  "\x25\x50\x44\x46\x2D"sv,                                                0,  {} },
    { "ACE",                  "\x2A\x2A\x41\x43\x45\x2A\x2A"sv,                                        0,  {} },
    { "XPM",                  "\x2F\x2A\x20\x58\x50\x4D\x20\x2A\x2F"sv,                                0,  {} },
    { "ASF/WMA/WMV",          "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"sv,    0,  {} },
    { "SRT",                  "\x31\x0A\x30\x30"sv,                                                    0,  {} },
    { "7Z",                   "\x37\x7A\xBC\xAF\x27\x1C"sv,                                            0,  {} },
    { "PSD",                  "\x38\x42\x50\x53"sv,                                                    0,  {} },
    { "FH8",                  "\x41\x47\x44\x33"sv,                                                    0,  {} },
    { "DJVU",                 "\x41\x54\x26\x54\x46\x4F\x52\x4D"sv,                                    12, "\x44\x4A\x56"sv },
    { "BLEND",                "\x42\x4C\x45\x4E\x44\x45\x52"sv,                                        0,  {} },
    { "BMP",                  "\x42\x4D"sv,                                                            0,  {} },
    { "BPG",                  "\x42\x50\x47\xFB"sv,                                                    0,  {} },
    { "BZ2",                  "\x42\x5A\x68"sv,                                                        0,  {} },
    { "SWF",                  "\x43\x57\x53"sv,                                                        0,  {} },
    { "DRC",                  "\x44\x52\x41\x43\x4F"sv,                                                0,  {} },
    { "FLIF",                 "\x46\x4C\x49\x46"sv,                                                    0,  {} },
    { "SWF",                  "\x46\x57\x53"sv,                                                        0,  {} },
    { "FLV",                  "\x46\x4C\x56"sv,                                                        0,  {} },
    { "GIF87A",               "\x47\x49\x46\x38\x37\x61"sv,                                            0,  {} },
    { "GIF89A",               "\x47\x49\x46\x38\x39\x61"sv,                                            0,  {} },
    { "TIFF (LE)",            "\x49\x49\x2A\x00"sv,                                                    0,  {} },
    { "CR2",                  "\x49\x49\x2A\x00\x10\x00\x00\x00\x43\x52"sv,                            0,  {} },
    { "CHM",                  "\x49\x54\x53\x46\x03\x00\x00\x00\x60\x00\x00\x00"sv,                    0,  {} },
    { "MP3/ID3V2",            "\x49\x44\x33"sv,                                                        0,  {} },
    { "CAB (IS)",             "\x49\x53\x63\x28"sv,                                                    0,  {} },
    { "LZ",                   "\x4C\x5A\x49\x50"sv,                                                    0,  {} },
    { "MLV",                  "\x4D\x4C\x56\x49"sv,                                                    0,  {} },
    { "TIFF (BE)",            "\x4D\x4D\x00\x2A"sv,                                                    0,  {} },
    { "CAB",                  "\x4D\x53\x43\x46"sv,                                                    0,  {} },
    { "MID/MIDI",             "\x4D\x54\x68\x64"sv,                                                    0,  {} },
    { "EXE/DLL (MZ/PE/NE)",   "\x4D\x5A"sv,                                                            0,  {} },
    { "NUI",                  "\x4E\x55\x52\x55\x49\x4D\x47"sv,                                        0,  {} },
    { "NUP",                  "\x4E\x55\x52\x55\x50\x41\x4C"sv,                                        0,  {} },
    { "OGG/OGA/OGV",          "\x4F\x67\x67\x53"sv,                                                    0,  {} },
    { "PBM",                  "\x50\x31\x0A"sv,                                                        0,  {} },
    { "PGM",                  "\x50\x32\x0A"sv,                                                        0,  {} },
    { "PPM",                  "\x50\x33\x0A"sv,                                                        0,  {} },
    { "ZIP",                  "\x50\x4B\x03\x04"sv,                                                    0,  {} },
    { "ZIP (E)",              "\x50\x4B\x05\x06"sv,                                                    0,  {} },
    { "ZIP (S)",              "\x50\x4B\x07\x08"sv,                                                    0,  {} },
    { "ANI",                  "\x52\x49\x46\x46"sv,                                                    8,  "\x41\x43\x4F\x4E"sv },
    { "AVI",                  "\x52\x49\x46\x46"sv,                                                    8,  "\x41\x56\x49\x20"sv },
    { "WAV",                  "\x52\x49\x46\x46"sv,                                                    8,  "\x57\x41\x56\x45"sv },
    { "WEBP",                 "\x52\x49\x46\x46"sv,                                                    8,  "\x57\x45\x42\x50"sv },
    { "RAR (1.5+)",           "\x52\x61\x72\x21\x1A\x07\x00"sv,                                        0,  {} },
    { "RAR (5.0+)",           "\x52\x61\x72\x21\x1A\x07\x01\x00"sv,                                    0,  {} },
    { "DPX (BE)",             "\x53\x44\x50\x58"sv,                                                    0,  {} },
    { "SQLITE/DB",            "\x53\x51\x4C\x69\x74\x65\x20\x66\x6F\x72\x6D\x61\x74\x20\x33\x00"sv,    0,  {} },
    { "DPX (LE)",             "\x58\x50\x44\x53"sv,                                                    0,  {} },
    { "EXE (ZM)",             "\x5A\x4D"sv,                                                            0,  {} },
    { "ARJ",                  "\x60\xEA"sv,                                                            0,  {} },
    { "FLAC",                 "\x66\x4C\x61\x43"sv,                                                    0,  {} },
    { "3GP",                  "\x66\x74\x79\x70\x33\x67"sv,                                            0,  {} },
    { "XCF",                  "\x67\x69\x6D\x70\x20\x78\x63\x66"sv,                                    0,  {} },
    { "TOX",                  "\x74\x6F\x78\x33"sv,                                                    0,  {} },
    { "EXR",                  "\x76\x2F\x31\x01"sv,                                                    0,  {} },
    { "XAR",                  "\x78\x61\x72\x21"sv,                                                    0,  {} },
    { "RTF",                  "\x7B\x5C\x72\x74\x66\x31"sv,                                            0,  {} },
    { "CIN",                  "\x80\x2A\x5F\xD7"sv,                                                    0,  {} },
    { "PNG",                  "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A"sv,                                    0,  {} },
    { "CLASS",                "\xCA\xFE\xBA\xBE"sv,                                                    0,  {} },
    { "LEP",                  "\xCF\x84\x01"sv,                                                        0,  {} },
    { "DOC/XLS/PPT",          "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv,                                    0,  {} },
    { "WMF",                  "\xD7\xCD\xC6\x9A"sv,                                                    0,  {} },
    { "XZ",                   "\xFD\x37\x7A\x58\x5A\x00"sv,                                            0,  {} },
    { "JPG",                  "\xFF\xD8\xFF\xDB"sv,                                                    0,  {} },
    { "JPEG/JFIF",            "\xFF\xD8\xFF\xE0\x00\x10\x4A\x46\x49\x46\x00\x01"sv,                    0,  {} },
    { "JPEG",                 "\xFF\xD8\xFF\xEE"sv,                                                    0,  {} },
    { "JPEG/EXIF",            "\xFF\xD8\xFF\xE1"sv,                                                    6,  "\x45\x78\x69\x66\x00\x00"sv },
    { "MP3",                  "\xFF\xF2"sv,                                                            0,  {} },
    { "MP3",                  "\xFF\xF3"sv,                                                            0,  {} },
    { "MP3",                  "\xFF\xFB"sv,                                                            0,  {} },
};
// clang-format on

// Every pattern of the table ends before this byte.
constexpr qsizetype kHeadSize = 20;

// True when `pattern` lies wholly within `head` at `offset` and equals it byte for byte.
bool PatternAt(QByteArrayView head, qsizetype offset, std::string_view pattern)
{
    // A pattern that would run past the end fails outright. With offset 0, a 4-byte pattern and a
    // 3-byte head, 0 + 4 > 3 is true, so a short file can only match patterns that fit in what was
    // read.
    const qsizetype length = qsizetype(pattern.size());
    if (offset + length > head.size())
        return false;
    // The comparison runs over exactly the pattern's length, so zero bytes inside a pattern count
    // like any other byte. The sv literals keep those bytes, where a plain C string would end at
    // the first zero.
    return head.sliced(offset, length) == QByteArrayView(pattern.data(), length);
}

// ANI, AVI, WAV and WEBP share their first bytes, so for them only the second run decides the
// match.
bool Matches(const SignatureEntry& entry, QByteArrayView head)
{
    if (!PatternAt(head, 0, entry.first))
        return false;
    // The second check needs the head to reach secondOffset plus the run's length. DJVU, for
    // example, needs 12 + 3 = 15 bytes.
    return entry.second.empty() || PatternAt(head, entry.secondOffset, entry.second);
}

// Up to kHeadSize bytes from the start of a regular file; no value when it cannot be
// opened or read. The file is opened without blocking so that a named pipe or a
// device given as input cannot stall the run, and anything but a regular file is refused.
std::optional<QByteArray> ReadHead(const QString& path)
{
    // An empty path is refused before any system call is made.
    if (path.isEmpty())
        return std::nullopt;
    // encodeName converts the path to the local 8-bit file-name encoding that ::open takes.
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK keeps open from waiting on a FIFO that has no writer. O_CLOEXEC keeps the
    // descriptor out of any child processes.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Missing files and denied access end here with no value, and errno is not passed on.
    if (fd < 0)
        return std::nullopt;
    // The type is checked on the open descriptor rather than on the path, so the file that is
    // tested is the same file that is read.
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        // Every return after a successful open closes fd first.
        return std::nullopt;
    }
    // The buffer is sized to kHeadSize up front, filled in place and cut back to the bytes that
    // arrived.
    QByteArray head(kHeadSize, '\0');
    qsizetype got = 0;
    // One read may return fewer bytes than asked for, so the loop continues until the buffer is
    // full or the file ends.
    while (got < kHeadSize) {
        const ssize_t n = ::read(fd, head.data() + got, size_t(kHeadSize - got));
        // A read interrupted by a signal is retried rather than treated as a failure.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            // Any other read error discards the bytes already read.
            return std::nullopt;
        }
        // End of file: for a 6-byte file the loop stops with got at 6.
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    // The zero padding past got has to go. Otherwise a short file could match patterns whose
    // trailing zero bytes it does not actually contain.
    head.truncate(got);
    return head;
}

} // namespace

// Called directly for bytes held in memory, and by IdentifyBySignature once the head has been
// read.
QString IdentifySignatureBytes(QByteArrayView head)
{
    // Bytes past kHeadSize can never affect a pattern, so they are dropped. A shorter view is kept
    // as it is.
    head = head.first(std::min(head.size(), kHeadSize));
    // This name stays when no entry matches, including for an empty head.
    std::string_view name = kUnrecognizedSignature;
    // There is no early exit: every entry is tried so that a later, narrower match can replace an
    // earlier one.
    for (const SignatureEntry& entry : kSignatures) {
        if (Matches(entry, head))
            name = entry.name;
    }
    // The length is passed explicitly because a string_view need not end in a zero. The names are
    // all plain ASCII.
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

QString IdentifyBySignature(const QString& path)
{
    const std::optional<QByteArray> head = ReadHead(path);
    // A file that cannot be opened, is not regular or fails to read gets the same name as an
    // unmatched one. An empty regular file reaches the matcher with no bytes and ends the same
    // way.
    if (!head)
        return QString::fromLatin1(kUnrecognizedSignature);
    return IdentifySignatureBytes(*head);
}
