#include "quillo/pdf/objects/PageCopy.h"

#include "quillo/pdf/objects/ObjectWriter.h"
#include "quillo/pdf/objects/PDFFormWriter.h"
#include "quillo/pdf/objects/PDFLexer.h"
#include "quillo/pdf/objects/PDFMetadataWriter.h"
#include "quillo/pdf/objects/TextCoding.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <random>
#include <unordered_set>

namespace quillo::pdf {

namespace {

using lexer::Token;
using lexer::TokenKind;

// What a page takes from the nodes above it when it does not say itself.
constexpr std::array<std::string_view, 4> kInherited = {"Resources", "MediaBox", "CropBox", "Rotate"};

// Objects up to this size that are written alike are written once.
constexpr std::size_t kSharedObjectSize = 512;

[[noreturn]] void refuseCopy() { throw PDFFormWriter::Failure::unsupportedLayout(); }

std::string decimalText(std::uint64_t value) { return std::to_string(value); }

// A cross-reference entry's offset: ten digits.
std::string offsetField(std::uint64_t value)
{
    std::string digits = decimalText(value);
    return std::string(digits.size() < 10 ? 10 - digits.size() : 0, '0') + digits;
}

// The header's version ("1.7") when the file begins like a PDF within its
// first kilobyte, as readers accept it.
std::optional<std::string> headerVersion(std::string_view data)
{
    const std::size_t at = data.substr(0, 1024).find("%PDF-");
    if (at == std::string_view::npos)
        return std::nullopt;
    std::size_t end = at + 5;
    while (end < data.size() && end < at + 10 && ((data[end] >= '0' && data[end] <= '9') || data[end] == '.'))
        ++end;
    if (end == at + 5)
        return std::nullopt;
    return std::string(data.substr(at + 5, end - at - 5));
}

bool newerVersion(const std::string& a, const std::string& b)
{
    // "1.10" does not occur; versions compare as text of one pattern.
    return a.size() != b.size() ? a.size() > b.size() : a > b;
}

// Whether an annotation list (the array's text) names a form field's widget.
bool hasWidget(const PDFSource& source, std::string_view annots)
{
    if (annots.find("Widget") != std::string_view::npos)
        return true;  // a widget written inside the array
    for (const ObjectRef& ref : PDFSource::references(annots)) {
        const auto body = source.body(ref);
        if (!body)
            continue;
        const auto subtype = PDFSource::value("Subtype", *body);
        if (subtype && (subtype->value.isName("Widget") || subtype->value.kind == PDFSource::Value::Kind::reference))
            return true;  // a subtype given by reference is not worth the risk
        if (PDFSource::value("Parent", *body) && PDFSource::value("FT", *body))
            return true;
    }
    return false;
}

// An object's dictionary and, for a stream, its data as stored.
struct StoredObject {
    std::string_view dictionary;
    std::optional<std::string_view> data;
};

// Refuses a stream whose length does not end at its "endstream": that is
// left to a reader that repairs it.
StoredObject storedObject(const PDFSource& s, std::int64_t number)
{
    const auto body = s.body(number);
    if (!body)
        refuseCopy();
    const std::string_view data = s.data();
    const std::size_t end = static_cast<std::size_t>(body->data() + body->size() - data.data());
    if (!lexer::keywordAt(data, end, "stream"))
        return {*body, std::nullopt};
    std::size_t start = end + 6;
    if (start < data.size() && data[start] == '\r')
        ++start;
    if (start < data.size() && data[start] == '\n')
        ++start;
    const auto lengthEntry = PDFSource::value("Length", *body);
    std::optional<std::int64_t> length = lengthEntry ? lengthEntry->value.asInteger() : std::nullopt;
    if (lengthEntry && lengthEntry->value.asReference()) {
        if (const auto lengthBody = s.body(lengthEntry->value.reference))
            length = PDFSource::readValue(*lengthBody, 0).first.asInteger();
    }
    if (!length || *length < 0 || static_cast<std::uint64_t>(*length) > data.size() - start)
        refuseCopy();
    const std::size_t stop = start + static_cast<std::size_t>(*length);
    // Writers may put "endstream" right after the data, with no line end.
    const std::size_t marker = lexer::skipWhite(data, stop);
    if (data.substr(marker, 9) != "endstream" || (marker + 9 < data.size() && !lexer::isBoundary(data[marker + 9])))
        refuseCopy();
    return {*body, data.substr(start, stop - start)};
}

// The value text of `key` in `dictionary`, or empty.
std::string_view entryText(std::string_view dictionary, std::string_view key)
{
    const auto entry = PDFSource::value(key, dictionary);
    if (!entry || entry->value.kind == PDFSource::Value::Kind::none)
        return {};
    return dictionary.substr(entry->begin, entry->end - entry->begin);
}

// A dictionary given directly or by reference: its text.
std::string_view dictionaryText(const PDFSource& s, std::string_view value)
{
    if (value.empty())
        return {};
    const auto [read, end] = PDFSource::readValue(value, 0);
    if (const auto ref = read.asReference()) {
        const auto body = s.body(*ref);
        if (!body || PDFSource::readValue(*body, 0).first.kind != PDFSource::Value::Kind::dictionary)
            refuseCopy();
        return *body;
    }
    if (read.kind != PDFSource::Value::Kind::dictionary)
        refuseCopy();
    return value;
}

std::optional<double> numberOf(const PDFSource& s, std::string_view text)
{
    auto [read, end] = PDFSource::readValue(text, 0);
    if (const auto ref = read.asReference()) {
        const auto body = s.body(*ref);
        if (!body)
            return std::nullopt;
        read = PDFSource::readValue(*body, 0).first;
    }
    if (read.kind != PDFSource::Value::Kind::other || read.text.empty())
        return std::nullopt;
    double value = 0;
    const char* first = read.text.data();
    const char* last = first + read.text.size();
    if (*first == '+')
        ++first;
    const auto [stop, error] = std::from_chars(first, last, value);
    if (error != std::errc() || stop != last)
        return std::nullopt;
    return value;
}

std::string numberText(double value)
{
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    return text == "-0" ? "0" : text;
}

}  // namespace

std::optional<std::array<double, 4>> PageCopySource::mediaBox(std::size_t index) const
{
    if (index >= m_pages.size())
        return std::nullopt;
    const auto body = m_source.body(m_pages[index].ref);
    if (!body)
        return std::nullopt;
    std::string_view box = entryText(*body, "MediaBox");
    if (box.empty())
        box = m_pages[index].inherited[1];
    if (box.empty())
        return std::array<double, 4>{0, 0, 612, 792};
    auto [value, end] = PDFSource::readValue(box, 0);
    if (const auto ref = value.asReference()) {
        const auto stored = m_source.body(*ref);
        if (!stored)
            return std::nullopt;
        value = PDFSource::readValue(*stored, 0).first;
    }
    if (value.kind != PDFSource::Value::Kind::array)
        return std::nullopt;
    std::array<double, 4> corners{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto [item, next] = PDFSource::readValue(value.text, at);
        const auto number = numberOf(m_source, value.text.substr(at, next - at));
        if (!number || item.kind == PDFSource::Value::Kind::none)
            return std::nullopt;
        corners[i] = *number;
        at = next;
    }
    if (PDFSource::readValue(value.text, at).first.kind != PDFSource::Value::Kind::none)
        return std::nullopt;
    return corners;
}

int PageCopySource::rotation(std::size_t index) const
{
    if (index >= m_pages.size())
        return 0;
    const auto body = m_source.body(m_pages[index].ref);
    std::string_view turn = body ? entryText(*body, "Rotate") : std::string_view();
    if (turn.empty())
        turn = m_pages[index].inherited[3];
    const auto number = turn.empty() ? std::nullopt : numberOf(m_source, turn);
    return number && *number == static_cast<int>(*number) ? static_cast<int>(*number) : 0;
}

std::shared_ptr<const PageCopySource> PageCopySource::open(const std::filesystem::path& file)
{
    try {
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error))
            return nullptr;
        std::shared_ptr<PageCopySource> source(new PageCopySource(PDFSource::open(file)));
        const auto version = headerVersion(source->m_source.data());
        if (!version || source->m_source.trailer().encrypted || !source->readPageTree())
            return nullptr;
        source->m_version = *version;
        source->readPageLabels();
        return source;
    } catch (...) {
        return nullptr;
    }
}

