// The version manifest: a strict JSON reader that keeps the text of each number.
#include "update/UpdateManifest.h"

#include <charconv>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Deeper documents are refused rather than risking the stack.
constexpr int maxDepth = 64;

// One node of the parsed tree, used for every kind of value; `kind` tells which of the other
// fields has meaning. A Bool does not record which of the two words it was. Children are held by
// pointer because the struct is still incomplete inside its own definition, and each node owns its
// children.
struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    std::string text; // the string's UTF-8 value or the number's own text
    std::vector<std::pair<std::string, std::unique_ptr<JsonValue>>> members; // objects, in order
    std::vector<std::unique_ptr<JsonValue>> items;                         // arrays

    // The first member named `key`, letter case included.
    const JsonValue* member(std::string_view key) const
    {
        // The pointer handed out belongs to the tree and dies with it. A repeated key is kept in
        // the list but hidden: {"a":1,"a":2} yields 1.
        for (const auto& m : members)
            if (m.first == key)
                return m.second.get();
        return nullptr;
    }
};

// A recursive-descent reader in which all methods share the cursor `pos`. On success a method
// leaves it just past what it read; after a failure its place means nothing, since the whole
// document is given up. The text is only viewed, so it must outlive the reader.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : s(text) {}

    std::unique_ptr<JsonValue> document()
    {
        skipSpace();
        auto v = value(0);
        skipSpace();
        // Anything but white space after the value refuses the document, so "{} x" is not read as
        // an empty object.
        if (!v || pos != s.size())
            return nullptr;
        return v;
    }

