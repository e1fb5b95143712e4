#include "quillo/pdf/objects/PageCopy.h"

#include "quillo/pdf/objects/ObjectWriter.h"
#include "quillo/pdf/objects/PDFFormWriter.h"
#include "quillo/pdf/objects/PDFLexer.h"
#include "quillo/pdf/objects/TextCoding.h"

#include <algorithm>
#include <array>
#include <random>

namespace quillo::pdf {

namespace {

using lexer::Token;
using lexer::TokenKind;

// What a page takes from the nodes above it when it does not say itself.
constexpr std::array<std::string_view, 4> kInherited = {"Resources", "MediaBox", "CropBox", "Rotate"};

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

}  // namespace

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
        return source;
    } catch (...) {
        return nullptr;
    }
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
    // shared) is no plain tree.
    struct Visit {
        ObjectRef ref;
        Inherited inherited;
    };
    std::vector<Visit> stack{{root->value.reference, {}}};
    while (!stack.empty()) {
        Visit visit = std::move(stack.back());
        stack.pop_back();
        if (!m_treeNodes.insert(visit.ref.number).second || m_treeNodes.size() > PDFSource::kMaxPages * 2)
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
    auto& numbers = m_numbers[&source];
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t copied = 0;
    Token previous2, previous1;
    for (Token t = lexer::next(text, 0); t.kind != TokenKind::end; t = lexer::next(text, t.end)) {
        if (t.kind == TokenKind::regular && previous2.kind == TokenKind::regular
            && previous1.kind == TokenKind::regular && lexer::textOf(text, t) == "R") {
            const auto number = lexer::unsignedInteger(lexer::textOf(text, previous2));
            const auto generation = lexer::unsignedInteger(lexer::textOf(text, previous1));
            if (number && generation) {
                out.append(text.substr(copied, previous2.begin - copied));
                copied = t.end;
                previous2 = previous1 = Token();
                if (*number == page) {
                    out += decimalText(static_cast<std::uint64_t>(pageCopy)) + " 0 R";
                    continue;
                }
                // Missing objects are null; so are the other pages and the
                // tree above them, which the new file does not have.
                if (source.m_source.generation(*number) != *generation || source.m_treeNodes.contains(*number)) {
                    out += "null";
                    continue;
                }
                auto [it, added] = numbers.try_emplace(*number, 0);
                if (added) {
                    it->second = newNumber();
                    queue.emplace_back(*number, it->second);
                }
                out += decimalText(static_cast<std::uint64_t>(it->second)) + " 0 R";
                continue;
            }
        }
        previous2 = previous1;
        previous1 = t;
    }
    out.append(text.substr(copied));
    return out;
}

void PageCopyWriter::addPage(const std::shared_ptr<const PageCopySource>& source, std::size_t index)
{
    if (!source || index >= source->m_pages.size())
        refuseCopy();
    const PDFSource& s = source->m_source;
    if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end())
        m_sources.push_back(source);
    if (m_position == 0) {
        m_version = m_headerVersion = source->m_version;
        emit("%PDF-" + m_version + "\n%\xE2\xE3\xCF\xD3\n");
    } else if (newerVersion(source->m_version, m_version)) {
        m_version = source->m_version;  // said by the catalogue
    }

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
    const std::int64_t copy = newNumber();
    std::string text = renumbered(*source, dictionary, page.ref.number, copy, queue);
    text = ObjectWriter::addingEntry("/Parent 1 0 R", text);
    beginObject(copy);
    emit(text);
    emit("\nendobj\n");
    m_kids.push_back(copy);

    const std::string_view data = s.data();
    for (std::size_t next = 0; next < queue.size(); ++next) {
        const auto [from, to] = queue[next];
        const auto objectBody = s.body(from);
        if (!objectBody)
            refuseCopy();
        std::string rewritten = renumbered(*source, *objectBody, page.ref.number, copy, queue);
        const std::size_t end = static_cast<std::size_t>(objectBody->data() + objectBody->size() - data.data());
        if (!lexer::keywordAt(data, end, "stream")) {
            beginObject(to);
            emit(rewritten);
            emit("\nendobj\n");
            continue;
        }
        // The data as stored, its length checked: a length that does not end
        // at "endstream" is left to a reader that repairs it.
        std::size_t start = end + 6;
        if (start < data.size() && data[start] == '\r')
            ++start;
        if (start < data.size() && data[start] == '\n')
            ++start;
        const auto lengthEntry = PDFSource::value("Length", *objectBody);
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
        if (data.substr(marker, 9) != "endstream"
            || (marker + 9 < data.size() && !lexer::isBoundary(data[marker + 9])))
            refuseCopy();
        beginObject(to);
        emit(rewritten);
        emit("\nstream\n");
        emit(data.substr(start, stop - start));
        emit("\nendstream\nendobj\n");
    }
}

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
    const std::int64_t catalog = newNumber();
    beginObject(catalog);
    emit("<< /Type /Catalog /Pages 1 0 R" + (m_version == m_headerVersion ? std::string() : " /Version /" + m_version)
         + " >>\nendobj\n");
    const std::int64_t info = newNumber();
    beginObject(info);
    emit("<< /Producer " + PDFFormWriter::textString(producer) + " >>\nendobj\n");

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