void PageCopySource::readPageLabels()
{
    const PDFSource& s = m_source;
    // A value as it stands, or the object a reference names.
    const auto resolved = [&](std::string_view text) -> std::string_view {
        const auto value = PDFSource::readValue(text, 0).first;
        if (const auto ref = value.asReference())
            return s.body(*ref).value_or(std::string_view());
        return text;
    };
    const auto catalog = s.body(s.trailer().root);
    const auto tree = catalog ? PDFSource::value("PageLabels", *catalog) : std::nullopt;
    if (!tree)
        return;
    // The number tree's nodes, each once, as many as a document has pages at most.
    pdfdoc::PageLabels ranges;
    std::vector<std::string_view> nodes{resolved(catalog->substr(tree->begin, tree->end - tree->begin))};
    std::unordered_set<std::int64_t> seen;
    while (!nodes.empty() && seen.size() <= PDFSource::kMaxPages) {
        const std::string_view node = nodes.back();
        nodes.pop_back();
        if (const auto kids = PDFSource::value("Kids", node); kids && kids->value.kind == PDFSource::Value::Kind::array)
            for (const ObjectRef& kid : PDFSource::references(kids->value.text))
                if (seen.insert(kid.number).second)
                    if (const auto body = s.body(kid))
                        nodes.push_back(*body);
        const auto numbers = PDFSource::value("Nums", node);
        if (!numbers || numbers->value.kind != PDFSource::Value::Kind::array)
            continue;
        const std::string_view list = numbers->value.text;
        for (std::size_t at = 0; ranges.size() <= PDFSource::kMaxPages;) {
            const auto [key, afterKey] = PDFSource::readValue(list, at);
            if (key.kind == PDFSource::Value::Kind::none)
                break;
            const auto [entry, afterEntry] = PDFSource::readValue(list, afterKey);
            if (entry.kind == PDFSource::Value::Kind::none)
                break;
            at = afterEntry;
            const auto index = key.asInteger();
            const std::string_view label
                = resolved(list.substr(afterKey, afterEntry - afterKey));
            if (!index || PDFSource::readValue(label, 0).first.kind != PDFSource::Value::Kind::dictionary)
                continue;
            pdfdoc::PageLabelRange range{*index, {}};
            if (const auto style = PDFSource::value("S", label); style && style->value.kind == PDFSource::Value::Kind::name)
                range.label.style = PDFSource::decodeName(style->value.text);
            if (const auto prefix = PDFSource::value("P", label))
                range.label.prefix = PDFSource::stringBytes(resolved(prefix->value.kind == PDFSource::Value::Kind::reference
                    ? label.substr(prefix->begin, prefix->end - prefix->begin) : prefix->value.text)).value_or("");
            if (const auto start = PDFSource::value("St", label))
                if (const auto number = start->value.asInteger(); number && *number > 0)
                    range.label.start = *number;
            ranges.push_back(std::move(range));
        }
    }
    m_labels = pdfdoc::orderedLabels(std::move(ranges), static_cast<std::int64_t>(m_pages.size()));
}

