/*
 * Finds resources, the information property list and localized texts in a bundle folder, and
 * parses strings files into key-to-text maps. pathForResource and localizedStringForKey both walk
 * the folder order from searchFolders: preferred languages, then the development region read
 * through infoDictionary, then en and Base. Info.plist and each strings table are loaded on first
 * use and cached under the bundle's mutex_, so later lookups read no files. StringsFile::parse
 * tells binary property lists, text property lists and the classic format apart, after turning
 * UTF-16 with a byte-order mark into UTF-8. The main bundle is one shared object that is dropped
 * when the environment is reset.
 */
#include "platform/foundation/NSBundle.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/PropertyList.h"

namespace fs = std::filesystem;

namespace {

// Table name used when localizedStringForKey gets an empty table name; ".strings" is appended to
// it.
constexpr const char* kDefaultTable = "Localizable";

// The error_code overload makes a missing or unreadable path give false instead of throwing.
bool isFile(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Lets callers pass a type as "png" or ".png". Only one leading dot is removed, so ".." becomes
// ".".
std::string withoutLeadingDot(std::string_view type)
{
    return std::string(!type.empty() && type.front() == '.' ? type.substr(1) : type);
}

// --- strings files ---------------------------------------------------------------------------------

class StringsParser {
public:
    // Keeps only a view, so the text must outlive the parser; at_ moves forward through it during
    // parse.
    explicit StringsParser(std::string_view text) : text_(text) {}

    // Reads entries until the text ends. Each entry is a token followed either by ';', which maps
    // the key to itself, or by '=' token ';'. A later duplicate key overwrites an earlier one. Any
    // syntax error returns nullopt with *errorMessage set, and a text with only space and comments
    // gives an empty table.
    std::optional<std::map<std::string, std::string, std::less<>>> parse(std::string* errorMessage)
    {
        std::map<std::string, std::string, std::less<>> table;
        while (true) {
            if (!skipSpaceAndComments()) return fail(errorMessage);
            // End of text is accepted only here, between entries, so a file cut off inside an
            // entry fails at one of the checks below.
            if (at_ >= text_.size()) return table;
            std::string key;
            if (!readToken(key)) return fail(errorMessage);
            if (!skipSpaceAndComments()) return fail(errorMessage);
            // A bare "key"; stores the key as its own text.
            if (peek() == ';') {
                ++at_;
                table[key] = key;
                continue;
            }
            if (peek() != '=') return fail(errorMessage, "expected '=' after a key");
            ++at_;
            if (!skipSpaceAndComments()) return fail(errorMessage);
            std::string value;
            if (!readToken(value)) return fail(errorMessage);
            if (!skipSpaceAndComments()) return fail(errorMessage);
            if (peek() != ';') return fail(errorMessage, "expected ';' after a value");
            ++at_;
            // For "a" = "b"; the table maps a to b.
            table[std::move(key)] = std::move(value);
        }
    }

private:
    // Returns '\0' at the end of the text, which matches neither '=' nor ';', so a truncated entry
    // fails the checks in parse.
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

    std::nullopt_t fail(std::string* errorMessage, const char* message = nullptr)
    {
        if (message) error_ = message;
        if (errorMessage) {
            const size_t line = size_t(std::count(text_.begin(), text_.begin() + std::min(at_, text_.size()), '\n')) + 1;
            *errorMessage = NSString::format("line %zu: %@", line, error_);
        }
        return std::nullopt;
    }

    bool skipSpaceAndComments()
    {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++at_;
            } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '/') {
                while (at_ < text_.size() && text_[at_] != '\n') ++at_;
            } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '*') {
                const size_t end = text_.find("*/", at_ + 2);
                if (end == std::string_view::npos) {
                    error_ = "unterminated comment";
                    return false;
                }
                at_ = end + 2;
            } else {
                return true;
            }
        }
        return true;
    }

    // Letters, digits, _ $ + / : . - and every byte from 0x80 up, so UTF-8 text can stand
    // unquoted. A "//" at the start of a token has already been skipped as a comment, but one
    // inside a token stays part of it.
    static bool isUnquotedCharacter(char c)
    {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '+' || c == '/' || c == ':' ||
               c == '.' || c == '-' || (static_cast<unsigned char>(c) >= 0x80);
    }

    // A quote hands over to readQuoted; otherwise the longest run of unquoted characters is taken.
    // An empty run is an error, reported as end of file or as an unexpected character.
    bool readToken(std::string& out)
    {
        if (peek() == '"') return readQuoted(out);
        const size_t start = at_;
        while (at_ < text_.size() && isUnquotedCharacter(text_[at_])) ++at_;
        if (at_ == start) {
            error_ = at_ >= text_.size() ? "unexpected end of file" : "unexpected character";
            return false;
        }
        out.assign(text_.substr(start, at_ - start));
        return true;
    }

    // The value 0 to 15 of a hexadecimal digit in either case, or -1 for anything else.
    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Decodes from just after the opening quote through the closing quote. \U escapes are gathered
    // as UTF-16 units and converted together, so a high and a low surrogate written as two escapes
    // in a row become one character; any other character or escape flushes them first.
    bool readQuoted(std::string& out)
    {
        ++at_;   // the opening quote
        std::u16string pendingUnits;   // \U escapes, so that surrogate pairs join
        auto flushUnits = [&] {
            if (!pendingUnits.empty()) out += NSString::fromUTF16(pendingUnits);
            pendingUnits.clear();
        };
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') {
                flushUnits();
                return true;
            }
            if (c != '\\') {
                flushUnits();
                out += c;
                continue;
            }
            if (at_ >= text_.size()) break;
            const char e = text_[at_++];
            if (e == 'U' || e == 'u') {
                int code = 0;
                int digits = 0;
                while (digits < 4 && at_ < text_.size() && hexDigit(text_[at_]) >= 0) code = code * 16 + hexDigit(text_[at_++]), ++digits;
                if (digits == 0) {
                    error_ = "\\U without hexadecimal digits";
                    return false;
                }
                pendingUnits += char16_t(code);
                continue;
            }
            flushUnits();
            // An octal escape of one to three digits is appended as one byte: \101 is 1*64 + 0*8 +
            // 1 = 65, which is 'A'.
            if (e >= '0' && e <= '7') {
                int code = e - '0';
                for (int i = 0; i < 2 && at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '7'; ++i) code = code * 8 + (text_[at_++] - '0');
                out += char(code);
                continue;
            }
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'v': out += '\v'; break;
            default: out += e;   // \" \\ \' and any other character stand for themselves
            }
        }
        // Reached when the text ends before a closing quote, including right after a backslash.
        error_ = "unterminated quoted text";
        return false;
    }

    // A view of the whole text. at_ is the next unread offset in it.
    std::string_view text_;
    size_t at_ = 0;
    // The message of the last failing helper, used by fail when no message is passed.
    std::string error_ = "malformed strings file";
};

