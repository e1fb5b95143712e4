/*
 * Keeps documents' overlay edits in a folder inside the document store: a JSON sidecar per
 * document, a copy of the PDF the items lie on, and the image files the items use. Saving turns
 * overlay items into stored records and then JSON; loading goes the other way. A sidecar holds the
 * size and modification time of the file it describes, and loading compares them with the library
 * file to decide whether its items still apply, or a fresh copy is started. The public coroutines
 * move to the store's executor before they touch the disk.
 */
#include "quillo/pdf/overlay/EditStore.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Uuid.h"
#include "platform/pdf/Document.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <system_error>

namespace quillo::pdf {

namespace files = foundation::files;
using foundation::DecodingError;
using foundation::DecodingErrorKind;
using foundation::Json;
using foundation::optional;
using foundation::required;
using foundation::setMember;
using storage::StoredDocument;
using Path = std::filesystem::path;

namespace {

constexpr std::string_view kEditsFolder = ".edits";
constexpr std::string_view kOriginalsFolder = "originals";
constexpr std::string_view kAssetsFolder = "assets";
constexpr std::string_view kSidecarExtension = ".edit.json";  // two dots: never an older name
constexpr std::string_view kLegacySidecarExtension = ".json";
// The longest name made from a whole stem is that of an original: 180 + 13 for "-", eight
// characters and ".pdf", 193 in all.
constexpr std::size_t kLongestStem = 180;  // bytes; with the suffixes a name stays below 255
// A cut stem takes at most 150 + 2 for "%H" + 16 hash digits = 168 bytes, so it too stays within
// kLongestStem.
constexpr std::size_t kCutStem = 150;
// Outside input is read within bounds.
constexpr std::uint64_t kMaxSidecarBytes = 64ull << 20;
constexpr std::uint64_t kMaxAssetBytes = 128ull << 20;

// JSON has no form for NaN or infinity, so such a number stops the save. The throw comes while the
// record is being built, before the sidecar is written, and the earlier sidecar stays as it was.
double finite(double value, std::string_view member)
{
    if (!std::isfinite(value))
        throw EditStoreFailure(EditStoreError::numberNotFinite, std::string(member));
    return value;
}

// Raises the same error type the decoder uses. Under readSidecar it makes the whole sidecar count
// as unreadable, not just the member at fault.
[[noreturn]] void invalid(std::string_view member, std::string_view detail)
{
    throw DecodingError(DecodingErrorKind::invalidValue, std::string(member), std::string(detail));
}

// "<UUID>.png" with the id in either case; the only asset names a sidecar may hold.
bool isAssetName(std::string_view name)
{
    constexpr std::string_view png = ".png";
    // 36 is the length of a UUID with its hyphens, so a name has exactly 40 characters. The fixed
    // shape matters because the name is joined to the assets folder as a path.
    return name.size() == 36 + png.size() && name.ends_with(png) && foundation::Uuid::parse(name.substr(0, 36));
}

// Reads a page key of a sidecar. A leading "+" is taken off first because from_chars does not
// accept one, so "+3" and "3" name the same page. The whole text must be used up: "3x", an empty
// key and a number too large for 64 bits give nothing.
std::optional<std::int64_t> pageIndex(std::string_view name)
{
    if (!name.empty() && name.front() == '+')
        name.remove_prefix(1);
    if (name.empty() || (name.front() == '-' && name.size() == 1))
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value);
    if (error != std::errc() || end != name.data() + name.size())
        return std::nullopt;
    return value;
}

std::string decimal(std::int64_t value)
{
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

// Padded to a fixed 16 digits: 0x1F gives "000000000000001F". to_chars writes lower-case digits,
// hence the pass through toupper. The result ends up in file names, so its form must not change.
std::string hex64(std::uint64_t value)
{
    char buffer[17];
    const auto [end, error] = std::to_chars(buffer, buffer + 16, value, 16);
    std::string out(buffer, end);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return std::string(16 - out.size(), '0') + out;
}

// FNV-1a: a stable hash, the same in every run and on every machine.
std::uint64_t stableHash(std::string_view text)
{
    // The constants and the order, first XOR and then multiply, decide the names of cut stems.
    // With any other choice, sidecars already stored for long paths would not be found again.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

// The cut may not split a UTF-8 sequence.
std::size_t characterBoundary(std::string_view text, std::size_t at)
{
    // Steps back while the byte at the cut is a continuation byte. With a two-byte character at
    // 149 and 150, a cut at 150 moves to 149 and leaves the character out whole.
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

// Best effort: a removal that fails is dropped.
void removeQuietly(const Path& path) noexcept
{
    // The catch is needed, not just polite: an exception leaving a noexcept function ends the
    // program.
    try {
        files::removeIfPresent(path);
    } catch (const std::exception&) {
    }
}

int pageCountOf(const Path& file)
{
    // A file for which no document comes back counts as having 0 pages, a value matchesFile relies
    // on.
    const auto document = pdfdoc::Document::open(file);
    return document ? document->pageCount() : 0;
}

}  // namespace

// --- errors ---

std::string_view description(EditStoreError error)
{
    switch (error) {
    case EditStoreError::numberNotFinite: return "The data couldn’t be written because it isn’t in the correct format.";
    }
    return "The data couldn’t be written.";
}

// The base class is initialised first, so the message is built while `member` still holds its
// text; it is moved into m_member only afterwards.
EditStoreFailure::EditStoreFailure(EditStoreError code, std::string member)
    : std::runtime_error(std::string(description(code)) + " (" + member + ")"), m_code(code), m_member(std::move(member))
{
}

// --- JSON records ---

Json EditStore::StoredText::toJson() const
{
    Json json = Json::object();
    setMember(json, "string", string);
    setMember(json, "relativeSize", finite(relativeSize, "relativeSize"));
    setMember(json, "colorHex", colorHex);
    setMember(json, "opacity", finite(opacity, "opacity"));
    setMember(json, "isBold", isBold);
    return json;
}

EditStore::StoredText EditStore::StoredText::fromJson(const Json& json)
{
    // The values fill the members by position. relativeSize and opacity are both doubles, so a
    // swap here or in the struct would compile and quietly exchange them.
    return {required<std::string>(json, "string"), required<double>(json, "relativeSize"),
            required<std::uint32_t>(json, "colorHex"), required<double>(json, "opacity"), required<bool>(json, "isBold")};
}

Json EditStore::StoredShape::toJson() const
{
    Json json = Json::object();
    setMember(json, "form", form);
    setMember(json, "colorHex", colorHex);
    setMember(json, "opacity", finite(opacity, "opacity"));
    setMember(json, "relativeLineWidth", finite(relativeLineWidth, "relativeLineWidth"));
    setMember(json, "isFilled", isFilled);
    return json;
}

EditStore::StoredShape EditStore::StoredShape::fromJson(const Json& json)
{
    // Filled by position as well: opacity comes before relativeLineWidth, and both are doubles.
    return {required<std::string>(json, "form"), required<std::uint32_t>(json, "colorHex"),
            required<double>(json, "opacity"), required<double>(json, "relativeLineWidth"),
            required<bool>(json, "isFilled")};
}

Json EditStore::StoredField::toJson() const
{
    Json json = Json::object();
    setMember(json, "shape", shape);
    setMember(json, "name", name);
    setMember(json, "label", label);
    setMember(json, "required", required);
    setMember(json, "defaultValue", defaultValue);
    setMember(json, "options", options);
    setMember(json, "exportValue", exportValue);
    setMember(json, "fontSize", finite(fontSize, "fontSize"));
    setMember(json, "isRTL", isRTL);
    setMember(json, "drawsBox", drawsBox);
    setMember(json, "maxLength", maxLength);
    return json;
}

EditStore::StoredField EditStore::StoredField::fromJson(const Json& json)
{
    StoredField field;
    // Inside this struct `required` names the field's own flag, which hides the function brought
    // in by the using declaration; hence the full name on these lines.
    field.shape = foundation::required<std::string>(json, "shape");
    field.name = foundation::required<std::string>(json, "name");
    field.label = foundation::required<std::string>(json, "label");
    field.required = foundation::required<bool>(json, "required");
    field.defaultValue = foundation::required<std::string>(json, "defaultValue");
    field.options = foundation::required<std::vector<std::string>>(json, "options");
    field.exportValue = foundation::required<std::string>(json, "exportValue");
    field.fontSize = foundation::required<double>(json, "fontSize");
    field.isRTL = foundation::required<bool>(json, "isRTL");
    field.drawsBox = foundation::required<bool>(json, "drawsBox");
    field.maxLength = optional<std::int64_t>(json, "maxLength");
    return field;
}

Json EditStore::StoredItem::toJson() const
{
    Json json = Json::object();
    setMember(json, "id", id);
    setMember(json, "kind", kind);
    setMember(json, "centerX", finite(centerX, "centerX"));
    setMember(json, "centerY", finite(centerY, "centerY"));
    setMember(json, "width", finite(width, "width"));
    setMember(json, "height", finite(height, "height"));
    setMember(json, "rotation", finite(rotation, "rotation"));
    setMember(json, "text", text);
    setMember(json, "shape", shape);
    // Intensity and spacing are unwrapped before the check, since finite takes a plain double;
    // without a value the member is not written.
    if (intensity)
        setMember(json, "intensity", finite(*intensity, "intensity"));
    if (spacing)
        setMember(json, "spacing", finite(*spacing, "spacing"));
    setMember(json, "asset", asset);
    setMember(json, "field", field);
    // Both flags are written only when true. fromJson reads a missing one as false, so nothing is
    // lost on the way back.
    if (locked)
        setMember(json, "locked", true);
    if (isAnnotation)
        setMember(json, "isAnnotation", true);
    setMember(json, "annotationRole", annotationRole);
    return json;
}

EditStore::StoredItem EditStore::StoredItem::fromJson(const Json& json)
{
    StoredItem item;
    item.id = required<std::string>(json, "id");
    // Checked here although overlayItem parses the id again: here a bad id rejects the whole
    // sidecar, there it drops a single item.
    if (!foundation::Uuid::parse(item.id))
        invalid("id", "not a UUID");
    item.kind = required<std::string>(json, "kind");
    item.centerX = required<double>(json, "centerX");
    item.centerY = required<double>(json, "centerY");
    item.width = required<double>(json, "width");
    item.height = required<double>(json, "height");
    item.rotation = required<double>(json, "rotation");
    item.text = optional<StoredText>(json, "text");
    item.shape = optional<StoredShape>(json, "shape");
    item.intensity = optional<double>(json, "intensity");
    item.spacing = optional<double>(json, "spacing");
    item.asset = optional<std::string>(json, "asset");
    if (item.asset && !isAssetName(*item.asset))
        invalid("asset", "not a UUID file name");
    item.field = optional<StoredField>(json, "field");
    item.locked = optional<bool>(json, "locked").value_or(false);
    item.isAnnotation = optional<bool>(json, "isAnnotation").value_or(false);
    item.annotationRole = optional<std::string>(json, "annotationRole");
    return item;
}

Json EditStore::StoredEdit::toJson() const
{
    Json json = Json::object();
    setMember(json, "originalName", originalName);
    Json pageObject = Json::object();
    for (const auto& [name, items] : pages)
        pageObject[name] = foundation::encodeValue(items);
    json["pages"] = std::move(pageObject);
    // The stamp is written as a pair or not at all, as matchesFile uses it only when both halves
    // are there.
    if (fileSize && fileModified) {
        setMember(json, "fileSize", fileSize);
        setMember(json, "fileModified", fileModified);
    }
    if (previous) {
        Json before = Json::object();
        Json beforePages = Json::object();
        for (const auto& [name, items] : previous->pages)
            beforePages[name] = foundation::encodeValue(items);
        before["pages"] = std::move(beforePages);
        setMember(before, "fileSize", previous->stamp.size);
        setMember(before, "fileModified", previous->stamp.modified);
        json["previous"] = std::move(before);
    }
    return json;
}

EditStore::StoredEdit EditStore::StoredEdit::fromJson(const Json& json)
{
    StoredEdit edit;
    edit.originalName = required<std::string>(json, "originalName");
    // The name is joined to the originals folder, and the file it leads to may later be removed. A
    // name with a slash, or "..", would lead out of that folder.
    if (!isPlainFileName(edit.originalName))
        invalid("originalName", "not a plain file name");
    const Json pages = required<Json>(json, "pages");
    foundation::requireObject(pages, "pages");
    // Page names are kept as they stand, even those that are no number. overlayPages passes over
    // such names later, while a record written back unchanged still has them.
    for (const auto& [name, items] : pages.items())
        edit.pages[name] = foundation::decodeValue<std::vector<StoredItem>>(items, "pages");
    edit.fileSize = optional<std::int64_t>(json, "fileSize");
    edit.fileModified = optional<foundation::Date>(json, "fileModified");
    if (const auto before = optional<Json>(json, "previous")) {
        foundation::requireObject(*before, "previous");
        StampedPages previous;
        const Json beforePages = required<Json>(*before, "pages");
        foundation::requireObject(beforePages, "pages");
        for (const auto& [name, items] : beforePages.items())
            previous.pages[name] = foundation::decodeValue<std::vector<StoredItem>>(items, "pages");
        // Both halves are required here, unlike the stamp of the record itself: the older pages
        // can be chosen only by comparing this stamp with the file.
        previous.stamp = {required<std::int64_t>(*before, "fileSize"), required<foundation::Date>(*before, "fileModified")};
        edit.previous = std::move(previous);
    }
    return edit;
}

// --- the store ---

EditStore::EditStore(storage::FileStore store) : m_store(std::move(store)), m_executor("EditStore") { }

EditStore::~EditStore() = default;

Path EditStore::editsFolder() const { return m_store.documentsURL() / kEditsFolder; }

Path EditStore::originalURL(std::string_view name) const
{
    return editsFolder() / kOriginalsFolder / Path(std::string(name));
}

Path EditStore::sidecarURL(std::string_view relativePath) const
{
    return editsFolder() / (stem(relativePath) + std::string(kSidecarExtension));
}

Path EditStore::legacySidecarURL(std::string_view relativePath) const
{
    return editsFolder() / (legacyStem(relativePath) + std::string(kLegacySidecarExtension));
}

// Turns a relative path into a single file name without slashes or dots: "a/b.pdf" becomes
// "a%2Fb%2Epdf". Escaping "%" as well keeps different paths apart: a path that really contains
// "a%2Fb" becomes "a%252Fb", not the name of "a/b". The stem names both the sidecar and the
// originals, so a change here loses track of sidecars already stored.
std::string EditStore::stem(std::string_view relativePath)
{
    std::string out;
    out.reserve(relativePath.size());
    for (const char c : relativePath) {
        switch (c) {
        case '%': out += "%25"; break;
        case '/': out += "%2F"; break;
        case '.': out += "%2E"; break;
        case '\0': out += "%00"; break;
        default: out += c;
        }
    }
    if (out.size() <= kLongestStem)
        return out;
    // "%H" never comes out of the escaping above, so a cut stem cannot equal a
    // whole one; two cut stems differ by their hash.
    out.resize(characterBoundary(out, kCutStem));
    // The cut may fall inside a three-byte escape and leave "%" or "%2" at the end. Either remnant
    // is taken off; a whole escape such as "%2F" stays, since its "%" is third from the end.
    while (!out.empty() && out.back() == '%')
        out.pop_back();
    if (out.size() >= 2 && out[out.size() - 2] == '%')
        out.resize(out.size() - 2);
    return out + "%H" + hex64(stableHash(relativePath));
}

// Different paths can share this stem: "a/b.pdf" and "a_b.pdf" both give "a_b_pdf". That is why a
// sidecar found under it is used only after matchesFile agrees.
std::string EditStore::legacyStem(std::string_view relativePath)
{
    std::string out(relativePath);
    for (char& c : out)
        if (c == '/' || c == '.')
            c = '_';
    return out;
}

// "." and ".." name folders, a slash would start another path component, and a zero byte ends a
// path for the system. The length limit of 255 bytes is the usual one for a single name.
bool EditStore::isPlainFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.size() <= 255
           && name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// Discarding and moving ask this first and do nothing when one of the folders is a symbolic link,
// since removals and writes would then land wherever the link leads. A folder that does not exist
// passes.
bool EditStore::foldersAreSafe() const
{
    for (const Path& folder : {editsFolder(), editsFolder() / kOriginalsFolder, editsFolder() / kAssetsFolder}) {
        const auto item = files::info(folder);
        if (item && item->kind == files::ItemKind::symbolicLink)
            return false;
    }
    return true;
}

void EditStore::ensureFolders() const
{
    // The parent stands first in the list, so it exists when its two subfolders are made. Links
    // are refused with an error here, where foldersAreSafe merely answers false, so that a save
    // does not seem to have worked.
    for (const Path& folder : {editsFolder(), editsFolder() / kOriginalsFolder, editsFolder() / kAssetsFolder}) {
        const auto item = files::info(folder);
        if (item && item->kind == files::ItemKind::symbolicLink)
            throw files::FileError(files::FileOperation::createFolder,
                                   std::make_error_code(std::errc::too_many_symbolic_link_levels), folder);
        if (!files::exists(folder))
            files::createFolder(folder, files::FileProtection::complete);
    }
}

// Gives nothing for a missing file, a folder, or a path that fails to resolve. saveNow then stores
// no stamp, and the record is later matched by page counts instead.
std::optional<EditStore::FileStamp> EditStore::fileStamp(const StoredDocument& document) const
{
    try {
        const auto item = files::info(m_store.resolve(document.relativePath));
        if (!item || item->kind != files::ItemKind::file)
            return std::nullopt;
        return FileStamp{static_cast<std::int64_t>(item->size), item->modified};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

namespace {

bool sameStamp(const EditStore::FileStamp& a, const EditStore::FileStamp& b)
{
    // The earlier time is taken from the later, so the order of the arguments does not matter.
    // Sizes must be equal, while times may differ by less than a second: 0.9 seconds apart still
    // match, exactly one second does not.
    const auto apart = a.modified > b.modified ? a.modified - b.modified : b.modified - a.modified;
    return a.size == b.size && apart < std::chrono::seconds(1);
}

}  // namespace

bool EditStore::matchesFile(const StoredEdit& edit, const StoredDocument& document) const
{
    // With a full stamp only the stamp decides, and a document whose file is missing does not
    // match. A record without one is compared by page count, which tells files apart less sharply:
    // any two files of three pages match.
    if (edit.fileSize && edit.fileModified) {
        const auto stamp = fileStamp(document);
        return stamp && sameStamp(*stamp, FileStamp{*edit.fileSize, *edit.fileModified});
    }
    try {
        return pageCountOf(originalURL(edit.originalName)) == pageCountOf(m_store.resolve(document.relativePath));
    } catch (const std::exception&) {
        // A failure while comparing lets the document count as having 0 pages, so the record
        // matches only if its original has none either.
        return pageCountOf(originalURL(edit.originalName)) == 0;
    }
}

// More than a conversion: storedItem writes the files of image items on the way, so the folders
// must exist before this is called. Pages without items keep an empty entry.
std::map<std::string, std::vector<EditStore::StoredItem>> EditStore::storedPages(const OverlayPages& pages) const
{
    std::map<std::string, std::vector<StoredItem>> out;
    for (const auto& [index, items] : pages) {
        auto& stored = out[decimal(index)];
        for (const OverlayItem& item : items)
            stored.push_back(storedItem(item));
    }
    return out;
}

OverlayPages EditStore::overlayPages(const std::map<std::string, std::vector<StoredItem>>& pages) const
{
    OverlayPages out;
    for (const auto& [name, items] : pages) {
        const auto index = pageIndex(name);
        // A key that is no page number costs only that page. Keys that read as the same number,
        // such as "+3" and "3", have their items joined on one page.
        if (!index)
            continue;
        auto& page = out[*index];
        for (const StoredItem& stored : items)
            if (auto item = overlayItem(stored))
                page.push_back(std::move(*item));
    }
    return out;
}

EditStore::StoredItem EditStore::storedItem(const OverlayItem& item) const
{
    StoredItem out;
    out.id = item.id.text();
    out.centerX = item.center.x;
    out.centerY = item.center.y;
    out.width = item.size.width;
    out.height = item.size.height;
    out.rotation = item.rotation;
    out.locked = item.locked;
    out.isAnnotation = item.isAnnotation;
    if (item.annotationRole)
        out.annotationRole = std::string(OverlayItem::rawValue(*item.annotationRole));
    const auto text = [](const OverlayItem::TextStyle& s) {
        return StoredText{s.string, s.relativeSize, s.colorHex, s.opacity, s.isBold};
    };
    std::visit(
        [&](const auto& kind) {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, OverlayItem::Text>) {
                out.kind = "text";
                out.text = text(kind.style);
            } else if constexpr (std::is_same_v<K, OverlayItem::TiledText>) {
                out.kind = "tiled";
                out.text = text(kind.style);
                out.spacing = kind.spacing;
            } else if constexpr (std::is_same_v<K, OverlayItem::Shape>) {
                const auto& s = kind.style;
                out.kind = "shape";
                out.shape = StoredShape{std::string(OverlayItem::ShapeStyle::rawValue(s.form)), s.colorHex, s.opacity,
                                        s.relativeLineWidth, s.isFilled};
            } else if constexpr (std::is_same_v<K, OverlayItem::Blur>) {
                out.kind = "blur";
                out.intensity = kind.intensity;
            } else if constexpr (std::is_same_v<K, OverlayItem::Image>) {
                out.kind = "image";
                out.asset = kind.payload.id.text() + ".png";
                // Written once per payload id, the bytes as they are.
                const Path file = editsFolder() / kAssetsFolder / *out.asset;
                // An asset already on disk is left alone, so a payload's bytes must not change
                // under the same id: the new ones would not be stored. The file is written before
                // the sidecar that names it.
                if (!files::exists(file))
                    files::writeFileAtomically(
                        file, std::string_view(reinterpret_cast<const char*>(kind.payload.data().data()),
                                               kind.payload.data().size()));
            } else {
                // Takes whatever alternative is left, at present the field. A new kind of item
                // needs a branch of its own above this one.
                const FormFieldStyle& s = kind.style;
                out.kind = "field";
                out.field = StoredField{std::string(rawValue(s.shape)), s.name, s.label, s.required,
                                        s.defaultValue, s.options, s.exportValue, s.fontSize, s.isRTL, s.drawsBox,
                                        s.maxLength};
            }
        },
        item.kind);
    return out;
}

// Rebuilds an item, or gives nothing when it cannot be drawn: an unknown kind, a record lacking
// the part its kind needs, or an image whose file is missing or unreadable. The caller leaves such
// an item out and keeps the others. Smaller gaps are filled instead: a missing spacing becomes
// 0.34, a missing intensity 0.08, and an unknown shape a rectangle.
std::optional<OverlayItem> EditStore::overlayItem(const StoredItem& stored) const
{
    const auto id = foundation::Uuid::parse(stored.id);
    if (!id)
        return std::nullopt;
    const auto text = [](const StoredText& s) {
        return OverlayItem::TextStyle{s.string, s.relativeSize, s.colorHex, s.opacity, s.isBold};
    };
    std::optional<OverlayItem::Kind> kind;
    if (stored.kind == "text") {
        if (stored.text)
            kind = OverlayItem::Text{text(*stored.text)};
    } else if (stored.kind == "tiled") {
        if (stored.text)
            kind = OverlayItem::TiledText{text(*stored.text), stored.spacing.value_or(0.34)};
    } else if (stored.kind == "shape") {
        if (const auto& s = stored.shape)
            kind = OverlayItem::Shape{{OverlayItem::ShapeStyle::formFromRawValue(s->form)
                                           .value_or(OverlayItem::ShapeStyle::Form::rectangle),
                                       s->colorHex, s->opacity, s->relativeLineWidth, s->isFilled}};
    } else if (stored.kind == "blur") {
        kind = OverlayItem::Blur{stored.intensity.value_or(0.08)};
    } else if (stored.kind == "image") {
        // The name is checked again because it becomes part of a path here, and a StoredItem need
        // not have come through fromJson.
        if (!stored.asset || !isAssetName(*stored.asset))
            return std::nullopt;
        const Path file = editsFolder() / kAssetsFolder / *stored.asset;
        if (!files::isRegularFile(file))
            return std::nullopt;
        try {
            const std::string bytes = files::readFile(file, kMaxAssetBytes);
            kind = OverlayItem::Image{OverlayItem::ImagePayload(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), false)};
        } catch (const std::exception&) {
            return std::nullopt;
        }
    } else if (stored.kind == "field") {
        if (const auto& f = stored.field) {
            // An unknown shape name falls back to a text field, so the item stays on its page with
            // its name, value and options.
            FormFieldStyle style(formFieldShape(f->shape).value_or(FormFieldStyle::Shape::text), 1,
                                 f->isRTL);
            style.name = f->name;
            style.label = f->label;
            style.required = f->required;
            style.defaultValue = f->defaultValue;
            style.options = f->options;
            style.exportValue = f->exportValue;
            style.fontSize = f->fontSize;
            style.drawsBox = f->drawsBox;
            style.maxLength = f->maxLength;
            kind = OverlayItem::Field{std::move(style)};
        }
    }
    if (!kind)
        return std::nullopt;
    std::optional<OverlayItem::AnnotationRole> role;
    if (stored.annotationRole)
        role = OverlayItem::roleFromRawValue(*stored.annotationRole);
    return OverlayItem{*id,      std::move(*kind), {stored.centerX, stored.centerY}, {stored.width, stored.height},
                       stored.rotation, stored.locked, stored.isAnnotation, role};
}

std::optional<std::map<std::string, std::vector<EditStore::StoredItem>>>
EditStore::pagesOfFile(const StoredEdit& edit, const StoredDocument& document) const
{
    // The record's own stamp is tried first, then that of the earlier state. After saveReplacing
    // for a 1200-byte replacement of a 1000-byte file, a library file that still has 1000 bytes
    // gets the earlier pages, and one that has been replaced gets the new ones. Nothing comes back
    // when neither fits.
    if (matchesFile(edit, document))
        return edit.pages;
    if (edit.previous) {
        if (const auto stamp = fileStamp(document); stamp && sameStamp(*stamp, edit.previous->stamp))
            return edit.previous->pages;
    }
    return std::nullopt;
}

// A missing file, something other than a regular file, malformed JSON and a rejected member all
// give the same empty answer; callers that must tell them apart check for existence themselves.
std::optional<EditStore::StoredEdit> EditStore::readSidecar(const Path& file) const
{
    try {
        if (!files::isRegularFile(file))
            return std::nullopt;
        return StoredEdit::fromJson(foundation::parseJson(files::readFile(file, kMaxSidecarBytes)));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void EditStore::writeSidecar(const StoredEdit& edit, const Path& file) const
{
    // The whole text is made before the file is touched, so a number refused by finite leaves the
    // sidecar on disk as it was.
    std::string bytes = foundation::encodeJson(edit.toJson());
    // Slashes in strings are written escaped, as the sidecars have always been;
    // compact JSON holds "/" nowhere but inside strings.
    std::string escaped;
    // "a/b" is written as "a\/b", which JSON readers take for the same string.
    escaped.reserve(bytes.size());
    for (const char c : bytes) {
        if (c == '/')
            escaped += '\\';
        escaped += c;
    }
    files::writeFileAtomically(file, escaped);
}

// The order matters: the folders first, as storedPages writes images into them, and the sidecar
// last, once everything it names is there. The stamp is that of the library file at this moment,
// so the file must already have its final content. An earlier state kept by saveReplacing is not
// carried over.
void EditStore::saveNow(const DocumentEdit& edit, const StoredDocument& document) const
{
    ensureFolders();
    const auto stamp = fileStamp(document);
    StoredEdit stored;
    stored.originalName = edit.originalName;
    stored.pages = storedPages(edit.pages);
    if (stamp) {
        stored.fileSize = stamp->size;
        stored.fileModified = stamp->modified;
    }
    writeSidecar(stored, sidecarURL(document.relativePath));
}

DocumentEdit EditStore::startAfresh(const StoredDocument& document) const
{
    // Part of a random UUID keeps the new copy's name apart from earlier originals of the same
    // path: "a/b.pdf" gives a name such as "a%2Fb%2Epdf-1A2B3C4D.pdf".
    const std::string suffix = foundation::Uuid::random().text().substr(0, 8);
    DocumentEdit edit{stem(document.relativePath) + "-" + suffix + ".pdf", {}};
    const Path copy = originalURL(edit.originalName);
    const Path source = m_store.resolve(document.relativePath);
    // Only a file is copied: a relative path naming a folder would otherwise
    // copy that whole folder into ".edits".
    if (files::exists(source) && !files::isRegularFile(source))
        throw files::FileError(files::FileOperation::copy, std::make_error_code(std::errc::is_a_directory), source, copy);
    removeQuietly(copy);
    // Copied before saveNow writes the sidecar: if the copy fails, no sidecar is left naming an
    // original that does not exist.
    files::copy(source, copy);
    saveNow(edit, document);
    return edit;
}

// Parameters are taken by value because the coroutine may suspend before using them; a reference
// could by then point to an object that is gone.
concurrency::Task<DocumentEdit> EditStore::load(StoredDocument document)
{
    co_await concurrency::on(m_executor);
    ensureFolders();
    const Path sidecar = sidecarURL(document.relativePath);
    if (files::exists(sidecar)) {
        // When the sidecar cannot be read or its original is missing, control falls through to
        // startAfresh, whose new sidecar takes the place of this one.
        if (const auto stored = readSidecar(sidecar); stored && files::exists(originalURL(stored->originalName))) {
            if (const auto pages = pagesOfFile(*stored, document))
                co_return DocumentEdit{stored->originalName, overlayPages(*pages)};
            // The library file is neither the state recorded nor the one before it, so the items
            // no longer belong to it. The original goes first, while its name is at hand; image
            // files stay in the assets folder.
            removeQuietly(originalURL(stored->originalName));
            removeQuietly(sidecar);
        }
    } else if (const Path legacy = legacySidecarURL(document.relativePath); files::exists(legacy)) {
        // Shared by every path with this older stem: taken only when it
        // describes this document's file, and otherwise left to its owner.
        if (const auto stored = readSidecar(legacy);
            stored && files::exists(originalURL(stored->originalName)) && matchesFile(*stored, document)) {
            // Written under the new name before the older sidecar is removed, so a failed write
            // leaves the edits where they were. The pages can be used directly, as matchesFile has
            // already tied them to this file.
            writeSidecar(*stored, sidecar);
            removeQuietly(legacy);
            co_return DocumentEdit{stored->originalName, overlayPages(stored->pages)};
        }
    }
    co_return startAfresh(document);
}

concurrency::Task<void> EditStore::save(DocumentEdit edit, StoredDocument document)
{
    co_await concurrency::on(m_executor);
    saveNow(edit, document);
}

// Records the edit for a file that is yet to take the library file's place. The sidecar carries
// the stamp of `replacement`, so putting that file in place must keep its size, and its
// modification time to within a second; otherwise load finds no match.
concurrency::Task<void> EditStore::saveReplacing(DocumentEdit edit, StoredDocument document, Path replacement)
{
    co_await concurrency::on(m_executor);
    ensureFolders();
    const auto item = files::info(replacement);
    if (!item || item->kind != files::ItemKind::file)
        throw files::FileError(files::FileOperation::read, std::make_error_code(std::errc::no_such_file_or_directory),
                               replacement);
    StoredEdit stored;
    stored.originalName = edit.originalName;
    stored.pages = storedPages(edit.pages);
    stored.fileSize = static_cast<std::int64_t>(item->size);
    stored.fileModified = item->modified;
    // What the library file holds now: the record that matches it, or no
    // items when none does.
    if (const auto stamp = fileStamp(document)) {
        std::map<std::string, std::vector<StoredItem>> pages;
        // pagesOfFile picks whichever state fits the file as it is now. If an earlier replacement
        // was recorded but did not take place, the pages kept are therefore still those of the
        // present file, not those of the abandoned one.
        if (const auto current = readSidecar(sidecarURL(document.relativePath)))
            pages = pagesOfFile(*current, document).value_or(pages);
        stored.previous = StampedPages{std::move(pages), *stamp};
    }
    writeSidecar(stored, sidecarURL(document.relativePath));
}

void EditStore::discardNow(const StoredDocument& document) const
{
    if (!foldersAreSafe())
        return;
    const Path sidecar = sidecarURL(document.relativePath);
    // The sidecar is the one place that names the original, so it is read before it is removed.
    // One that cannot be read is removed by itself.
    if (files::exists(sidecar)) {
        if (const auto stored = readSidecar(sidecar))
            removeQuietly(originalURL(stored->originalName));
        removeQuietly(sidecar);
        return;
    }
    const Path legacy = legacySidecarURL(document.relativePath);
    // An older sidecar may belong to another path with the same stem, so it goes only when it
    // matches. A stamped one can match only while the document's file is still there, so edits
    // must be discarded before that file is deleted.
    if (const auto stored = readSidecar(legacy); stored && matchesFile(*stored, document)) {
        removeQuietly(originalURL(stored->originalName));
        removeQuietly(legacy);
    }
}

concurrency::Task<void> EditStore::discardEdits(StoredDocument document)
{
    co_await concurrency::on(m_executor);
    try {
        discardNow(document);
    } catch (const std::exception&) {
        // Never fails: what could not be removed stays.
    }
}

concurrency::Task<void> EditStore::moveEdits(StoredDocument from, StoredDocument to)
{
    co_await concurrency::on(m_executor);
    try {
        moveNow(from, to);
    } catch (const std::exception&) {
        // Never fails: a sidecar that could not be moved stays where it was.
    }
}

void EditStore::moveNow(const StoredDocument& from, const StoredDocument& to) const
{
    // Equal paths must stop here: the steps below write the target and then remove the source,
    // which would then be the same sidecar.
    if (!foldersAreSafe() || from.relativePath == to.relativePath)
        return;
    Path source = sidecarURL(from.relativePath);
    if (!files::isRegularFile(source)) {
        // An older shared sidecar moves only when it is this document's: the
        // file has moved already (or is about to), size and date unchanged.
        source = legacySidecarURL(from.relativePath);
        const auto stored = readSidecar(source);
        if (!stored || !(matchesFile(*stored, to) || matchesFile(*stored, from)))
            return;
    }
    std::string bytes;
    try {
        // The bytes are taken over without being decoded, so the record stays exactly as it was.
        // The original keeps a name made from the old path, which does no harm: it is found by the
        // name in the sidecar, not by the document's path.
        bytes = files::readFile(source, kMaxSidecarBytes);
    } catch (const std::exception&) {
        return;
    }
    try {
        files::writeFileAtomically(sidecarURL(to.relativePath), bytes);
    } catch (const std::exception&) {
    }
    removeQuietly(source);
}

EditStore& EditStore::shared()
{
    // Built on the first call; the language guarantees that this happens once, even when several
    // threads arrive together.
    static EditStore store(storage::FileStore::shared());
    return store;
}

}  // namespace quillo::pdf
