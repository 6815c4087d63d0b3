/*
 * Holds a whole INI document in memory as one UTF-8 byte buffer, m_text, plus a vector of nodes
 * (group, comment or key) that address byte ranges of it, and writes the document back in close.
 * open reads the file and parse splits it into nodes. selectGroup sets m_group, and reads and
 * writes then search only from that group node to the next one. Writes overwrite a value's bytes
 * in place when the new value fits and otherwise append to the buffer. A group that was selected
 * but not found stays pending until the first write appends it. The free functions at the end work
 * on text already in memory and never touch an IniStore.
 */
#include "settings/ini_store.h"

#include "core/numbers.h"

#include <QByteArrayView>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace {

// A settings file is a few kilobytes; anything larger is not one, and refusing it
// keeps a hostile file from costing unbounded memory.
constexpr qint64 kMaxFileSize = IniStore::kMaxFileSize;
// Names and values are addressed with 32-bit offsets into one buffer.
constexpr qsizetype kMaxTextSize = qsizetype(1) << 30;

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Names match without regard to ASCII letter case only: folding any other byte
// would break UTF-8 sequences.
bool AsciiEqualNoCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Only A to Z are folded, so "Grid" matches "GRID", while a byte of 0x80 or above must
        // match exactly.
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

QByteArrayView TrimBlanks(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    // A line of blanks alone gives an empty view, because both loops stop at the same index.
    return text.sliced(begin, end - begin);
}