bool PageCopySource::readPageTree()
{
    const PDFSource& s = m_source;
    const auto catalog = s.body(s.trailer().root);
    if (!catalog)
        return false;
    const auto root = PDFSource::value("Pages", *catalog);
    if (!root || !root->value.asReference())
        return false;
    // Depth first, in document order; a node met twice (a loop, or a node
    // shared) is no plain tree. Each node is an object of the file met once,
    // so the walk is bounded by the file itself, however many pages it has.
    struct Visit {
        ObjectRef ref;
        Inherited inherited;
    };
    std::vector<Visit> stack{{root->value.reference, {}}};
    while (!stack.empty()) {
        Visit visit = std::move(stack.back());
        stack.pop_back();
        if (!m_treeNodes.insert(visit.ref.number).second)
            return false;
        const auto node = s.body(visit.ref);
        if (!node)
            return false;
        const auto type = PDFSource::value("Type", *node);
        const auto kids = PDFSource::value("Kids", *node);
        if (kids && !(type && type->value.isName("Page"))) {
            if (kids->value.kind != PDFSource::Value::Kind::array)
                return false;
            const auto children = PDFSource::references(kids->value.text);
            if (children.empty() && kids->value.text.find_first_not_of(" \t\r\n\f") != std::string_view::npos)
                return false;  // kids that are not references
            Inherited inherited = visit.inherited;
            for (std::size_t k = 0; k < kInherited.size(); ++k) {
                const auto entry = PDFSource::value(kInherited[k], *node);
                if (entry && entry->value.kind != PDFSource::Value::Kind::none)
                    inherited[k] = node->substr(entry->begin, entry->end - entry->begin);
            }
            for (auto child = children.rbegin(); child != children.rend(); ++child)
                stack.push_back({*child, inherited});
            continue;
        }
        if (node->find("<<") == std::string_view::npos)
            return false;
        if (const auto annots = PDFSource::value("Annots", *node)) {
            std::string_view list = annots->value.text;
            if (const auto ref = annots->value.asReference()) {
                const auto body = s.body(*ref);
                if (!body)
                    return false;
                list = *body;
            }
            if (hasWidget(s, list))
                return false;
        }
        m_pages.push_back({visit.ref, visit.inherited});
        m_pageNumbers.insert(visit.ref.number);
    }
    return !m_pages.empty();
}

