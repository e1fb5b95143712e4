#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/pdf/PageLabels.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace quillo::imaging {
struct Image;
}

namespace quillo::pdfcontent {
class ContentFile;
}

namespace quillo::pdfdoc {

using graphics::AffineTransform;
using graphics::Rect;
using graphics::Size;

enum class Box { media, crop };

// The access permissions a reader grants, as bits (the standard security
// handler's meaning, renumbered densely).
namespace access {
inline constexpr std::uint32_t lowQualityPrinting = 0x01;
inline constexpr std::uint32_t highQualityPrinting = 0x02;
inline constexpr std::uint32_t documentChanges = 0x04;
inline constexpr std::uint32_t documentAssembly = 0x08;
inline constexpr std::uint32_t contentCopying = 0x10;
inline constexpr std::uint32_t contentAccessibility = 0x20;
inline constexpr std::uint32_t commenting = 0x40;
inline constexpr std::uint32_t formFieldEntry = 0x80;
inline constexpr std::uint32_t all = 0xFF;
}  // namespace access

// Pictures re-encoded while a document is written, to make it smaller. Only
// 8-bit grey and colour pictures without colour-key masks or decode arrays
// are touched, and a picture keeps its old encoding whenever the new one
// would not be smaller. Soft masks stay as they are.
class Document;

struct ImageRecompression {
    double jpegQuality = 0.75;
    // Pictures with more pixels than the largest page that shows them needs
    // at this resolution are scaled down first; absent: sizes are kept.
    std::optional<double> maximumDPI;
    // When set, a picture is not simply encoded at `jpegQuality`: of its
    // encodings at its own size (that quality and lower ones) and scaled
    // down (at that quality, where `maximumDPI` allows it), the smallest
    // whose PSNR against the picture, at its own pixels and as a page seen
    // whole shows it, is within this many dB of the full-size one at
    // `jpegQuality` is kept.
    std::optional<double> lossToleranceDB;
};

// How a document is written. With a password the file is encrypted anew
// with AES-256 (never RC4); a missing owner password is the user password.
// Without one the file keeps the protection it came with: exactly that of
// `protectionOf` (method, both passwords, permissions), or when that is
// absent the written document's own, which needs neither password again;
// a source that is not encrypted gives a clear file. `clear` writes it
// without encryption whatever the source. The document itself is never
// changed by a write, also not by re-encoded pictures.
struct WriteOptions {
    std::optional<std::string> userPassword;
    std::optional<std::string> ownerPassword;
    std::optional<std::uint32_t> accessPermissions;  // `access` bits; all when absent
    std::optional<ImageRecompression> images = std::nullopt;
    const Document* protectionOf = nullptr;  // kept open until the write returns
    bool clear = false;
    // The file is checked and put in place but not flushed to disk: a caller
    // writing many files syncs them together (foundation::files::
    // synchronizeFile and synchronizeFolder) before it reports any saved.
    bool defersSync = false;

    bool setsPassword() const { return userPassword || ownerPassword; }
};

// Document-information entries, keyed by their PDF names without the slash
// ("Title", "Author", "Subject", "Keywords", "Creator", "Producer",
// "CreationDate", "ModDate"). Dates that parse are time points; other text is
// UTF-8.
using AttributeValue = std::variant<std::string, std::vector<std::string>, std::chrono::system_clock::time_point>;
using Attributes = std::map<std::string, AttributeValue>;

// A run of page text with its bounds in page space (points, y up), and the
// share of the bounds' extent across the text that most of its characters
// fill: a raised or lowered character (an exponent, a footnote mark) widens
// the bounds but leaves the type of the line as tall as it is.
struct TextSelection {
    std::string string;
    Rect bounds;
    double typeShare = 1;
};

// Text laid invisibly over a page: found by search, selection and text
// extraction, never drawn. `box` is where the text shows on the upright page,
// in points with the origin at its top-left corner; the text is stretched over
// it. Right-to-left text keeps its characters in logical order.
struct InvisibleText {
    std::string string;
    Rect box;
    bool rightToLeft = false;
};

// An annotation as read from a page.
struct Annotation {
    std::string subtype;          // "Widget", "Highlight", "Text", ... without the slash
    Rect rect;                    // page space
    std::uint32_t flags = 0;      // /F
    std::string contents;         // /Contents
    // Widgets only: the field's full name, its type ("Tx", "Btn", "Ch", "Sig"),
    // field flags, value and the appearance state in use.
    std::string fieldName;
    std::string fieldType;
    std::uint32_t fieldFlags = 0;
    std::string value;
    std::string appearanceState;
    std::vector<std::string> onStates;  // button widgets: the appearance names other than /Off; else empty
    std::vector<std::string> options;   // choices: the /Opt entries
    // Widgets only: the name a filler matches (the widget's own /T, else its
    // parent's /T), the label shown to users (/TU), the alignment (/Q: 0 left,
    // 1 centred, 2 right) and the length limit (/MaxLen); the last three are
    // inherited from the field's ancestors.
    std::string partialName;
    std::optional<std::string> userName;
    std::int64_t quadding = 0;
    std::optional<std::int64_t> maxLength;
    // Widgets only: /Ff as stored on the widget itself, and on the nearest of
    // its ancestor fields that stores one; absent when there is none.
    std::optional<std::int64_t> ownFieldFlags;
    std::optional<std::int64_t> parentFieldFlags;
};

// How deep a field tree is followed for inherited attributes (/FT, /Ff, /V,
// /DA, /Q, ...); a chain that goes on further, or loops, ends there.
inline constexpr int kMaxFieldDepth = 32;

// A new annotation. Its look is the appearance stream: PDF content drawn in a
// form of the annotation's size, origin bottom-left.
struct NewAnnotation {
    std::string subtype = "Square";
    Rect rect;
    std::uint32_t flags = 4;  // printable
    std::string contents;
    std::optional<std::uint32_t> color;  // 0xRRGGBB for /C
    std::vector<double> quadPoints;      // markup of text: 8 numbers per quad
    std::string appearanceContent;       // empty: no appearance stream
    // Resources of the appearance, as PDF dictionary source ("<< /Font ... >>").
    std::string appearanceResources;
    std::optional<double> opacity;      // /CA, 0 … 1
    std::optional<double> borderWidth;  // a solid border of this width (/BS and /Border)
    std::string defaultAppearance;      // /DA, for free text: "/Helv 12 Tf 0 g"
};

class Document;
struct DocumentState;
struct PageRef;
struct PageLayer;

// A page of an open document. It stays valid while any handle to its document
// lives; pages inserted into another document are copied there.
class Page {
public:
    Rect bounds(Box box) const;  // page space; the crop box falls back to the media box
    void setBounds(Box box, const Rect& rect);
    int rotation() const;        // /Rotate as stored (inherited values included)
    void setRotation(int degrees);
    // Redraws the page as it is shown: its content turned by its rotation
    // (which becomes 0) and its media box cut to its crop box. Whoever reads
    // the page afterwards finds the text upright at the size it is shown.
    void makeUpright();