// Returns the text as UTF-8. A leading FF FE or FE FF byte-order mark selects little- or
// big-endian UTF-16, and the mark is dropped. A UTF-8 mark EF BB BF is also dropped, and any other
// bytes are returned as they are.
std::string decodedText(std::string_view bytes)
{
    auto units = [&](bool bigEndian) {
        std::u16string out;
        // Starts at 2 to skip the byte-order mark; a trailing odd byte is ignored.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            // Little-endian bytes 41 00 give hi 0x00 and lo 0x41, so the unit is 0x0041 ('A').
            const auto hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
            const auto lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
            out += char16_t((hi << 8) | lo);
        }
        return NSString::fromUTF16(out);
    };
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) return units(false);
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF) return units(true);
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return std::string(bytes);
}

// Binary lists are known by "bplist" at offset 0, and XML ones by "<?xml" or "<plist" after any
// leading whitespace.
bool looksLikePropertyList(std::string_view text)
{
    if (text.substr(0, 6) == "bplist") return true;
    const size_t start = text.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos && (text.substr(start, 5) == "<?xml" || text.substr(start, 6) == "<plist");
}

// A function-local static, created on first call, so it exists before any use from other static
// initialization.
std::mutex& mainBundleMutex()
{
    static std::mutex m;
    return m;
}

// The shared main bundle, empty until mainBundle first runs and again after a reset; guarded by
// mainBundleMutex.
std::shared_ptr<NSBundle>& mainBundleSlot()
{
    static std::shared_ptr<NSBundle> bundle;
    return bundle;
}

}  // namespace