// The UTF-8 bytes of one line of the file: a line break inside a name, value or
// comment would start a new line that reads back as something else.
QByteArray LineBytes(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    for (char& c : bytes) {
        // Each break byte becomes one space, so the length stays the same: "a\r\nb" becomes "a
        // b".
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return bytes;
}

// Each byte of an ISO-8859-1 text is the character of the same code.
QByteArray Latin1ToUtf8(QByteArrayView bytes)
{
    // Each byte of 0x80 or above becomes two bytes, so counting them first makes the reservation
    // exact.
    qsizetype high = 0;
    for (const char c : bytes)
        high += (uchar(c) >= 0x80) ? 1 : 0;
    QByteArray out;
    out.reserve(bytes.size() + high);
    for (const char c : bytes) {
        const uchar u = uchar(c);
        if (u < 0x80) {
            out.append(c);
        } else {
            // For example 0xE9 gives 0xC0|3 = 0xC3 and then 0x80|0x29 = 0xA9.
            out.append(char(0xC0 | (u >> 6)));
            out.append(char(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

QByteArray FormatFloat(float value)
{
    if (std::isnan(value))
        return QByteArrayLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QByteArrayLiteral("+Infinity") : QByteArrayLiteral("-Infinity");
    // "%f" of the largest float is 47 characters; to_chars ignores the locale.
    char buffer[64];
    const std::to_chars_result result
        = std::to_chars(buffer, buffer + sizeof buffer, double(value), std::chars_format::fixed, 6);
    // Should the conversion fail, a zero is written instead of a partial number.
    if (result.ec != std::errc())
        return QByteArrayLiteral("0.000000");
    return QByteArray(buffer, result.ptr - buffer);
}

bool IsRegularFile(const QFile& file)
{
    struct stat info = {};
    // fstat checks the file actually opened, which need not be the one QFileInfo examined if the
    // path changed in between.
    return fstat(file.handle(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

IniStore::~IniStore()
{
    // Pending changes are written back here. The result of close is lost.
    close();
}

bool IniStore::open(const QString& path)
{
    close();
    // A FIFO or device would block or never end; only plain files are settings files.
    const QFileInfo info(path);
    // The size is checked before opening, so an oversized file is never read at all.
    if (!info.isFile() || info.size() > kMaxFileSize)
        return false;
    m_file.setFileName(path);
    // ReadWrite comes first so that close can write back. A read-only file still opens for
    // reading, and close then returns false if the document was modified.
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)
        && !m_file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly))
        return false;
    if (!IsRegularFile(m_file) || m_file.size() > kMaxFileSize) {
        m_file.close();
        return false;
    }
    QByteArray bytes = m_file.read(m_file.size());
    // A file that grows while it is read is read on, up to the limit.
    while (bytes.size() <= kMaxFileSize) {
        // Each chunk holds at most 64 KiB and never takes the total past the limit plus one byte.
        // For example, with exactly 16 MiB read, one more byte is requested, and if it arrives the
        // file is rejected below.
        const QByteArray more = m_file.read(std::min<qint64>(64 * 1024, kMaxFileSize + 1 - bytes.size()));
        if (more.isEmpty())
            break;
        bytes.append(more);
    }
    // On failure m_mode stays None, so every read yields its default and every write does nothing.
    if (bytes.size() > kMaxFileSize || m_file.error() != QFileDevice::NoError) {
        m_file.close();
        return false;
    }
    if (bytes.startsWith(kByteOrderMark))
        parse(bytes.sliced(3));
    else
        parse(Latin1ToUtf8(bytes));
    // m_modified stays false, so a document that was only read is never rewritten by close.
    m_mode = Mode::Opened;
    return true;
}

bool IniStore::create(const QString& path)
{
    close();
    const QFileInfo info(path);
    // A missing path is allowed; an existing folder or other non-file is refused.
    if (info.exists() && !info.isFile())
        return false;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    m_mode = Mode::Created;
    // Marked modified so that close writes even an empty document: the mark and one CR LF.
    m_modified = true;
    return true;
}

bool IniStore::close()
{
    if (m_mode == Mode::None)
        return true;
    // An unmodified document counts as written without any file access.
    bool written = !m_modified;
    if (m_modified && m_file.isWritable()) {
        // 5 covers the three mark bytes and CR LF. Each node adds its name, its value and 5 for
        // the longest decoration, " = ", plus CR LF.
        qsizetype total = 5;
        for (const Node& node : m_nodes)
            total += qsizetype(node.nameSize) + node.valueSize + 5;
        QByteArray out;
        out.reserve(total);
        out.append(kByteOrderMark).append("\r\n");
        for (const Node& node : m_nodes) {
            const QByteArrayView nodeName = name(node);
            switch (node.kind) {
            case NodeKind::Group:
                out.append('[').append(nodeName).append(']');
                break;
            case NodeKind::Comment:
                // The "; " written here is the prefix that parse strips again.
                out.append("; ").append(nodeName);
                break;
            case NodeKind::Key:
                out.append(nodeName).append(" = ").append(value(node));
                break;
            }
            out.append("\r\n");
        }
        // The write starts over at offset 0, and resize cuts off the old tail when the new text is
        // shorter. Any failing step makes the result false and skips the steps after it.
        written = m_file.seek(0) && m_file.write(out) == out.size() && m_file.flush()
            && m_file.resize(out.size());
    }
    m_file.close();
    // Every field is reset so the same object can open or create another document.
    m_mode = Mode::None;
    m_modified = false;
    m_text = QByteArray();
    m_nodes = std::vector<Node>();
    m_group = -1;
    m_pending = false;
    m_pendingName = QByteArray();
    m_position = -1;
    m_last = -1;
    return written;
}

bool IniStore::selectGroup(const QString& groupName)
{
    if (m_mode == Mode::None)
        return false;
    // Any new selection drops an earlier pending name.
    m_pending = false;
    m_pendingName = QByteArray();
    if (groupName.isEmpty()) {
        m_group = -1;
        m_position = -1;
        m_last = -1;
        return true;
    }
    const QByteArray wanted = LineBytes(groupName);
    // The first matching group in file order wins, so a later group of the same name is never
    // reached.
    for (qsizetype i = 0; i < qsizetype(m_nodes.size()); ++i) {
        if (m_nodes[i].kind == NodeKind::Group && AsciiEqualNoCase(name(m_nodes[i]), wanted)) {
            m_group = i;
            m_position = i;
            m_last = i;
            return true;
        }
    }
    // While the name is pending, reads give defaults and nextKey is false. The first write appends
    // the group at the end of the document.
    m_pending = true;
    m_pendingName = wanted;
    return false;
}

QString IniStore::readText(const QString& key, const QString& defaultValue) const
{
    const qsizetype index = findKey(LineBytes(key));
    if (index < 0)
        return defaultValue;
    return QString::fromUtf8(TrimBlanks(value(m_nodes[index])));
}

int32_t IniStore::readInt(const QString& key, int32_t defaultValue) const
{
    const qsizetype index = findKey(LineBytes(key));
    if (index < 0)
        return defaultValue;
    return int32_t(ParseLenientInteger(QString::fromUtf8(TrimBlanks(value(m_nodes[index])))));
}

float IniStore::readFloat(const QString& key, float defaultValue) const
{
    const qsizetype index = findKey(LineBytes(key));
    if (index < 0)
        return defaultValue;
    return ParseDecimal(QString::fromUtf8(TrimBlanks(value(m_nodes[index]))));
}

void IniStore::writeText(const QString& key, const QString& text)
{
    writeValue(key, LineBytes(text));
}

void IniStore::writeInt(const QString& key, int32_t number)
{
    // Plain decimal, for example -42 gives "-42".
    writeValue(key, QByteArray::number(number));
}

void IniStore::writeFloat(const QString& key, float number)
{
    writeValue(key, FormatFloat(number));
}

void IniStore::writeComment(const QString& text)
{
    // Writing needs a real group, so a pending one is created first. If that fails, the comment is
    // dropped.
    if (m_mode == Mode::None || !resolvePendingGroup())
        return;
    Node node{NodeKind::Comment, 0, 0, 0, 0};
    if (!appendText(LineBytes(text), node.nameStart, node.nameSize))
        return;
    // The comment goes right after the node written last. With m_last at -1 it goes to the start
    // of the document. m_last then moves to the comment, so consecutive comments keep their order.
    const qsizetype at = m_last + 1;
    insertNode(at, node);
    m_last = at;
    m_modified = true;
}

void IniStore::firstKey()
{
    // nextKey scans from the node after this one: the group node, or from index 0 when m_group is
    // -1.
    m_position = m_group;
}

bool IniStore::nextKey()
{
    if (m_mode == Mode::None || m_pending)
        return false;
    const qsizetype size = qsizetype(m_nodes.size());
    qsizetype i = std::max(m_position, m_group);
    // An enumeration that ended rests on the next group node or past the last node.
    if (i >= size || (i > m_group && m_nodes[i].kind == NodeKind::Group))
        return false;
    // Comments are skipped and the scan stops at the next group node. For example, with a group at
    // 2, keys at 3 and 5, a comment at 4 and a group at 6, calls yield 3, then 5, then rest on 6
    // and return false.
    for (++i; i < size && m_nodes[i].kind != NodeKind::Group; ++i) {
        if (m_nodes[i].kind == NodeKind::Key) {
            m_position = i;
            return true;
        }
    }
    m_position = i;
    return false;
}

QString IniStore::keyName() const
{
    if (!atKey())
        return {};
    return QString::fromUtf8(name(m_nodes[m_position]));
}

QString IniStore::keyValue() const
{
    if (!atKey())
        return {};
    return QString::fromUtf8(TrimBlanks(value(m_nodes[m_position])));
}

QByteArrayView IniStore::name(const Node& node) const
{
    // These views point into m_text and hold only until the next append to it, so callers use them
    // at once.
    return QByteArrayView(m_text.constData() + node.nameStart, node.nameSize);
}

QByteArrayView IniStore::value(const Node& node) const
{
    return QByteArrayView(m_text.constData() + node.valueStart, node.valueSize);
}

void IniStore::parse(const QByteArray& utf8)
{
    // The whole text is kept, blank lines included; only non-blank lines become nodes.
    m_text = utf8;
    const char* const text = m_text.constData();
    const qsizetype size = m_text.size();
    auto isBreak = [](char c) { return c == '\r' || c == '\n'; };

    // Reserve for the lines that are not empty, so that a file of line breaks costs nothing.
    qsizetype lines = 0;
    for (qsizetype i = 0; i < size; ++i) {
        // Counts line starts that are not break bytes. This is an upper bound, because a line of
        // blanks alone is counted but gives no node.
        if (!isBreak(text[i]) && (i == 0 || isBreak(text[i - 1])))
            ++lines;
    }
    m_nodes.reserve(size_t(lines));

    qsizetype pos = 0;
    while (pos < size) {
        qsizetype end = pos;
        // CR, LF or CR LF each end a line; the empty gap a CR LF leaves is skipped at the loop's
        // end.
        while (end < size && !isBreak(text[end]))
            ++end;
        qsizetype begin = pos;
        while (begin < end && IsBlank(text[begin]))
            ++begin;
        // A line of blanks alone gives no node, so it disappears when the document is written.
        if (begin < end) {
            Node node{NodeKind::Key, 0, 0, 0, 0};
            qsizetype nameEnd = end;
            qsizetype valueStart = end;
            if (text[begin] == '[') {
                node.kind = NodeKind::Group;
                ++begin;
                // The name runs to the first ']' and is not trimmed: "[ Grid ]x" gives " Grid ".
                // Without ']' the name is the rest of the line.
                const void* close = std::memchr(text + begin, ']', size_t(end - begin));
                if (close)
                    nameEnd = static_cast<const char*>(close) - text;
            } else if (text[begin] == ';') {
                node.kind = NodeKind::Comment;
                ++begin;
                // At most one space after ';' is dropped, matching the "; " that close writes.
                if (begin < end && text[begin] == ' ')
                    ++begin;
            } else {
                // Only the first '=' splits, so a value may itself contain '='. A line without '='
                // becomes a key with an empty value.
                const void* equals = std::memchr(text + begin, '=', size_t(end - begin));
                if (equals) {
                    nameEnd = static_cast<const char*>(equals) - text;
                    valueStart = nameEnd + 1;
                    while (valueStart < end && IsBlank(text[valueStart]))
                        ++valueStart;
                }
                while (nameEnd > begin && IsBlank(text[nameEnd - 1]))
                    --nameEnd;
            }
            // The parsed text is at most twice kMaxFileSize, since Latin-1 at most doubles, so
            // these offsets fit in 32 bits.
            node.nameStart = uint32_t(begin);
            node.nameSize = uint32_t(nameEnd - begin);
            node.valueStart = uint32_t(valueStart);
            node.valueSize = uint32_t(end - valueStart);
            m_nodes.push_back(node);
        }
        pos = end;
        while (pos < size && isBreak(text[pos]))
            ++pos;
    }
}

bool IniStore::appendText(const QByteArray& bytes, uint32_t& start, uint32_t& size)
{
    // Written as a subtraction so the sum cannot overflow. Capping m_text at 1 GiB keeps offsets
    // in 32 bits. On refusal, nothing is appended.
    if (m_text.size() > kMaxTextSize - bytes.size())
        return false;
    start = uint32_t(m_text.size());
    size = uint32_t(bytes.size());
    m_text.append(bytes);
    return true;
}

qsizetype IniStore::groupEnd(qsizetype group) const
{
    // For group -1 this is the index of the first group node, which marks the end of the keys
    // before any group.
    qsizetype i = group + 1;
    while (i < qsizetype(m_nodes.size()) && m_nodes[i].kind != NodeKind::Group)
        ++i;
    return i;
}

qsizetype IniStore::findKey(const QByteArray& key) const
{
    if (m_mode == Mode::None || m_pending)
        return -1;
    // Only the current group is searched, and its first matching key wins.
    const qsizetype end = groupEnd(m_group);
    for (qsizetype i = m_group + 1; i < end; ++i) {
        if (m_nodes[i].kind == NodeKind::Key && AsciiEqualNoCase(name(m_nodes[i]), key))
            return i;
    }
    return -1;
}

bool IniStore::atKey() const
{
    // m_position may rest on a group node or at the vector's size after an enumeration, so both
    // the range and the kind are checked.
    return m_mode != Mode::None && !m_pending && m_position >= 0 && m_position < qsizetype(m_nodes.size())
        && m_nodes[m_position].kind == NodeKind::Key;
}

bool IniStore::resolvePendingGroup()
{
    if (!m_pending)
        return true;
    Node node{NodeKind::Group, 0, 0, 0, 0};
    if (!appendText(m_pendingName, node.nameStart, node.nameSize))
        return false;
    // A created group always goes after every existing node.
    m_nodes.push_back(node);
    m_group = qsizetype(m_nodes.size()) - 1;
    m_position = m_group;
    m_last = m_group;
    m_pending = false;
    m_pendingName = QByteArray();
    m_modified = true;
    return true;
}

void IniStore::insertNode(qsizetype at, const Node& node)
{
    m_nodes.insert(m_nodes.begin() + at, node);
    // Indices at or after the insertion shift by one so they keep addressing the same nodes; for
    // example m_last 4 with an insertion at 3 becomes 5.
    for (qsizetype* index : {&m_group, &m_position, &m_last}) {
        if (*index >= at)
            ++*index;
    }
}

void IniStore::writeValue(const QString& key, const QByteArray& bytes)
{
    if (m_mode == Mode::None || !resolvePendingGroup())
        return;
    const QByteArray keyBytes = LineBytes(key);
    const qsizetype index = findKey(keyBytes);
    if (index >= 0) {
        Node& node = m_nodes[index];
        // Names that match differ at most in ASCII letter case, so they have the same length.
        char* text = m_text.data();
        // The stored name takes the caller's letter case.
        std::memcpy(text + node.nameStart, keyBytes.constData(), size_t(keyBytes.size()));
        // A value that fits reuses its old bytes: "100" over "2500" keeps the start and sets the
        // size to 3. A longer value is appended, and its old bytes stay in m_text without being
        // written, since close writes from the nodes.
        if (bytes.size() <= qsizetype(node.valueSize)) {
            std::memcpy(text + node.valueStart, bytes.constData(), size_t(bytes.size()));
            node.valueSize = uint32_t(bytes.size());
        } else if (!appendText(bytes, node.valueStart, node.valueSize)) {
            return;
        }
        m_last = index;
    } else {
        Node node{NodeKind::Key, 0, 0, 0, 0};
        if (!appendText(keyBytes, node.nameStart, node.nameSize)
            || !appendText(bytes, node.valueStart, node.valueSize))
            return;
        // A new key goes at the end of the current group, before the next group node.
        const qsizetype at = groupEnd(m_group);
        insertNode(at, node);
        m_last = at;
    }
    m_modified = true;
}

QString TrimLineBreaks(const QString& text)
{
    QStringView view(text);
    // Each character is stripped in turn from both ends, so "\t x" keeps " x": the space is
    // reached only after the tab is gone.
    for (const QChar c : {QChar(u' '), QChar(u'\t'), QChar(u'\r'), QChar(u'\n')}) {
        while (!view.isEmpty() && view.front() == c)
            view = view.sliced(1);
        while (!view.isEmpty() && view.back() == c)
            view.chop(1);
    }
    // When nothing was removed, the original string is returned as it is.
    return view.size() == text.size() ? text : view.toString();
}

QString StripLineBreaks(const QString& text)
{
    QStringView view(text);
    while (!view.isEmpty() && view.front() == u' ')
        view = view.sliced(1);
    while (!view.isEmpty() && view.back() == u' ')
        view.chop(1);
    QString out;
    out.reserve(view.size());
    for (const QChar c : view) {
        if (c != u'\t' && c != u'\r' && c != u'\n')
            out.append(c);
    }
    // Characters can only be removed, so an equal size means the input was unchanged.
    return out.size() == text.size() ? text : out;
}

QString ReadTextIniValue(const QString& text, const QString& section, const QString& key)
{
    // The first header anywhere in the text, ignoring case, selects the section, and the section
    // ends at the next '['.
    const qsizetype sectionStart = text.indexOf(u'[' + section + u']', 0, Qt::CaseInsensitive);
    if (sectionStart < 0)
        return {};
    qsizetype sectionEnd = text.indexOf(u'[', sectionStart + 1);
    if (sectionEnd < 0)
        sectionEnd = text.size();
    // The key counts only at the start of a line, after a CR LF. Only its first occurrence after
    // the header is used, and one past the section's end gives an empty result.
    const qsizetype keyStart = text.indexOf(QStringLiteral("\r\n") + key, sectionStart, Qt::CaseInsensitive);
    if (keyStart <= sectionStart || keyStart >= sectionEnd)
        return {};
    const qsizetype lineStart = keyStart + 2;
    const qsizetype lineEnd = text.indexOf(QStringLiteral("\r\n"), lineStart);
    if (lineEnd < 0)
        return {};
    const QStringView line = QStringView(text).sliced(lineStart, lineEnd - lineStart);
    const qsizetype firstEquals = line.indexOf(u'=');
    if (firstEquals < 0)
        return {};
    // The value stops at a second '=': "Name = a = b" followed by CR LF gives "a".
    qsizetype secondEquals = line.indexOf(u'=', firstEquals + 1);
    if (secondEquals < 0)
        secondEquals = line.size();
    return TrimLineBreaks(line.sliced(firstEquals + 1, secondEquals - firstEquals - 1).toString());
}