    // The page's text in reading order, lines separated by line breaks
    // (directional marks left out).
    std::string text() const;
    // The text split into lines, each with its string and bounds.
    std::vector<TextSelection> lines() const;
    // The text inside a rectangle of page space.
    std::string text(const Rect& pageRect) const;
    // The page's text laid out once, to ask for the text of many rectangles.
    class TextLayout;
    TextLayout textLayout() const;
    // How many times this process laid a page's text out (for tests and benches).
    static std::uint64_t textLayoutsMade();
    // The words of the text layer in reading order, each with its box on the
    // upright page (points, origin top-left), ready to be laid again as text.
    // With `keeps`, only the characters whose boxes it accepts: a word with
    // others keeps the runs of accepted characters, each a word of its own.
    std::vector<InvisibleText> words(const std::function<bool(const Rect&)>& keeps = {}) const;
    // The text layer character by character: the page text in reading order
    // (lines separated by line breaks, directional marks left out) and one
    // box in page space for each user-perceived character of it that is not
    // a line break, in the same order.
    struct CharacterLayer {
        std::string text;
        std::vector<Rect> boxes;
    };
    CharacterLayer characters() const;

    // The link annotations that open a URI, with their rectangles in page space.
    struct Link {
        Rect bounds;
        std::string uri;
    };
    std::vector<Link> links() const;

    // The page's media box drawn upright (turned by its rotation) and scaled to
    // exactly pixelWidth × pixelHeight, over white. Absent when the page has no
    // area, the size is not positive, or rendering fails.
    std::optional<imaging::Image> thumbnail(Box box, int pixelWidth, int pixelHeight) const;
    // A region of page space drawn as the page lies in its media box (its
    // /Rotate not applied), scaled to exactly pixelWidth × pixelHeight, over
    // opaque white. Absent when the size is out of bounds or rendering fails.
    std::optional<imaging::Image> renderRegion(const Rect& region, int pixelWidth, int pixelHeight) const;

    std::vector<Annotation> annotations() const;
    void addAnnotation(const NewAnnotation& wanted);
    // The same with an appearance made of page layers (appearanceContent and
    // appearanceResources are not used): each layer's page is drawn as
    // vectors, placed by its transform into the annotation's own space, whose
    // origin is the bottom-left corner of the rectangle.
    void addAnnotation(const NewAnnotation& wanted, std::span<const PageLayer> appearance);
    // Removes the annotation at an index of annotations(); false when there is none.
    bool removeAnnotation(int index);
    // The page drawn as a form XObject of its media box, as PDF object text to
    // append to another file: the form first, then every object it needs
    // (fonts, pictures, ...), each numbered by `newNumber` and naming the
    // others by those numbers; streams keep their data as stored.
    struct NumberedObject {
        std::int64_t number = 0;
        std::string body;
    };
    std::vector<NumberedObject> formObjects(const std::function<std::int64_t()>& newNumber) const;
    // The same for pages of one document at once: their forms first, one for
    // each page in order, then the objects they need, each written once
    // however many of the pages share it (a font, say). None when any page
    // cannot be drawn so.
    static std::vector<NumberedObject> formObjects(std::span<const Page> pages,
                                                   const std::function<std::int64_t()>& newNumber);