PageCopyWriter::PageCopyWriter(Sink sink) : m_sink(std::move(sink))
{
    m_offsets.push_back(0);  // 1: the page tree, written last
}

void PageCopyWriter::emit(std::string_view bytes)
{
    m_sink(bytes);
    m_position += bytes.size();
}

std::int64_t PageCopyWriter::newNumber()
{
    m_offsets.push_back(0);
    return static_cast<std::int64_t>(m_offsets.size());
}

void PageCopyWriter::beginObject(std::int64_t number)
{
    m_offsets[static_cast<std::size_t>(number - 1)] = m_position;
    emit(decimalText(static_cast<std::uint64_t>(number)) + " 0 obj\n");
}

std::string PageCopyWriter::renumbered(const PageCopySource& source, std::string_view text, std::int64_t page,
                                       std::int64_t pageCopy,
                                       std::vector<std::pair<std::int64_t, std::int64_t>>& queue)
{
    // Token by token, one space between tokens (comments dropped), as a
    // writer that parses the objects puts them too: what a file's own
    // layout spends on indentation is not carried over.
    auto& numbers = m_numbers[&source];
    std::string out;
    out.reserve(text.size());
    Token previous2, previous1;
    std::size_t previous2At = 0, previous1At = 0;  // where they start in `out`
    for (Token t = lexer::next(text, 0); t.kind != TokenKind::end; t = lexer::next(text, t.end)) {
        if (t.kind == TokenKind::regular && previous2.kind == TokenKind::regular
            && previous1.kind == TokenKind::regular && lexer::textOf(text, t) == "R") {
            const auto number = lexer::unsignedInteger(lexer::textOf(text, previous2));
            const auto generation = lexer::unsignedInteger(lexer::textOf(text, previous1));
            if (number && generation) {
                out.resize(previous2At);
                previous2 = previous1 = Token();
                if (*number == page) {
                    out += decimalText(static_cast<std::uint64_t>(pageCopy)) + " 0 R";
                    continue;
                }
                // Missing objects are null; so is the tree above the pages,
                // which the new file has a page tree of its own for.
                const bool isPage = source.m_pageNumbers.contains(*number);
                if (source.m_source.generation(*number) != *generation
                    || (!isPage && source.m_treeNodes.contains(*number))) {
                    out += "null";
                    continue;
                }
                auto [it, added] = numbers.try_emplace(*number, 0);
                if (added && isPage) {
                    // Another page: it takes this number when it is copied
                    // too, and is null in a file without it.
                    it->second = newNumber();
                } else if (added) {
                    // A small object written the same as one copied before
                    // (each page's own copy of the same resources, say) is
                    // that one.
                    const auto body = source.m_source.body(*number);
                    const bool small = body && body->size() <= kSharedObjectSize
                        && !lexer::keywordAt(source.m_source.data(),
                                             static_cast<std::size_t>(body->data() + body->size()
                                                                      - source.m_source.data().data()),
                                             "stream");
                    auto& alike = m_alikeObjects[&source];
                    if (const auto same = small ? alike.find(*body) : alike.end(); same != alike.end()) {
                        it->second = same->second;
                    } else {
                        it->second = newNumber();
                        queue.emplace_back(*number, it->second);
                        if (small)
                            alike.emplace(*body, it->second);
                    }
                }
                out += decimalText(static_cast<std::uint64_t>(it->second)) + " 0 R";
                continue;
            }
        }
        if (!out.empty())
            out += ' ';
        previous2 = previous1;
        previous2At = previous1At;
        previous1 = t;
        previous1At = out.size();
        out.append(lexer::textOf(text, t));
    }
    return out;
}