namespace StringsFile {

// Binary property lists are recognized on the raw bytes before decodedText, because their bytes
// are not text. Other input is decoded and then read as an XML property list or in the classic
// format. For a property list, each entry's stringValue becomes the text, and a root that is not a
// dictionary fails with its own message.
std::optional<std::map<std::string, std::string, std::less<>>> parse(std::string_view bytes, std::string* errorMessage)
{
    if (bytes.substr(0, 6) == "bplist") {
        NSError error;
        const auto value = PropertyList::fromData(bytes, &error);
        if (!value || !value->isDictionary()) {
            if (errorMessage) *errorMessage = value ? "the property list is not a dictionary" : error.localizedDescription();
            return std::nullopt;
        }
        std::map<std::string, std::string, std::less<>> table;
        for (const auto& [key, item] : *value->asDictionary()) table[key] = item.stringValue();
        return table;
    }
    const std::string text = decodedText(bytes);
    // A UTF-16 XML list is recognized only here, after decoding, and is parsed from the UTF-8
    // text.
    if (looksLikePropertyList(text)) {
        NSError error;
        const auto value = PropertyList::fromData(std::string_view(text), &error);
        if (!value || !value->isDictionary()) {
            if (errorMessage) *errorMessage = value ? "the property list is not a dictionary" : error.localizedDescription();
            return std::nullopt;
        }
        std::map<std::string, std::string, std::less<>> table;
        for (const auto& [key, item] : *value->asDictionary()) table[key] = item.stringValue();
        return table;
    }
    return StringsParser(text).parse(errorMessage);
}

}  // namespace StringsFile

NSBundle::NSBundle(fs::path bundlePath) : path_(std::move(bundlePath)) {}

// Creates the bundle under the mutex on first call and registers a reset that empties the slot.
// The next call then builds a fresh bundle over the current bundleFolder, while callers that kept
// the old shared_ptr still hold a live object.
std::shared_ptr<NSBundle> NSBundle::mainBundle()
{
    std::lock_guard lock(mainBundleMutex());
    auto& bundle = mainBundleSlot();
    if (!bundle) {
        bundle = std::make_shared<NSBundle>(Environment::bundleFolder());
        Environment::registerReset("NSBundle.mainBundle", [] {
            // Takes the same mutex, so a reset cannot interleave with a concurrent creation in
            // mainBundle.
            std::lock_guard resetLock(mainBundleMutex());
            mainBundleSlot().reset();
        });
    }
    return bundle;
}

// Builds the ordered, duplicate-free list of .lproj folders. Preferred languages pt-BR and
// zh-Hant-TW with no development region give pt-BR, pt, zh-Hant-TW, en, Base. The list is rebuilt
// on each call, so a change in preferred languages takes effect at once.
std::vector<fs::path> NSBundle::searchFolders() const
{
    std::vector<fs::path> folders;
    auto add = [&](const std::string& language) {
        if (language.empty()) return;
        const fs::path folder = path_ / (language + ".lproj");
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    };
    for (const std::string& language : NSLocale::preferredLanguages()) {
        add(language);
        // "pt-BR" falls back to "pt"; Chinese keeps its script.
        const size_t dash = language.find('-');
        if (dash != std::string::npos && language.rfind("zh-", 0) != 0) add(language.substr(0, dash));
    }
    // Reads Info.plist through infoDictionary, which locks mutex_, so this method must not be
    // called while mutex_ is held.
    const auto region = objectForInfoDictionaryKey("CFBundleDevelopmentRegion");
    add(region && region->isString() && !region->asString()->empty() ? *region->asString() : "en");
    add("en");
    add("Base");
    return folders;
}

std::string NSBundle::pathForResource(std::string_view name, std::string_view type) const
{
    return pathForResource(name, type, {});
}

// Checks the top of the bundle before any language folder, so an unlocalized file wins over
// localized copies. An empty name gives empty. Name "icon", type ".png" and subdirectory "img" try
// <bundle>/img/icon.png, then <bundle>/<language>.lproj/img/icon.png in search order.
std::string NSBundle::pathForResource(std::string_view name, std::string_view type, std::string_view subdirectory) const
{
    if (name.empty()) return {};
    const std::string extension = withoutLeadingDot(type);
    const std::string file = extension.empty() ? std::string(name) : std::string(name) + "." + extension;
    const fs::path relative = subdirectory.empty() ? fs::path(file) : fs::path(subdirectory) / file;
    if (isFile(path_ / relative)) return (path_ / relative).string();
    for (const fs::path& folder : searchFolders()) {
        if (isFile(folder / relative)) return (folder / relative).string();
    }
    return {};
}