private:
    void skipSpace()
    {
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\n' || s[pos] == '\r'))
            ++pos;
    }

    bool literal(std::string_view word)
    {
        // substr shortens itself near the end of the text, so a cut-off word simply fails to
        // match. The cursor moves only on a match, which lets value() try one word after another.
        if (s.substr(pos, word.size()) != word)
            return false;
        pos += word.size();
        return true;
    }

    // A null pointer means a syntax error, whereas the JSON word null gives a real node of kind
    // Null. The outermost value has depth 0, so with a limit of 64, 65 nested arrays are read and
    // a 66th is refused.
    std::unique_ptr<JsonValue> value(int depth)
    {
        if (depth > maxDepth || pos >= s.size())
            return nullptr;
        auto v = std::make_unique<JsonValue>();
        const char c = s[pos];
        if (c == '{') {
            v->kind = JsonValue::Kind::Object;
            return object(v, depth) ? std::move(v) : nullptr;
        }
        if (c == '[') {
            v->kind = JsonValue::Kind::Array;
            return array(v, depth) ? std::move(v) : nullptr;
        }
        if (c == '"') {
            v->kind = JsonValue::Kind::String;
            return string(v->text) ? std::move(v) : nullptr;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            v->kind = JsonValue::Kind::Number;
            return number(v->text) ? std::move(v) : nullptr;
        }
        if (literal("true") || literal("false")) {
            v->kind = JsonValue::Kind::Bool;
            return v;
        }
        if (literal("null"))
            return v;
        return nullptr;
    }

    bool object(std::unique_ptr<JsonValue>& v, int depth)
    {
        ++pos; // '{'
        skipSpace();
        // The empty object is handled apart because the loop insists on a key. For the same reason
        // a comma before the closing brace, as in {"a":1,}, is refused.
        if (pos < s.size() && s[pos] == '}') {
            ++pos;
            return true;
        }
        for (;;) {
            skipSpace();
            std::string key;
            // The quote is tested first because string() skips one character without looking at
            // it.
            if (pos >= s.size() || s[pos] != '"' || !string(key))
                return false;
            skipSpace();
            if (pos >= s.size() || s[pos] != ':')
                return false;
            ++pos;
            skipSpace();
            auto member = value(depth + 1);
            if (!member)
                return false;
            v->members.emplace_back(std::move(key), std::move(member));
            skipSpace();
            if (pos < s.size() && s[pos] == ',') {
                ++pos;
                continue;
            }
            if (pos < s.size() && s[pos] == '}') {
                ++pos;
                return true;
            }
            return false;
        }
    }

    bool array(std::unique_ptr<JsonValue>& v, int depth)
    {
        ++pos; // '['
        skipSpace();
        if (pos < s.size() && s[pos] == ']') {
            ++pos;
            return true;
        }
        for (;;) {
            skipSpace();
            // In "[1,]" this call meets the bracket, which starts no value, and the array is
            // refused.
            auto item = value(depth + 1);
            if (!item)
                return false;
            v->items.push_back(std::move(item));
            skipSpace();
            if (pos < s.size() && s[pos] == ',') {
                ++pos;
                continue;
            }
            if (pos < s.size() && s[pos] == ']') {
                ++pos;
                return true;
            }
            return false;
        }
    }

    bool hex4(unsigned& out)
    {
        // `pos` never exceeds the size, so the subtraction cannot wrap around.
        if (s.size() - pos < 4)
            return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s[pos++];
            out <<= 4;
            if (c >= '0' && c <= '9')
                out |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                out |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                out |= unsigned(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // Expects a code point up to 0x10FFFF that is no surrogate, which string() ensures. For
    // example 0x20AC takes the three-byte branch and gives E2 82 AC.
    static void appendUtf8(std::string& out, unsigned cp)
    {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    // Appends to `out`, so the caller passes an empty string. Success comes only at the closing
    // quote; text that runs out first is an error.
    bool string(std::string& out)
    {
        ++pos; // '"'
        while (pos < s.size()) {
            // Read as unsigned: where char is signed, the bytes of non-ASCII characters would be
            // negative and fail the control-character test below. They are copied unchanged, with
            // no check that they form valid UTF-8.
            const unsigned char c = static_cast<unsigned char>(s[pos++]);
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;
            if (c != '\\') {
                out += char(c);
                continue;
            }
            if (pos >= s.size())
                return false;
            const char e = s[pos++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned cp = 0;
                if (!hex4(cp))
                    return false;
                // Characters above 0xFFFF come as two escapes, a high half and then a low one, and
                // a half on its own is refused. D83D with DE00 gives 0x10000 + (0x3D << 10) +
                // 0x200 = 0x1F600.
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    unsigned low = 0;
                    if (!literal("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return false;
                }
                appendUtf8(out, cp);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    bool digits()
    {
        const std::size_t start = pos;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9')
            ++pos;
        return pos > start;
    }

    bool number(std::string& out)
    {
        const std::size_t start = pos;
        // Needs no bounds check: value() calls this only after seeing a minus or a digit here.
        if (s[pos] == '-')
            ++pos;
        // A leading zero stands alone. In "012" the number ends after the 0, and the enclosing
        // object, array or document then refuses the "1".
        if (pos < s.size() && s[pos] == '0')
            ++pos;
        else if (!digits())
            return false;
        if (pos < s.size() && s[pos] == '.') {
            ++pos;
            if (!digits())
                return false;
        }
        if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
            ++pos;
            if (pos < s.size() && (s[pos] == '+' || s[pos] == '-'))
                ++pos;
            if (!digits())
                return false;
        }
        out.assign(s.substr(start, pos - start));
        return true;
    }

    std::string_view s;
    std::size_t pos = 0;
};

// A JSON number written as a plain decimal integer in the signed 32-bit range.
bool readInt32(const JsonValue* v, std::int32_t& out)
{
    if (!v || v->kind != JsonValue::Kind::Number)
        return false;
    const std::string& t = v->text;
    // So 1.0 and 1e2 are refused even though their values are whole.
    if (t.find_first_of(".eE") != std::string::npos)
        return false;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    // An out-of-range number such as 2147483648 sets `ec`; the comparison of `end` demands that
    // the whole text was used.
    return ec == std::errc() && end == t.data() + t.size();
}

} // namespace

// Follows one fixed path through the tree, and a missing member or one of the wrong kind gives no
// manifest at all. Members that are not looked up are ignored, though they must still be valid
// JSON.
std::optional<UpdateManifest> readUpdateManifest(const QByteArray& text)
{
    // The reader views the caller's bytes, but the nodes copy their strings, so the tree does not
    // depend on `text`.
    JsonReader reader(std::string_view(text.constData(), std::size_t(text.size())));
    const auto doc = reader.document();
    if (!doc || doc->kind != JsonValue::Kind::Object)
        return std::nullopt;
    const JsonValue* entry = doc->member("kelvedesigner");
    if (!entry || entry->kind != JsonValue::Kind::Object)
        return std::nullopt;
    const JsonValue* url = entry->member("url");
    const JsonValue* version = entry->member("version");
    if (!url || url->kind != JsonValue::Kind::String || !version || version->kind != JsonValue::Kind::Object)
        return std::nullopt;
    UpdateManifest m;
    // A missing member arrives as a null pointer, which readInt32 answers with false; past this
    // point all three exist and can be dereferenced.
    if (!readInt32(version->member("maj"), m.major) || !readInt32(version->member("min"), m.minor) ||
        !readInt32(version->member("release"), m.release))
        return std::nullopt;
    m.url = QString::fromUtf8(url->text.data(), qsizetype(url->text.size()));
    // Joined from the numbers' own text, not from the parsed integers: 3, 14 and 2 give "3.14.2".
    // The signature is later checked over this string, so its characters must stay as the manifest
    // has them; "-0", for instance, would not become "0".
    m.version = QString::fromStdString(version->member("maj")->text + '.' + version->member("min")->text + '.' +
                                       version->member("release")->text);
    return m;
}