void PageCopyWriter::addPage(const std::shared_ptr<const PageCopySource>& source, std::size_t index)
{
    if (!source || index >= source->m_pages.size())
        refuseCopy();
    const PDFSource& s = source->m_source;
    remember(source);

    const PageCopySource::Page& page = source->m_pages[index];
    const auto body = s.body(page.ref);
    if (!body)
        refuseCopy();
    std::string dictionary = ObjectWriter::removingKey("Parent", *body);
    for (std::size_t k = 0; k < kInherited.size(); ++k) {
        if (!page.inherited[k].empty() && !PDFSource::value(kInherited[k], dictionary))
            dictionary = ObjectWriter::addingEntry("/" + std::string(kInherited[k]) + " " + std::string(page.inherited[k]),
                                                   dictionary);
    }

    std::vector<std::pair<std::int64_t, std::int64_t>> queue;
    const std::int64_t copy = pageNumber(*source, page.ref.number);
    std::string text = renumbered(*source, dictionary, page.ref.number, copy, queue);
    text = ObjectWriter::addingEntry("/Parent 1 0 R", text);
    beginObject(copy);
    emit(text);
    emit("\nendobj\n");
    m_kids.push_back(copy);

    copyQueued(*source, page.ref.number, copy, queue);
}

void PageCopyWriter::remember(const std::shared_ptr<const PageCopySource>& source)
{
    if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end())
        m_sources.push_back(source);
    if (m_position == 0) {
        m_version = m_headerVersion = source->m_version;
        emit("%PDF-" + m_version + "\n%\xE2\xE3\xCF\xD3\n");
    } else if (newerVersion(source->m_version, m_version)) {
        m_version = source->m_version;  // said by the catalogue
    }
}

void PageCopyWriter::writeStream(std::int64_t number, std::string_view dictionary, std::string_view data)
{
    beginObject(number);
    emit(dictionary);
    emit("\nstream\n");
    emit(data);
    emit("\nendstream\nendobj\n");
}

std::int64_t PageCopyWriter::pageNumber(const PageCopySource& source, std::int64_t page)
{
    auto& numbers = m_numbers[&source];
    const auto [it, added] = numbers.try_emplace(page, 0);
    if (added) {
        it->second = newNumber();
        return it->second;
    }
    // A page copied a second time is a page of its own.
    if (m_offsets[static_cast<std::size_t>(it->second - 1)] != 0)
        return newNumber();
    return it->second;
}

std::int64_t PageCopyWriter::sharedObject(const std::string& text)
{
    const auto [it, added] = m_sharedObjects.try_emplace(text, 0);
    if (added) {
        it->second = newNumber();
        beginObject(it->second);
        emit(text);
        emit("\nendobj\n");
    }
    return it->second;
}

void PageCopyWriter::copyQueued(const PageCopySource& source, std::int64_t page, std::int64_t pageCopy,
                                std::vector<std::pair<std::int64_t, std::int64_t>>& queue)
{
    for (std::size_t next = 0; next < queue.size(); ++next) {
        const auto [from, to] = queue[next];
        const StoredObject object = storedObject(source.m_source, from);
        const std::string rewritten = renumbered(source, object.dictionary, page, pageCopy, queue);
        if (object.data) {
            writeStream(to, rewritten, *object.data);
        } else {
            beginObject(to);
            emit(rewritten);
            emit("\nendobj\n");
        }
    }
}