std::string NSBundle::URLForResource(std::string_view name, std::string_view type) const
{
    const std::string path = pathForResource(name, type);
    // The path text is prefixed as it stands, without escaping.
    return path.empty() ? std::string() : "file://" + path;
}

// Loads Info.plist once under mutex_ and returns a copy of the cache. info_ is set to an empty
// dictionary before reading, so a missing or unreadable file is not retried and gives an empty
// dictionary; a read or type failure is logged once.
Value::Dictionary NSBundle::infoDictionary() const
{
    std::lock_guard lock(mutex_);
    if (!info_) {
        info_ = Value::Dictionary{};
        const fs::path file = path_ / "Info.plist";
        if (isFile(file)) {
            NSError error;
            const auto value = PropertyList::fromFile(file, &error);
            if (value && value->isDictionary()) info_ = *value->asDictionary();
            else NSLog("NSBundle: cannot read %@: %@", file.string(), value ? std::string("not a dictionary") : error.localizedDescription());
        }
    }
    return *info_;
}

// Copies the whole dictionary for each lookup and returns a copy of the entry.
std::optional<Value> NSBundle::objectForInfoDictionaryKey(std::string_view key) const
{
    const Value::Dictionary info = infoDictionary();
    const auto it = info.find(std::string(key));
    if (it == info.end()) return std::nullopt;
    return it->second;
}

std::string NSBundle::bundleIdentifier() const
{
    const auto identifier = objectForInfoDictionaryKey("CFBundleIdentifier");
    return identifier && identifier->isString() ? *identifier->asString() : std::string();
}

// Returns the cached table for file and loads it on first request. The map entry is created before
// reading, so a missing, unreadable or malformed file caches an empty table and is not read or
// logged again. The returned reference stays valid because std::map never moves its elements on
// insert.
const NSBundle::StringsTable& NSBundle::table(const fs::path& file) const
{
    // Called with mutex_ held.
    if (const auto it = tables_.find(file); it != tables_.end()) return it->second;
    StringsTable& table = tables_[file];
    if (!isFile(file)) return table;
    NSError readError;
    const auto bytes = readFile(file, &readError);
    if (!bytes) {
        NSLog("NSBundle: cannot read %@: %@", file.string(), readError.localizedDescription());
        return table;
    }
    std::string message;
    // Reinterprets the file's bytes as chars for the parser.
    auto parsed = StringsFile::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), &message);
    if (parsed) table = std::move(*parsed);
    else NSLog("NSBundle: the strings file %@ is malformed (%@); its texts are not used", file.string(), message);
    return table;
}

std::string NSBundle::localizedStringForKey(std::string_view key, std::string_view value, std::string_view tableName) const
{
    // Key "OK" with an empty table name looks in "<language>.lproj/Localizable.strings" for each
    // search folder, then in "Localizable.strings" at the top.
    const std::string file = (tableName.empty() ? std::string(kDefaultTable) : std::string(tableName)) + ".strings";
    // Candidates are built before locking because searchFolders reaches infoDictionary, which
    // locks the same non-recursive mutex_.
    std::vector<fs::path> candidates;
    for (const fs::path& folder : searchFolders()) candidates.push_back(folder / file);
    candidates.push_back(path_ / file);

    std::lock_guard lock(mutex_);
    for (const fs::path& candidate : candidates) {
        const StringsTable& strings = table(candidate);
        // The first table holding the key wins, even when its text is empty.
        if (const auto it = strings.find(key); it != strings.end()) return it->second;
    }
    // Key "Save" with value "Store" gives "Store"; with an empty value it gives "Save".
    return std::string(value.empty() ? key : value);
}

// Keeps directory entries named "*.lproj", by stem, so fr.lproj gives "fr". A folder that cannot
// be opened gives an empty list, and an error during iteration stops the scan with what was
// gathered so far.
std::vector<std::string> NSBundle::localizations() const
{
    std::vector<std::string> languages;
    std::error_code ec;
    for (fs::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".lproj" && it->is_directory(ec)) languages.push_back(it->path().stem().string());
    }
    std::sort(languages.begin(), languages.end());
    return languages;
}

// Looks in the main bundle's Localizable table with an empty default, so a missing key comes back
// as the key itself.
std::string NSLocalizedString(std::string_view key, std::string_view comment)
{
    return NSBundle::mainBundle()->localizedStringForKey(key, {}, {});
}