    // Adds the runs as a text layer over the page. The page's own content is
    // kept as it is, wrapped so that its graphics state cannot move the layer.
    void addInvisibleText(std::span<const InvisibleText> runs);

    // Drops the resources (pictures, fonts, forms, ...) that the page's
    // content never uses, so that a page copied from a document whose pages
    // share one resource dictionary no longer carries the other pages'.
    // Resources shared with other pages are copied first, never changed.
    void removeUnusedResources();

    // The 0-based index in its document; -1 when the page is no longer in it.
    int index() const;

private:
    friend class Document;
    friend struct DocumentState;
    explicit Page(std::shared_ptr<PageRef> ref) : m_ref(std::move(ref)) { }
    std::shared_ptr<PageRef> m_ref;
};

// A page's text as it was laid out when made: each question about a
// rectangle reads the same layout instead of laying the page out again.
class Page::TextLayout {
public:
    // The characters whose centres lie inside a rectangle of page space,
    // line by line, as Page::text(rect) gives them.
    std::string text(const Rect& pageRect) const;

private:
    friend class Page;
    struct Lines;
    std::shared_ptr<const Lines> m_lines;  // none when the page has no text layer to read
    Rect m_media;
    int m_rotation = 0;
};

// One content layer of a composed page: a page's upright media box (origin at
// its bottom-left corner, y up) placed by `transform` into the new page's space.
// A layer `drawnInline` has its content copied into the new page's own
// (inside a saved graphics state), rather than placed as a form: fewer
// objects for a small drawing the caller made itself, which must leave the
// graphics state balanced. One such layer per page; any further one, or one
// whose resource names the page needs, is placed as a form all the same.
struct PageLayer {
    Page page;
    AffineTransform transform;
    bool drawnInline = false;
};

// An open PDF document, a stand-in for the platform's PDF document class, on
// qpdf (structure, pages, encryption, writing) and Poppler (rendering and text).
// Not shared between threads: each caller opens its own.
class Document {
public:
    // Opens a file. Absent when the file is missing or is not a PDF; an
    // encrypted file whose user password is not empty opens locked.
    static std::unique_ptr<Document> open(const std::filesystem::path& file);
    // A new document with no pages.
    static std::unique_ptr<Document> create();

    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    bool isLocked() const;
    // The document's objects for reading their content streams
    // (pdfcontent), read through this document's own parser, so that a
    // reader of both holds the file once; null while locked. For the thread
    // reading the document, and not to be kept past a change to it.
    std::unique_ptr<pdfcontent::ContentFile> contentFile() const;
    // Tries the password (user or owner; the empty string is a password). True
    // when the document is unlocked afterwards.
    bool unlock(const std::string& password);
    bool isEncrypted() const;
    // `access` bits granted to whoever unlocked it: all for an unencrypted
    // document or one opened with its owner password; none while locked.
    std::uint32_t accessPermissions() const;

    int pageCount() const;  // 0 while locked
    std::optional<Page> page(int index) const;

    Attributes attributes() const;
    void setAttribute(const std::string& key, const std::string& value);
    // Gives this document `source`'s document information (title, author,
    // creator, dates…; its producer left for the writer to give) and its XMP
    // metadata stream, in place of its own: a document made anew from
    // another's pages is still that document.
    void keepInformationOf(const Document& source);

    // The document's page labels (none while locked, or when they cannot be
    // read), and labels given in place of its own (none: it has none).
    PageLabels pageLabels() const;
    void setPageLabels(const PageLabels& labels);

    // Inserts a copy of `page` (from this or another document) before `index`
    // (pageCount() appends). The copy's annotations are its own; the form
    // fields of its widgets join this document's form, renamed where a name
    // is taken already, with the fonts and resources their appearances need.
    void insertPage(const Page& page, int index);
    // Removes the page; fields left without any widget on a page leave the form.
    void removePage(int index);
    void exchangePages(int first, int second);

    // A new page of `mediaSize` points whose content is the layers drawn in
    // order, each page's content kept as vectors (a form XObject). Inserted
    // before `index`. Annotations of the layers are not carried over.
    Page insertComposedPage(int index, Size mediaSize, std::span<const PageLayer> layers);

    // Makes ahead of time the forms that insertComposedPage places for these
    // pages of other documents, so that composing finds them made: the work
    // that needs nothing but the pages can go first, or run while whatever
    // else the composition needs is still being made elsewhere.
    void prepareLayers(std::span<const Page> pages);

    // Writes the document to `file` (which may be the file it was opened
    // from): completely beside it first, then moved into place. False on any
    // failure, which leaves `file` as it was.
    bool write(const std::filesystem::path& file, const WriteOptions& options = {}) const;

private:
    Document();
    friend class Page;
    std::shared_ptr<DocumentState> m_state;
};

}  // namespace quillo::pdfdoc