void PageCopyWriter::addStampedPage(const std::shared_ptr<const PageCopySource>& source, std::size_t index,
                                    const std::array<double, 6>& matrix,
                                    const std::shared_ptr<const PageCopySource>& drawing, std::size_t drawingIndex,
                                    bool drawingAsForm)
{
    if (!source || index >= source->m_pages.size() || !drawing || drawingIndex >= drawing->m_pages.size())
        refuseCopy();
    remember(source);
    remember(drawing);
    const PDFSource& s = source->m_source;
    const PageCopySource::Page& page = source->m_pages[index];
    const auto pageBody = s.body(page.ref);
    const auto box = source->mediaBox(index);
    if (!pageBody || !box)
        refuseCopy();

    // The page's content, one stream as stored, or none.
    std::optional<StoredObject> content;
    std::string_view contents = entryText(*pageBody, "Contents");
    if (!contents.empty()) {
        const auto [value, end] = PDFSource::readValue(contents, 0);
        std::optional<ObjectRef> ref = value.asReference();
        if (value.kind == PDFSource::Value::Kind::array) {
            const auto items = PDFSource::references(value.text);
            const auto [first, next] = PDFSource::readValue(value.text, 0);
            if (items.size() != 1 || PDFSource::readValue(value.text, next).first.kind != PDFSource::Value::Kind::none)
                refuseCopy();
            ref = items.front();
        }
        if (!ref || s.generation(ref->number) != ref->generation)
            refuseCopy();
        content = storedObject(s, ref->number);
        if (!content->data || PDFSource::value("F", content->dictionary))
            refuseCopy();
        if (std::string_view(entryText(content->dictionary, "Filter")).find("Crypt") != std::string_view::npos)
            refuseCopy();
    }

    // The page as a form of its media box, turned by the matrix.
    const double left = std::min((*box)[0], (*box)[2]), right = std::max((*box)[0], (*box)[2]);
    const double bottom = std::min((*box)[1], (*box)[3]), top = std::max((*box)[1], (*box)[3]);
    std::string form = "<< /Type /XObject /Subtype /Form /BBox [ " + numberText(left) + " " + numberText(bottom) + " "
                       + numberText(right) + " " + numberText(top) + " ]";
    if (matrix != std::array<double, 6>{1, 0, 0, 1, 0, 0}) {
        form += " /Matrix [";
        for (const double v : matrix)
            form += " " + numberText(v);
        form += " ]";
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> queue;
    const std::int64_t copy = pageNumber(*source, page.ref.number);
    const std::int64_t formNumber = newNumber();
    const auto own = [&](std::string_view text) { return renumbered(*source, text, page.ref.number, copy, queue); };
    std::string_view resources = entryText(*pageBody, "Resources");
    if (resources.empty())
        resources = page.inherited[0];
    form += " /Resources " + (resources.empty() ? std::string("<< >>") : own(resources));
    if (const auto group = entryText(*pageBody, "Group"); !group.empty()) {
        // The same on most pages: one object they share.
        const std::string text = own(group);
        form += " /Group ";
        form += PDFSource::readValue(group, 0).first.kind == PDFSource::Value::Kind::dictionary
            ? decimalText(static_cast<std::uint64_t>(sharedObject(text))) + " 0 R"
            : text;
    }
    if (content) {
        for (const std::string_view key : {"Filter", "DecodeParms"})
            if (const auto value = entryText(content->dictionary, key); !value.empty())
                form += " /" + std::string(key) + " " + own(value);
    }
    form += " /Length " + decimalText(content ? content->data->size() : 0) + " >>";
    writeStream(formNumber, form, content ? *content->data : std::string_view());
    copyQueued(*source, page.ref.number, copy, queue);

    // The drawing, in the new page's own content between the pieces that
    // draw the form first and keep the drawing's state to itself.
    const PDFSource& d = drawing->m_source;
    const PageCopySource::Page& drawn = drawing->m_pages[drawingIndex];
    const auto drawnBody = d.body(drawn.ref);
    if (!drawnBody)
        refuseCopy();
    std::string_view drawnResources = entryText(*drawnBody, "Resources");
    if (drawnResources.empty())
        drawnResources = drawn.inherited[0];
    const std::string_view drawnDictionary = dictionaryText(d, drawnResources);
    if (!drawnDictionary.empty() && PDFSource::value("XObject", drawnDictionary))
        refuseCopy();
    std::string_view drawnBox = entryText(*drawnBody, "MediaBox");
    if (drawnBox.empty())
        drawnBox = drawn.inherited[1];
    if (drawnBox.empty())
        refuseCopy();
    const std::string_view drawnContents = entryText(*drawnBody, "Contents");
    const auto drawnRef = PDFSource::readValue(drawnContents, 0).first.asReference();
    if (!drawnRef || d.generation(drawnRef->number) != drawnRef->generation)
        refuseCopy();
    const StoredObject drawnContent = storedObject(d, drawnRef->number);
    if (!drawnContent.data)
        refuseCopy();

    queue.clear();
    // The drawing's resources, each kind a dictionary that every page
    // drawing alike shares, and the page's form.
    std::string resourcesText = "<<";
    if (!drawnDictionary.empty()) {
        for (const std::string_view key : PDFSource::keys(drawnDictionary)) {
            const std::string name = PDFSource::decodeName(key.substr(key.starts_with('/') ? 1 : 0));
            const auto entry = PDFSource::value(name, drawnDictionary);
            if (!entry || entry->value.kind == PDFSource::Value::Kind::none)
                continue;
            const std::string value = renumbered(
                *drawing, drawnDictionary.substr(entry->begin, entry->end - entry->begin), drawn.ref.number, copy, queue);
            resourcesText += " /" + name + " ";
            resourcesText += entry->value.kind == PDFSource::Value::Kind::dictionary
                ? decimalText(static_cast<std::uint64_t>(sharedObject(value))) + " 0 R"
                : value;
        }
    }
    const std::string drawnBoxText = renumbered(*drawing, drawnBox, drawn.ref.number, copy, queue);
    const auto streamEntries = [&] {
        std::string entries;
        for (const std::string_view k : {"Filter", "DecodeParms"})
            if (const auto value = entryText(drawnContent.dictionary, k); !value.empty())
                entries += " /" + std::string(k) + " " + renumbered(*drawing, value, drawn.ref.number, copy, queue);
        return entries + " /Length " + decimalText(drawnContent.data->size());
    };
    const std::string formName = decimalText(static_cast<std::uint64_t>(formNumber));
    std::string pageText = "<< /Type /Page /Parent 1 0 R /MediaBox " + drawnBoxText + " /Resources ";
    // Drawings alike are written once: the key is what they hold.
    std::string key = (drawingAsForm ? "form " : "content ") + resourcesText + " " + drawnBoxText + streamEntries() + "\n";
    key += *drawnContent.data;
    const auto [made, fresh] = m_drawingContents.try_emplace(std::move(key), 0);
    if (drawingAsForm) {
        // A form of its own, which pages drawing alike share, drawn over
        // the page's by content that every such page shares too.
        if (fresh) {
            made->second = newNumber();
            writeStream(made->second,
                        "<< /Type /XObject /Subtype /Form /BBox " + drawnBoxText + " /Resources "
                            + decimalText(static_cast<std::uint64_t>(sharedObject(resourcesText + " >>"))) + " 0 R"
                            + streamEntries() + " >>",
                        *drawnContent.data);
        }
        if (m_drawingForms == 0) {
            m_drawingForms = newNumber();
            writeStream(m_drawingForms, "<< /Length 24 >>", "q /Fx0 Do Q q /Fx1 Do Q\n");
        }
        pageText += "<< /XObject << /Fx0 " + formName + " 0 R /Fx1 "
                    + decimalText(static_cast<std::uint64_t>(made->second)) + " 0 R >> >> /Contents "
                    + decimalText(static_cast<std::uint64_t>(m_drawingForms)) + " 0 R >>";
    } else {
        // Drawn in the page's own content, its resources the page's.
        if (fresh) {
            made->second = newNumber();
            writeStream(made->second, "<<" + streamEntries() + " >>", *drawnContent.data);
        }
        if (m_beforeDrawing == 0) {
            m_beforeDrawing = newNumber();
            writeStream(m_beforeDrawing, "<< /Length 14 >>", "q /Fx0 Do Q q\n");
            m_afterDrawing = newNumber();
            writeStream(m_afterDrawing, "<< /Length 2 >>", "\nQ");
        }
        pageText += resourcesText + " /XObject << /Fx0 " + formName + " 0 R >> >> /Contents [ "
                    + decimalText(static_cast<std::uint64_t>(m_beforeDrawing)) + " 0 R "
                    + decimalText(static_cast<std::uint64_t>(made->second)) + " 0 R "
                    + decimalText(static_cast<std::uint64_t>(m_afterDrawing)) + " 0 R ] >>";
    }
    beginObject(copy);
    emit(pageText);
    emit("\nendobj\n");
    m_kids.push_back(copy);
    copyQueued(*drawing, drawn.ref.number, copy, queue);
}

void PageCopyWriter::keepInformationOf(const std::shared_ptr<const PageCopySource>& source)
{
    if (!source)
        return;
    remember(source);
    const PDFSource& s = source->m_source;
    std::vector<std::pair<std::int64_t, std::int64_t>> queue;
    // Neither the information nor the metadata belongs to a page: no
    // reference in them is one to the page being copied.
    constexpr std::int64_t kNoPage = -1;
    if (const auto& info = s.trailer().info)
        if (const auto body = s.body(*info);
            body && PDFSource::readValue(*body, 0).first.kind == PDFSource::Value::Kind::dictionary)
            m_information = renumbered(*source, *body, kNoPage, 0, queue);
    if (const auto catalog = s.body(s.trailer().root))
        if (const auto entry = PDFSource::value("Metadata", *catalog))
            if (entry->value.asReference()) {
                const std::string reference = renumbered(
                    *source, catalog->substr(entry->begin, entry->end - entry->begin), kNoPage, 0, queue);
                if (const auto kept = PDFSource::readValue(reference, 0).first.asReference())
                    m_metadata = kept->number;
            }
    copyQueued(*source, kNoPage, 0, queue);
}

void PageCopyWriter::setPageLabels(const pdfdoc::PageLabels& labels) { m_labels = labels; }

void PageCopyWriter::finish(std::string_view producer)
{
    if (m_position == 0) {
        m_version = m_headerVersion = "1.4";
        emit("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    }
    std::string kids;
    for (const std::int64_t kid : m_kids)
        kids += decimalText(static_cast<std::uint64_t>(kid)) + " 0 R ";
    beginObject(1);
    emit("<< /Type /Pages /Kids [ " + kids + "] /Count " + decimalText(m_kids.size()) + " >>\nendobj\n");
    std::string labels;
    if (!m_labels.empty()) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        labels = " /PageLabels << /Nums [";
        for (const auto& range : m_labels) {
            labels += " " + std::to_string(range.firstPage) + " <<";
            if (!range.label.style.empty())
                labels += " /S /" + PDFFormWriter::nameToken(range.label.style);
            if (!range.label.prefix.empty()) {
                labels += " /P <";
                for (const char c : range.label.prefix)
                    labels += {kHex[static_cast<unsigned char>(c) >> 4], kHex[static_cast<unsigned char>(c) & 0xF]};
                labels += ">";
            }
            labels += " /St " + std::to_string(range.label.start) + " >>";
        }
        labels += " ] >>";
    }
    const std::int64_t catalog = newNumber();
    beginObject(catalog);
    emit("<< /Type /Catalog /Pages 1 0 R" + (m_version == m_headerVersion ? std::string() : " /Version /" + m_version)
         + (m_metadata > 0 ? " /Metadata " + decimalText(static_cast<std::uint64_t>(m_metadata)) + " 0 R" : std::string())
         + labels + " >>\nendobj\n");
    const std::int64_t info = newNumber();
    beginObject(info);
    const std::string producerToken = PDFFormWriter::textString(producer);
    emit((m_information.empty() ? "<< /Producer " + producerToken + " >>"
                                : PDFMetadataWriter::withEntry(m_information, "Producer", producerToken, true))
         + "\nendobj\n");

    // Pages referred to but never copied are null here.
    for (std::size_t k = 1; k < m_offsets.size(); ++k)
        if (m_offsets[k] == 0) {
            beginObject(static_cast<std::int64_t>(k + 1));
            emit("null\nendobj\n");
        }

    const std::uint64_t table = m_position;
    std::string section = "xref\n0 " + decimalText(m_offsets.size() + 1) + "\n0000000000 65535 f \n";
    section.reserve(section.size() + m_offsets.size() * 20 + 200);
    for (const std::uint64_t offset : m_offsets)
        section += offsetField(offset) + " 00000 n \n";
    // An identifier of the file's own, as writers give every file.
    std::random_device random;
    std::string id;
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t word = random();
        for (int shift = 28; shift >= 0; shift -= 4)
            id += kHex[(word >> shift) & 0xF];
    }
    section += "trailer\n<< /Size " + decimalText(m_offsets.size() + 1) + " /Root " + decimalText(static_cast<std::uint64_t>(catalog))
               + " 0 R /Info " + decimalText(static_cast<std::uint64_t>(info)) + " 0 R /ID [ <" + id + "> <" + id
               + "> ] >>\nstartxref\n" + decimalText(table) + "\n%%EOF\n";
    emit(section);
}

}  // namespace quillo::pdf
