/*
 * Opens a PDF through qpdf or starts an empty one, then reads and edits its page boxes, links,
 * information dictionary and page labels. Documents and the pages they hand out share one
 * DocumentState, which owns the qpdf object. A file that needs a password leaves that state locked
 * and without a qpdf object until unlock succeeds, so methods test for one before using it. Page
 * lookup first relies on the counts in the page tree and falls back to the walked page list when
 * they do not hold. The parser reports trouble by throwing; most public methods catch that,
 * readers answering with an empty or partial result and setters leaving the document unmarked as
 * changed.
 */
#include "platform/pdf/Document.h"

#include "platform/pdf/ContentStream.h"
#include "platform/pdf/DocumentObjects.h"
#include "platform/pdf/DocumentState.h"
#include "platform/pdf/FileSource.h"
#include "platform/pdf/PageGeometry.h"
#include "platform/pdf/PageTree.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFNumberTreeObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QUtil.hh>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string_view>

// The document's core: opening, unlocking, permissions, pages and
// attributes, and a page's boxes, turn and links. The other topics live
// beside it: annotations, page order, composition, invisible text, writing.

namespace quillo::pdfdoc {

namespace {

// Gives a PDF date as a UTC time point. 12:00 at +01'00' has a tz_delta of -60 and so becomes
// 11:00. Absent when the text is not a PDF date, which lets attributes() keep the raw text
// instead.
std::optional<std::chrono::system_clock::time_point> parseDate(const std::string& text)
{
    QUtil::QPDFTime t;
    if (!QUtil::pdf_time_to_qpdf_time(text, &t))
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day day{year{t.year}, month{static_cast<unsigned>(t.month)}, std::chrono::day{static_cast<unsigned>(t.day)}};
    // The pattern of a date can match while the day does not exist, such as 30 February;
    // converting that to sys_days would give an unspecified value.
    if (!day.ok())
        return std::nullopt;
    // tz_delta counts minutes behind UTC.
    return sys_days{day} + hours{t.hour} + minutes{t.minute} + seconds{t.second} + minutes{t.tz_delta};
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers of the topic files

void appendNumber(std::string& out, double value)
{
    // Without this a tiny negative such as -1e-12 would be printed as -0.
    if (std::abs(value) < 1e-9)
        value = 0;
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
    std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    // Trim trailing zeros of the fraction; PDF wants no exponent.
    if (text.find('.') != std::string_view::npos) {
        // The loop cannot run past the point, so zeros of the whole part stay: 100 is printed as
        // 100.000000, cut to "100." and then to 100, while 12.5 ends as 12.5.
        while (text.back() == '0')
            text.remove_suffix(1);
        if (text.back() == '.')
            text.remove_suffix(1);
    }
    out.append(text);
}

// A PDF rectangle holds two corners, not an origin and a size: a Rect of x 10, y 20, width 100 and
// height 50 becomes [10 20 110 70].
QPDFObjectHandle rectArray(const Rect& r)
{
    const Rect s = r.standardized();
    return QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(s.minX(), s.minY(), s.maxX(), s.maxY()));
}

// Inserts the page before the one now at index, or appends it when index is outside the list. With
// three pages, 1 puts it second, while -1 and 3 both put it last. The list in `all` must match the
// current page order, since its entry is the reference for the insertion.
void placePage(QPDFPageDocumentHelper& pages, const std::vector<QPDFObjectHandle>& all, QPDFPageObjectHelper page,
               int index)
{
    if (index < 0 || index >= static_cast<int>(all.size()))
        pages.addPage(page, false);
    else
        pages.addPageAt(page, true, QPDFPageObjectHelper(all[static_cast<std::size_t>(index)]));
}

// Makes sure the trailer has an integer /Size once a file is open; an integer already there is
// kept, whatever its value.
void restoreTrailerSize(QPDF& qpdf)
{
    QPDFObjectHandle trailer = qpdf.getTrailer();
    if (trailer.isDictionary() && !trailer.getKey("/Size").isInteger())
        trailer.replaceKey("/Size", QPDFObjectHandle::newInteger(0));
}

std::unique_ptr<QPDF> openQPDF(const std::shared_ptr<FileSource>& source, const std::string& password)
{
    auto qpdf = std::make_unique<QPDF>();
    // Must come before processing, because parsing and repairing the file already raise warnings.
    qpdf->setSuppressWarnings(true);
    qpdf->processInputSource(source, password.c_str());
    restoreTrailerSize(*qpdf);
    return qpdf;
}

// Throws when the file cannot be opened, so callers handle that in the same place as a parse error
// or a wrong password.
std::unique_ptr<QPDF> openQPDF(const std::filesystem::path& file, const std::string& password)
{
    const auto source = FileSource::open(file);
    if (!source)
        QUtil::throw_system_error("open " + file.string());
    return openQPDF(source, password);
}

// ---------------------------------------------------------------------------
// Pages' boxes, turn and links

Rect Page::bounds(Box box) const
{
    try {
        // A page without a crop box answers with its media box, so callers asking for the crop box
        // need no fallback of their own.
        if (box == Box::crop) {
            if (auto crop = m_ref->cropBox())
                return *crop;
        }
        return m_ref->mediaBox();
    } catch (const std::exception&) {
        return {};
    }
}

void Page::setBounds(Box box, const Rect& rect)
{
    try {
        m_ref->object.replaceKey(box == Box::crop ? "/CropBox" : "/MediaBox", rectArray(rect));
        // Reached only when the replacement did not throw, so a failed edit does not count as a
        // change.
        m_ref->document->changed();
    } catch (const std::exception&) {
    }
}

int Page::rotation() const
{
    try {
        return m_ref->storedRotation();
    } catch (const std::exception&) {
        return 0;
    }
}

void Page::setRotation(int degrees)
{
    try {
        m_ref->object.replaceKey("/Rotate", QPDFObjectHandle::newInteger(normalizedRotation(degrees)));
        m_ref->document->changed();
    } catch (const std::exception&) {
    }
}


// Turns the page's rotation into its content and boxes, leaving the visible area as the media box.
// The boxes and the turn have to be written before flattenRotation, which works from what the page
// dictionary holds.
void Page::makeUpright()
{
    try {
        const Rect media = m_ref->mediaBox().standardized();
        Rect crop = bounds(Box::crop).standardized();
        const double x1 = std::max(media.minX(), crop.minX()), y1 = std::max(media.minY(), crop.minY());
        const double x2 = std::min(media.maxX(), crop.maxX()), y2 = std::min(media.maxY(), crop.maxY());
        // Only the part of the crop box inside the media box counts. Media 0 0 600 800 with crop
        // 50 50 700 700 gives corners 50 50 and 600 700, hence width 550 and height 650. Boxes
        // that do not overlap would give an empty page, so the media box is used whole.
        crop = x2 > x1 && y2 > y1 ? Rect{x1, y1, x2 - x1, y2 - y1} : media;
        // Every box in this page's own dictionary, so that no inherited box
        // or rotation is left to apply twice.
        m_ref->object.replaceKey("/MediaBox", rectArray(crop));
        m_ref->object.replaceKey("/CropBox", rectArray(crop));
        m_ref->object.replaceKey("/Rotate", QPDFObjectHandle::newInteger(normalizedRotation(m_ref->storedRotation())));
        QPDFPageObjectHelper(m_ref->object).flattenRotation();
        m_ref->object.removeKey("/CropBox");
        m_ref->document->changed();
    } catch (const std::exception&) {
    }
}


// Collects the web links of the page. Links that jump within the document have no /URI action and
// are left out, as are those without a usable rectangle. If an entry makes the parser throw, the
// links found before it are still returned.
std::vector<Page::Link> Page::links() const
{
    std::vector<Link> out;
    try {
        auto annots = m_ref->object.getKey("/Annots");
        if (!annots.isArray())
            return out;
        for (auto& annot : annots.aitems()) {
            if (!annot.isDictionary() || !annot.getKey("/Subtype").isNameAndEquals("/Link"))
                continue;
            auto action = annot.getKey("/A");
            if (!action.isDictionary() || !action.getKey("/S").isNameAndEquals("/URI") || !action.getKey("/URI").isString())
                continue;
            auto rect = rectOf(annot.getKey("/Rect"));
            if (!rect)
                continue;
            // The address is passed on as the raw bytes of the PDF string, without conversion to
            // UTF-8.
            out.push_back({*rect, action.getKey("/URI").getStringValue()});
        }
    } catch (const std::exception&) {
    }
    return out;
}

int Page::index() const { return m_ref->index(); }

void Page::removeUnusedResources()
{
    if (!m_ref->document->qpdf)
        return;
    try {
        m_ref->document->pages();  // the resources it inherits become its own first
        QPDFPageObjectHelper(m_ref->object).removeUnreferencedResources();
        m_ref->document->changed();
    } catch (const std::exception&) {
    }
}

// ---------------------------------------------------------------------------
// Opening, unlocking and reading the document

Document::Document() : m_state(std::make_shared<DocumentState>()) { }
Document::~Document() = default;

// Null means the file is missing, unreadable or not a PDF. A file that needs a password does give
// a document, but a locked one that holds just the path, from which unlock() reads it again.
std::unique_ptr<Document> Document::open(const std::filesystem::path& file)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return nullptr;
    // PDF readers accept a header anywhere in the first kilobyte.
    const auto source = FileSource::open(file);
    if (!source || !source->startsLikePDF())
        return nullptr;
    std::unique_ptr<Document> document(new Document());
    document->m_state->file = file;
    try {
        document->m_state->qpdf = openQPDF(source, "");
        // A tree whose root does not add up is walked now, as a file whose
        // tree cannot be read at all does not open.
        document->m_state->pageCount();
    } catch (const QPDFExc& e) {
        // This handler has to precede the one for std::exception, from which QPDFExc derives;
        // otherwise a file that needs a password would be refused instead of opened locked.
        if (e.getErrorCode() != qpdf_e_password)
            return nullptr;
        document->m_state->locked = true;
    } catch (const std::exception&) {
        return nullptr;
    }
    return document;
}

std::unique_ptr<Document> Document::create()
{
    std::unique_ptr<Document> document(new Document());
    document->m_state->qpdf = std::make_unique<QPDF>();
    document->m_state->qpdf->setSuppressWarnings(true);
    document->m_state->qpdf->emptyPDF();
    // No file holds this content yet, so it counts as modified from the start.
    document->m_state->modified = true;
    return document;
}

bool Document::isLocked() const { return m_state->locked; }

std::unique_ptr<pdfcontent::ContentFile> Document::contentFile() const
{
    if (!m_state->qpdf)
        return nullptr;
    // Passing the state as owner keeps the parser alive even when this Document is destroyed
    // before the content file.
    return pdfcontent::ContentFile::sharing(m_state, *m_state->qpdf);
}

// Reads the file afresh with the given password. A document that is not locked answers true
// without checking the password.
bool Document::unlock(const std::string& password)
{
    if (!m_state->locked)
        return true;
    try {
        // The state changes only after this succeeds, so after a wrong password the document is
        // still locked and another can be tried.
        m_state->qpdf = openQPDF(m_state->file, password);
        m_state->locked = false;
        m_state->password = password;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Not the same as isLocked(): a file that opens with the empty password is encrypted without being
// locked.
bool Document::isEncrypted() const
{
    if (m_state->locked)
        return true;
    try {
        return m_state->qpdf && m_state->qpdf->isEncrypted();
    } catch (const std::exception&) {
        return false;
    }
}

// Answers as a set of access bits. Locked documents and failures give 0, so an unknown right
// counts as denied.
std::uint32_t Document::accessPermissions() const
{
    if (m_state->locked || !m_state->qpdf)
        return 0;
    try {
        QPDF& q = *m_state->qpdf;
        // Restrictions apply to the user password only; whoever opened the file with the owner
        // password has every right.
        if (!q.isEncrypted() || q.ownerPasswordMatched())
            return access::all;
        static constexpr std::pair<bool (QPDF::*)(), std::uint32_t> kAllowed[] = {
            {&QPDF::allowPrintLowRes, access::lowQualityPrinting},
            {&QPDF::allowPrintHighRes, access::highQualityPrinting},
            {&QPDF::allowModifyOther, access::documentChanges},
            {&QPDF::allowModifyAssembly, access::documentAssembly},
            {&QPDF::allowExtractAll, access::contentCopying},
            {&QPDF::allowAccessibility, access::contentAccessibility},
            {&QPDF::allowModifyAnnotation, access::commenting},
            {&QPDF::allowModifyForm, access::formFieldEntry},
        };
        std::uint32_t bits = 0;
        for (const auto& [allowed, bit] : kAllowed)
            if ((q.*allowed)())
                bits |= bit;
        return bits;
    } catch (const std::exception&) {
        return 0;
    }
}

// Prefers the count stored in the tree, which spares a walk over all pages, and uses the walked
// list once there is one.
int DocumentState::pageCount()
{
    if (!qpdf)
        return 0;
    if (!walked) {
        // `counted` has two levels: the outer one is empty until the tree has been asked, the
        // inner one when the tree gave no usable count. A failed count is thus remembered and not
        // tried again.
        if (!counted)
            counted = countedPages(*qpdf);
        if (*counted)
            return **counted;
        repairedTree = true;
    }
    return static_cast<int>(pages().size());
}

// Finds one page without walking the whole tree where possible. Absent for a negative index or one
// past the end.
std::optional<QPDFObjectHandle> DocumentState::pageAt(int index)
{
    if (!qpdf || index < 0)
        return std::nullopt;
    if (!walked) {
        const int count = pageCount();
        // Tested again because pageCount() may have had to walk the tree, in which case the list
        // below is the one to use.
        if (!walked) {
            if (index >= count)
                return std::nullopt;
            if (auto page = countedPage(*qpdf, index))
                return page;
            // The count held but the page could not be reached by it, so the lookup goes on in the
            // walked list.
            repairedTree = true;
        }
    }
    const auto& all = pages();
    if (index >= static_cast<int>(all.size()))
        return std::nullopt;
    return all[static_cast<std::size_t>(index)];
}

int Document::pageCount() const
{
    try {
        return m_state->pageCount();
    } catch (const std::exception&) {
        return 0;
    }
}

std::optional<Page> Document::page(int index) const
{
    try {
        auto object = m_state->pageAt(index);
        if (!object)
            return std::nullopt;
        // Has to be read after pageAt(), which may walk the tree. The index is stored only for a
        // page found by the counts; otherwise -1 is stored.
        const bool found = !m_state->walked;
        return Page(std::make_shared<PageRef>(PageRef{m_state, std::move(*object), found ? index : -1}));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Attributes Document::attributes() const
{
    Attributes out;
    if (!m_state->qpdf)
        return out;
    try {
        auto info = m_state->qpdf->getTrailer().getKey("/Info");
        if (!info.isDictionary())
            return out;
        for (const auto& key : info.getKeys()) {
            auto value = info.getKey(key);
            if (!value.isString())
                continue;
            // Keys come with their slash, so /Title is stored as Title.
            const std::string name = key.substr(1);
            const std::string text = value.getUTF8Value();
            if (name == "CreationDate" || name == "ModDate") {
                // A date that cannot be parsed is kept as text, so callers must expect either type
                // under these two names.
                if (auto date = parseDate(text))
                    out[name] = *date;
                else
                    out[name] = text;
            } else {
                out[name] = text;
            }
        }
    } catch (const std::exception&) {
    }
    return out;
}

// Takes the key without its slash. An empty value is stored as an empty string; it does not remove
// the entry.
void Document::setAttribute(const std::string& key, const std::string& value)
{
    if (!m_state->qpdf)
        return;
    try {
        auto trailer = m_state->qpdf->getTrailer();
        auto info = trailer.getKey("/Info");
        if (!info.isDictionary()) {
            // A file may lack an information dictionary; the new one is made indirect and hooked
            // into the trailer before the entry is set.
            info = m_state->qpdf->makeIndirectObject(QPDFObjectHandle::newDictionary());
            trailer.replaceKey("/Info", info);
        }
        info.replaceKey("/" + key, QPDFObjectHandle::newUnicodeString(value));
        m_state->modified = true;
    } catch (const std::exception&) {
    }
}

// Carries the source's information dictionary and XMP metadata over, replacing this document's
// own. What the source lacks stays as it is here. Copying from itself does nothing.
void Document::keepInformationOf(const Document& source)
{
    if (!m_state->qpdf || !source.m_state->qpdf || &source == this)
        return;
    try {
        QPDF& own = *m_state->qpdf;
        QPDF& from = *source.m_state->qpdf;
        auto info = from.getTrailer().getKey("/Info");
        if (info.isDictionary()) {
            QPDFObjectHandle copy;
            // copyForeignObject accepts indirect objects only, so a direct dictionary has to be
            // rebuilt entry by entry.
            if (info.isIndirect()) {
                copy = own.copyForeignObject(info);
            } else {
                // A direct dictionary: its plain values (the usual texts and dates).
                copy = own.makeIndirectObject(QPDFObjectHandle::newDictionary());
                for (const auto& key : info.getKeys())
                    if (auto value = info.getKey(key); value.isScalar())
                        copy.replaceKey(key, value.shallowCopy());
            }
            // Whoever writes this document is its producer, not the source's.
            copy.removeKey("/Producer");
            own.getTrailer().replaceKey("/Info", copy);
        }
        auto metadata = from.getRoot().getKey("/Metadata");
        if (metadata.isStream() && metadata.isIndirect())
            own.getRoot().replaceKey("/Metadata", own.copyForeignObject(metadata));
        m_state->modified = true;
    } catch (const std::exception&) {
    }
}

// Reads the label ranges from the catalog's number tree, whose keys are zero-based page indexes.
// Unlike links(), a failure midway drops everything, since a partial list would label later pages
// by the wrong range.
PageLabels Document::pageLabels() const
{
    if (!m_state->qpdf)
        return {};
    PageLabels ranges;
    try {
        QPDF& qpdf = *m_state->qpdf;
        auto tree = qpdf.getRoot().getKey("/PageLabels");
        if (!tree.isDictionary())
            return {};
        QPDFNumberTreeObjectHelper labels(tree, qpdf);
        for (const auto& [index, entry] : labels) {
            QPDFObjectHandle value = entry;
            if (!value.isDictionary())
                continue;
            PageLabelRange range{index, {}};
            if (auto style = value.getKey("/S"); style.isName())
                range.label.style = style.getName().substr(1);
            if (auto prefix = value.getKey("/P"); prefix.isString())
                range.label.prefix = prefix.getStringValue();
            // Numbering starts at 1 or above in PDF, so a /St of 0 or less is ignored and the
            // range keeps its default start.
            if (auto start = value.getKey("/St"); start.isInteger() && start.getIntValue() > 0)
                range.label.start = start.getIntValue();
            ranges.push_back(std::move(range));
        }
    } catch (const std::exception&) {
        return {};
    }
    return orderedLabels(std::move(ranges), pageCount());
}

// Replaces all labels of the document; an empty list removes them. Ranges are written in the order
// given, and a number tree needs ascending keys, so they must come sorted by first page.
void Document::setPageLabels(const PageLabels& labels)
{
    if (!m_state->qpdf)
        return;
    try {
        auto root = m_state->qpdf->getRoot();
        if (labels.empty()) {
            root.removeKey("/PageLabels");
        } else {
            auto numbers = QPDFObjectHandle::newArray();
            for (const auto& range : labels) {
                auto label = QPDFObjectHandle::newDictionary();
                // Without /S the pages of the range show the prefix alone, with no number.
                if (!range.label.style.empty())
                    label.replaceKey("/S", QPDFObjectHandle::newName("/" + range.label.style));
                if (!range.label.prefix.empty())
                    label.replaceKey("/P", QPDFObjectHandle::newString(range.label.prefix));
                label.replaceKey("/St", QPDFObjectHandle::newInteger(range.label.start));
                // /Nums is a flat list of alternating keys and values: ranges starting at pages 0
                // and 4 give [0 label 4 label].
                numbers.appendItem(QPDFObjectHandle::newInteger(range.firstPage));
                numbers.appendItem(label);
            }
            auto tree = QPDFObjectHandle::newDictionary();
            tree.replaceKey("/Nums", numbers);
            root.replaceKey("/PageLabels", m_state->qpdf->makeIndirectObject(tree));
        }
        m_state->modified = true;
    } catch (const std::exception&) {
    }
}

}  // namespace quillo::pdfdoc
